/*
 * Replaces the program's folder with the content of a downloaded archive. installUpdate() runs the
 * whole path: it unpacks into a staged folder, moves the current folder aside, gives the staged
 * one the old mode and owner, and renames it into place. Where the user's rights do not suffice, a
 * script run through pkexec does the move instead. The current version is touched only after the
 * unpacking has succeeded, and a failure after that tries to put it back.
 */
#include "core/updater/install.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/updater/update_error.h"

extern char** environ;

namespace velmo {
namespace fs = std::filesystem;

namespace {

constexpr const char* kMoveFailedText = "Failed to move the new app into place";

// A new empty folder "<dir>/<prefix>XXXXXX"; nothing when `dir` does not allow it.
std::optional<fs::path> makeTempFolder(const fs::path& dir, const char* prefix, std::error_code& error) {
    std::string pattern = (dir / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp writes the final name into pattern and gives the folder mode 0700.
    if (!mkdtemp(pattern.data())) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    return fs::path(pattern);
}

// Only these errors are worth another try as administrator; others, such as a full disk, end the
// install.
bool isPermissionError(const std::error_code& e) {
    return e == std::errc::permission_denied || e == std::errc::operation_not_permitted ||
           e == std::errc::read_only_file_system;
}

// The entry's path below the archive's top-level folder, or nothing for the folder itself.
// Throws for paths that could leave the target.
std::optional<fs::path> innerPath(std::string_view name) {
    if (name.empty() || name.front() == '/') throw UpdateError("the update archive holds an absolute path");
    fs::path path(name);
    fs::path rest;
    bool first = true;
    for (const fs::path& part : path) {
        if (part == "..") throw UpdateError("the update archive holds a path that leaves its folder");
        if (part == "." || part.empty()) continue;
        // Drops the first real part whatever it is called: "Velmo/bin/app" and "./Velmo/bin/app"
        // both give "bin/app".
        if (first) {
            first = false;
            continue;
        }
        rest /= part;
    }
    if (rest.empty()) return std::nullopt;
    return rest;
}

// A link target stays inside the folder when, resolved from the link's own folder, it never climbs
// above the folder's root.
bool linkStaysInside(const fs::path& linkInner, std::string_view target) {
    if (target.empty() || target.front() == '/') return false;
    // Counts the folders between the root and the current position. For the link "lib/a" it starts
    // at 1, so the target "../b" passes through 0 and is accepted, while "../../b" reaches -1 and
    // is refused.
    int depth = 0;
    for (const fs::path& part : linkInner.parent_path()) {
        if (part != "." && !part.empty()) ++depth;
    }
    for (const fs::path& part : fs::path(target)) {
        if (part == "..") {
            // Checked at each step, not at the end: from depth 1, "../../x/y" would end at 1 again
            // although it left the folder.
            if (--depth < 0) return false;
        } else if (part != "." && !part.empty()) {
            ++depth;
        }
    }
    return true;
}

struct ArchiveCloser {
    void operator()(archive* a) const { archive_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

}  // namespace

// "/Applications/Velmo.app/Contents/MacOS/velmo" gives "/Applications/Velmo.app", and
// "/opt/velmo/velmo" gives "/opt/velmo". A bare file name gives nothing.
std::optional<fs::path> bundleOf(const fs::path& executable) {
    fs::path folder = executable.parent_path();
    if (folder.empty()) return std::nullopt;
    if (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents") {
        fs::path bundle = folder.parent_path().parent_path();
        if (bundle.empty()) return std::nullopt;
        return bundle;
    }
    return folder;
}

// Throws UpdateError at the first entry it refuses or cannot write, and leaves what was unpacked
// so far in target; installUpdate() removes it.
void unpackUpdateArchive(const fs::path& archive, const fs::path& target) {
    ArchivePtr reader(archive_read_new());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), archive.c_str(), size_t{32} * 1024) != ARCHIVE_OK)
        throw UpdateError(std::string("the update archive cannot be read: ") +
                          archive_error_string(reader.get()));
    ArchivePtr writer(archive_write_disk_new());
    // Never write through a link, never follow "..": on top of the checks of every entry below.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    archive_entry* entry = nullptr;
    for (;;) {
        int r = archive_read_next_header(reader.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            throw UpdateError(std::string("the update archive cannot be read: ") +
                              archive_error_string(reader.get()));
        const char* name = archive_entry_pathname(entry);
        // Also refuses a null name, passed on as an empty one, so name can be used in the messages
        // below.
        auto inner = innerPath(name ? name : "");
        if (!inner) continue;
        auto type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            throw UpdateError("the update archive holds an entry of an unsupported kind: " +
                              std::string(name));
        if (type == AE_IFLNK) {
            const char* link = archive_entry_symlink(entry);
            if (!link || !linkStaysInside(*inner, link))
                throw UpdateError("the update archive holds a link that leads outside its folder: " +
                                  std::string(name));
        }
        // A hard link names another entry by its path in the archive, so that path loses the
        // top-level folder and moves below target just like the entry's own.
        if (const char* hard = archive_entry_hardlink(entry)) {
            auto hardInner = innerPath(hard);
            if (!hardInner)
                throw UpdateError("the update archive holds a link that leads outside its folder");
            archive_entry_set_hardlink(entry, (target / *hardInner).c_str());
        }
        // Owners are not restored; the process's own user owns the new files.
        archive_entry_set_uid(entry, getuid());
        archive_entry_set_gid(entry, getgid());
        archive_entry_set_pathname(entry, (target / *inner).c_str());
        std::error_code ignored;
        // An archive need not list a folder before its files. A failure here is ignored because
        // writing the entry then reports it.
        fs::create_directories((target / *inner).parent_path(), ignored);
        r = archive_write_header(writer.get(), entry);
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            throw UpdateError(std::string("the update could not be unpacked: ") +
                              archive_error_string(writer.get()));
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        // Blocks carry their offset, so holes in sparse files stay where they belong; an entry
        // without data ends the loop at once.
        while ((r = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                throw UpdateError(std::string("the update could not be unpacked: ") +
                                  archive_error_string(writer.get()));
        }
        if (r != ARCHIVE_EOF)
            throw UpdateError(std::string("the update archive cannot be read: ") +
                              archive_error_string(reader.get()));
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            throw UpdateError(std::string("the update could not be unpacked: ") +
                              archive_error_string(writer.get()));
    }
    // libarchive sets the final modes and times of folders when closing, so this result matters as
    // much as the others.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        throw UpdateError(std::string("the update could not be unpacked: ") +
                          archive_error_string(writer.get()));
}

// Gives staged the mode of bundle and, when run as root, gives the whole tree its owner and group.
// Without it the installed folder would keep mkdtemp's 0700 and other users could not open the
// program.
void adoptFolderIdentity(const fs::path& staged, const fs::path& bundle) {
    struct stat current {};
    if (stat(bundle.c_str(), &current) != 0)
        throw UpdateError("the current version could not be read: " + bundle.string());
    if (chmod(staged.c_str(), current.st_mode & 07777) != 0)
        throw UpdateError("the update folder's mode could not be set: " +
                          std::error_code(errno, std::generic_category()).message());
    // Unpacked files belong to this process's user. Only root may give them away; anyone else
    // updates a folder of their own.
    if ((current.st_uid == geteuid() && current.st_gid == getegid()) || geteuid() != 0) return;
    // lchown changes a link itself, not what it points to, and the iterator below does not enter
    // linked folders, so the walk stays inside the tree.
    auto own = [&](const fs::path& p) {
        if (lchown(p.c_str(), current.st_uid, current.st_gid) != 0)
            throw UpdateError("the update folder's owner could not be set: " +
                              std::error_code(errno, std::generic_category()).message());
    };
    own(staged);
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(staged, error); !error && it != fs::end(it);
         it.increment(error))
        own(it->path());
    if (error) throw UpdateError("the update folder could not be read: " + error.message());
}

InstallSteps defaultInstallSteps() {
    InstallSteps steps;
    // Returns the error instead of throwing, because installUpdate() chooses its next step by the
    // code.
    steps.rename = [](const fs::path& from, const fs::path& to) {
        std::error_code e;
        fs::rename(from, to, e);
        return e;
    };
    steps.privilegedMove = &pkexecMove;
    return steps;
}

void installUpdate(const fs::path& archive, const fs::path& bundle, const InstallSteps& steps) {
    std::error_code error;
    fs::path parent = bundle.parent_path();
    // Next to the bundle, so that every move is a rename on one file system; in the system's temp
    // folder only when the bundle's folder may not be changed (then an administrator moves it).
    auto staged = makeTempFolder(parent, ".velmo-update-new-", error);
    bool needsAdmin = false;
    if (!staged) {
        if (!isPermissionError(error))
            throw UpdateError("the update folder could not be created: " + error.message());
        needsAdmin = true;
        staged = makeTempFolder(fs::temp_directory_path(), "velmo-update-new-", error);
        if (!staged) throw UpdateError("the update folder could not be created: " + error.message());
    }
    auto removeStaged = [&] {
        std::error_code ignored;
        fs::remove_all(*staged, ignored);
    };
    // The installed version has not been touched yet, so removing the staged folder undoes
    // everything.
    try {
        unpackUpdateArchive(archive, *staged);
    } catch (...) {
        removeStaged();
        throw;
    }

    std::optional<fs::path> aside;
    if (!needsAdmin) {
        aside = makeTempFolder(parent, ".velmo-update-old-", error);
        if (!aside) {
            removeStaged();
            throw UpdateError("the update folder could not be created: " + error.message());
        }
        fs::path current = *aside / "current_app";
        error = steps.rename(bundle, current);
        if (!error) {
            std::error_code ignored;
            fs::remove_all(bundle, ignored);
            // The staged folder is private (mkdtemp); the installed one is what the replaced one was.
            std::string problem;
            // Caught rather than passed on, because the current version is already aside and must
            // go back first.
            try {
                adoptFolderIdentity(*staged, current);
            } catch (const UpdateError& e) {
                problem = e.what();
            }
            if (problem.empty()) {
                // Both paths share one parent folder, so this is a single step and the bundle's
                // path does not show a half-copied version.
                if (std::error_code put = steps.rename(*staged, bundle))
                    problem = "the new version could not be put in place: " + put.message();
            }
            if (!problem.empty()) {
                // Never leave the program without a folder: the current one goes back.
                std::error_code back = steps.rename(current, bundle);
                removeStaged();
                // If the way back failed, aside holds the old version's remaining copy and is
                // kept.
                if (!back) fs::remove_all(*aside, ignored);
                throw UpdateError(problem);
            }
        } else if (isPermissionError(error)) {
            // The parent may be writable while the bundle cannot be moved, for example another
            // user's folder in a sticky directory. The staged folder then lies beside the bundle,
            // and aside is still empty.
            needsAdmin = true;
        } else {
            removeStaged();
            std::error_code ignored;
            fs::remove_all(*aside, ignored);
            throw UpdateError("the current version could not be moved aside: " + error.message());
        }
    }
    if (needsAdmin) {
        std::fprintf(stderr, "app installation needs admin privileges\n");
        // A missing privileged step counts as a failed one. The script of pkexecMove() sets owner
        // and mode itself, so adoptFolderIdentity() is not called on this path.
        if (!steps.privilegedMove || !steps.privilegedMove(bundle, *staged)) {
            removeStaged();
            if (aside) {
                std::error_code ignored;
                fs::remove_all(*aside, ignored);
            }
            throw UpdateError(kMoveFailedText);
        }
    }
    // A new time stamp tells the desktop that the program's folder changed.
    utimensat(AT_FDCWD, bundle.c_str(), nullptr, 0);
    std::error_code ignored;
    // The old version goes only now; a leftover that cannot be removed does not turn success into
    // an error.
    if (aside) fs::remove_all(*aside, ignored);
    fs::remove_all(*staged, ignored);  // empty after a successful move
}

// The script moves "/opt/velmo" to "/opt/velmo.velmo-old", after clearing a leftover of that name,
// since mv would otherwise put the bundle inside it. If the second move fails, the old folder goes
// back and the exit code is 1. Unlike a rename, mv also works from a temp folder on another file
// system.
std::vector<std::string> privilegedMoveCommand(const fs::path& bundle, const fs::path& staged) {
    // The paths reach the fixed script as $1 and $2 only. The staged folder was unpacked by the
    // user and made private by mkdtemp: it takes the owner (down the tree, links themselves) and
    // mode of the folder it replaces before it is put in place.
    static const char* kScript =
        "chown -hR --reference=\"$1\" -- \"$2\" && chmod --reference=\"$1\" -- \"$2\" || exit 1; "
        "old=\"$1.velmo-old\"; rm -rf -- \"$old\" && mv -- \"$1\" \"$old\" || exit 1; "
        "if mv -- \"$2\" \"$1\"; then rm -rf -- \"$old\"; exit 0; fi; mv -- \"$old\" \"$1\"; exit 1";
    // The shell takes the first word after the script as $0, so "velmo-update" is a mere name and
    // the bundle becomes $1.
    return {"/bin/sh", "-c", kScript, "velmo-update", bundle.string(), staged.string()};
}

// Blocks until the program ends; true only when it started, exited by itself and returned 0.
bool runAndWait(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The pointers borrow from args, which must stay unchanged during the call; posix_spawnp
    // expects a null at the end.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// pkexec asks for an administrator's consent; a refusal makes it exit with a non-zero code, which
// arrives here as false.
bool pkexecMove(const fs::path& bundle, const fs::path& staged) {
    std::vector<std::string> argv = privilegedMoveCommand(bundle, staged);
    argv.insert(argv.begin(), "pkexec");
    return runAndWait(argv);
}

}  // namespace velmo
