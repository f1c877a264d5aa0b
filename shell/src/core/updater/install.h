#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>

namespace velmo {

// The program's folder that an update replaces: the bundle two levels above an executable in
// "Contents/MacOS", else the executable's own folder. Nothing when it cannot be told.
std::optional<std::filesystem::path> bundleOf(const std::filesystem::path& executable);

// Unpacks a gzip tar archive into `target` (which exists and is empty), dropping the first path
// component of every entry (the archive's single top-level folder). Entries with an absolute path,
// a ".." component, a link that leads outside `target`, or of another kind than file, folder and
// link are refused. Throws UpdateError.
void unpackUpdateArchive(std::string_view archive, const std::filesystem::path& target);

// The file-system steps of an install, replaceable in tests.
struct InstallSteps {
    // A rename; the error is empty on success.
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
    // Puts `staged` in place of `bundle` with administrator rights; false when refused or failed.
    std::function<bool(const std::filesystem::path& bundle, const std::filesystem::path& staged)>
        privilegedMove;
};

InstallSteps defaultInstallSteps();

// Replaces `bundle` with the archive's content. Nothing is changed when unpacking fails; when the
// new folder cannot be put in place after the current one was moved aside, the current one is
// moved back. Throws UpdateError.
void installUpdate(std::string_view archive, const std::filesystem::path& bundle, const InstallSteps& steps);

// Runs `pkexec /bin/sh -c <fixed script> velmo-update BUNDLE STAGED`: the paths travel as arguments,
// never inside the script. The bundle is moved aside first and put back if the move fails.
bool pkexecMove(const std::filesystem::path& bundle, const std::filesystem::path& staged);

}  // namespace velmo
