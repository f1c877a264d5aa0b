#pragma once

namespace velmo::platform {

class Shell;

// Every download of every window is saved without asking into the user's Downloads folder (the
// current directory when the system names none), under a free "stem (n).ext" name.
void attachDownloadPolicy(Shell& shell);

}  // namespace velmo::platform

namespace velmo::platform {

// The page side of the download policy: links to bundle files are saved under their own names.
void installDownloadScripts(Shell& shell);

}  // namespace velmo::platform
