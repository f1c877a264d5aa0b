#pragma once

namespace velmo::platform {

class Shell;

// Serves app://localhost from the embedded asset table on every web view of the shell's web
// context. The scheme is a secure context and may call other origins with CORS.
void registerAppScheme(Shell& shell);

}  // namespace velmo::platform
