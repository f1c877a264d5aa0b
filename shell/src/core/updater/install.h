#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace velmo {

// The program's folder that an update replaces: the bundle two levels above an executable in
// "Contents/MacOS", else the executable's own folder. Nothing when it cannot be told.
std::optional<std::filesystem::path> bundleOf(const std::filesystem::path& executable);

// Unpacks a gzip tar archive into `target` (which exists and is empty), dropping the first path
// component of every entry (the archive's single top-level folder). Entries with an absolute path,
// a ".." component, a link that leads outside `target`, or of another kind than file, folder and
// link are refused. Throws UpdateError.
void unpackUpdateArchive(const std::filesystem::path& archive, const std::filesystem::path& target);

// Gives the unpacked folder (made private by mkdtemp) the mode of the folder it replaces and, as far
// as this process may, its owner, down the whole tree. Throws UpdateError.
void adoptFolderIdentity(const std::filesystem::path& staged, const std::filesystem::path& bundle);

// The file-system steps of an install, replaceable in tests.
struct InstallSteps {
    // A rename; the error is empty on success.
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
    // Puts `staged` in place of `bundle` with administrator rights; false when refused or failed.
    std::function<bool(const std::filesystem::path& bundle, const std::filesystem::path& staged)>
        privilegedMove;
};

InstallSteps defaultInstallSteps();

// Replaces `bundle` with the content of the archive file; the new folder gets the mode and owner of
// the one it replaces. Nothing is changed when unpacking fails; when the new folder cannot be put in
// place after the current one was moved aside, the current one is moved back. Throws UpdateError.
void installUpdate(const std::filesystem::path& archive, const std::filesystem::path& bundle,
                   const InstallSteps& steps);

// `/bin/sh -c <fixed script> velmo-update BUNDLE STAGED`: the paths travel as arguments, never inside
// the script. Run with administrator rights, the script gives STAGED the owner and mode of BUNDLE,
// moves the bundle aside, puts STAGED in its place and puts the bundle back if that fails.
std::vector<std::string> privilegedMoveCommand(const std::filesystem::path& bundle,
                                               const std::filesystem::path& staged);

// Runs a program (looked up in PATH) and waits; true when it exits with status 0.
bool runAndWait(const std::vector<std::string>& argv);

// The command above through pkexec, which asks for an administrator's password.
bool pkexecMove(const std::filesystem::path& bundle, const std::filesystem::path& staged);

}  // namespace velmo
