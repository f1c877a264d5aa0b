#pragma once

namespace velmo::platform {

class Shell;

// The menu bar of every window: the application menu titled with the product name, then "File",
// "Edit", "View", "Window" and "Help", each acting on the active window.
void installMenuBar(Shell& shell);

}  // namespace velmo::platform
