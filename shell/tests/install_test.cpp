/*
 * Checks that an update replaces the program folder completely or leaves it as it was, and that
 * the program to start afterwards is found. installUpdate unpacks the archive into a staged
 * folder, moves the current folder aside and renames the staged one into its place; a denied
 * rename leads to the privileged move instead. The tests swap single functions in InstallSteps to
 * force these paths and work on real files in temporary folders. After each install the fixture
 * checks that no temporary folder stays beside the bundle.
 */
#include "core/updater/install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/updater/relaunch.h"
#include "core/updater/update_error.h"
#include "update_fixture.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using testing::Entry;
using testing::makeTarGz;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// A program folder with one file, and the new version's archive.
struct InstallFixture : ::testing::Test {
    TempDir dir;
    // Kept apart from `dir` so that the archive file does not count as a leftover in
    // expectOnlyTheBundle.
    TempDir downloads;
    // Built from `dir`, so it must be declared after it.
    fs::path bundle = dir.path / "Velmo";
    // The archive's top folder is called Velmo.app while the installed one is Velmo: the content
    // is taken over, not the name.
    std::string archive = makeTarGz({
        {"Velmo.app/", 'd'},
        {"Velmo.app/velmo-desktop", 'f', "new program", 0755},
        {"Velmo.app/share/notes.txt", 'f', "notes"},
        {"Velmo.app/share/current", 'l', "notes.txt"},
    });

    void SetUp() override { writeFile(bundle / "velmo-desktop", "old program"); }

    // Only the bundle (no temporary folders) is left next to it.
    void expectOnlyTheBundle() {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"Velmo"});
    }
    // Gives the error text, or an empty string on success. Just UpdateError is caught; another
    // exception type would fail the test.
    std::string installError(const std::string& data, const InstallSteps& steps) {
        fs::path file = downloads.path / "update.tar.gz";
        writeFile(file, data);
        try {
            installUpdate(file, bundle, steps);
            return "";
        } catch (const UpdateError& e) {
            return e.what();
        }
    }
};

TEST_F(InstallFixture, ReplacesTheFolderWithTheArchivesContent) {
    EXPECT_EQ(installError(archive, defaultInstallSteps()), "");
    EXPECT_EQ(readFile(bundle / "velmo-desktop"), "new program");
    // Read through the link, so this proves that its relative target still resolves in the new
    // place.
    EXPECT_EQ(readFile(bundle / "share" / "current"), "notes");
    EXPECT_TRUE(fs::is_symlink(bundle / "share" / "current"));
    EXPECT_EQ(fs::status(bundle / "velmo-desktop").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    expectOnlyTheBundle();
}

TEST_F(InstallFixture, RefusesEntriesThatLeaveTheFolderAndChangesNothing) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
    };
    // A link's target counts from the link's own folder: from Velmo.app/lib, two steps up reach
    // the top of the archive and the third leaves it. An empty entry list stands for a file that
    // is no archive.
    for (const Case& c : std::vector<Case>{
             {"dot-dot path", {{"Velmo.app/ok", 'f', "x"}, {"Velmo.app/../../escape", 'f', "x"}}},
             {"absolute path", {{"/tmp/velmo-escape-abs", 'f', "x"}}},
             {"link to an absolute path", {{"Velmo.app/etc", 'l', "/etc"}}},
             {"link climbing out", {{"Velmo.app/lib/up", 'l', "../../../outside"}}},
             {"hard link out", {{"Velmo.app/h", 'h', "../../etc/passwd"}}},
             {"write through a link", {{"Velmo.app/dir", 'l', "."}, {"Velmo.app/dir/file", 'f', "x"}}},
             {"a pipe", {{"Velmo.app/fifo", 'p'}}},
             {"not an archive", {}},
         }) {
        std::string data = c.entries.empty() ? std::string("plain bytes") : makeTarGz(c.entries);
        EXPECT_NE(installError(data, defaultInstallSteps()), "") << c.what;
        // Checked after each case, since every refusal must come before the current folder is
        // touched.
        EXPECT_EQ(readFile(bundle / "velmo-desktop"), "old program") << c.what;
        expectOnlyTheBundle();
    }
    EXPECT_FALSE(fs::exists(dir.path.parent_path() / "outside"));
    EXPECT_FALSE(fs::exists("/tmp/velmo-escape-abs"));
}

TEST_F(InstallFixture, PutsTheCurrentFolderBackWhenTheNewOneCannotBePlaced) {
    InstallSteps steps = defaultInstallSteps();
    int calls = 0;
    // Copied before steps.rename is replaced; the new lambda would otherwise call itself.
    auto rename = steps.rename;
    steps.rename = [&](const fs::path& from, const fs::path& to) {
        // The second rename puts the new folder in place: it fails.
        if (++calls == 2) return std::make_error_code(std::errc::io_error);
        return rename(from, to);
    };
    std::string error = installError(archive, steps);
    EXPECT_NE(error.find("could not be put in place"), std::string::npos) << error;
    EXPECT_EQ(readFile(bundle / "velmo-desktop"), "old program");
    expectOnlyTheBundle();
}

TEST_F(InstallFixture, AFolderTheUserMayNotChangeGoesThroughTheAdministrator) {
    InstallSteps steps = defaultInstallSteps();
    steps.rename = [rename = steps.rename](const fs::path& from, const fs::path& to) {
        // Refuses to move the folder named Velmo, which is the installed one, as a parent folder
        // without write permission would. Other renames go through.
        if (from.filename() == "Velmo") return std::make_error_code(std::errc::permission_denied);
        return rename(from, to);
    };
    std::vector<std::pair<fs::path, fs::path>> asked;
    // The refusal comes first: it must leave the old program in place, so the second round starts
    // from the same state.
    for (bool accepted : {false, true}) {
        steps.privilegedMove = [&](const fs::path& b, const fs::path& staged) {
            asked.emplace_back(b, staged);
            // The staged folder must be complete before the administrator is asked, as the move is
            // all that is left to do.
            EXPECT_EQ(readFile(staged / "velmo-desktop"), "new program");
            if (!accepted) return false;
            // A rename cannot replace a folder that has content, so the old one goes first.
            fs::remove_all(b);
            fs::rename(staged, b);
            return true;
        };
        std::string error = installError(archive, steps);
        if (!accepted) {
            EXPECT_EQ(error, "Failed to move the new app into place");
            EXPECT_EQ(readFile(bundle / "velmo-desktop"), "old program");
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(readFile(bundle / "velmo-desktop"), "new program");
        }
        expectOnlyTheBundle();
    }
    // One request per install, with no second try after the refusal.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, bundle);
}

// The staged folder comes from mkdtemp (0700, the updating user's): whichever way it is put in
// place, it ends with the mode and owner of the folder it replaces.
TEST_F(InstallFixture, TheNewFolderTakesTheModeAndOwnerOfTheReplacedOne) {
    const bool root = geteuid() == 0;
    // Root takes ids that differ from its own, so that a lost owner shows. Another user may not
    // give files away and keeps its own ids.
    const uid_t owner = root ? 4242 : geteuid();
    const gid_t group = root ? 4343 : getegid();
    struct Case {
        const char* what;
        bool privileged;
    };
    for (const Case& c : std::initializer_list<Case>{{"renamed by the user", false},
                                                     {"moved by the administrator's script", true}}) {
        // The second round finds the folder installed by the first, so the old content, mode and
        // owner are set again.
        writeFile(bundle / "velmo-desktop", "old program");
        // A mode unlike the staged folder's 0700, so it can be there afterwards just by being
        // carried over.
        fs::permissions(bundle, fs::perms(0751));
        ASSERT_EQ(lchown(bundle.c_str(), owner, group), 0);
        InstallSteps steps = defaultInstallSteps();
        if (c.privileged) {
            steps.rename = [rename = steps.rename](const fs::path& from, const fs::path& to) {
                if (from.filename() == "Velmo") return std::make_error_code(std::errc::permission_denied);
                return rename(from, to);
            };
            // The very script pkexec runs, without pkexec: this test already has the rights.
            steps.privilegedMove = [](const fs::path& b, const fs::path& staged) {
                return runAndWait(privilegedMoveCommand(b, staged));
            };
        }
        ASSERT_EQ(installError(archive, steps), "") << c.what;
        EXPECT_EQ(readFile(bundle / "velmo-desktop"), "new program") << c.what;
        struct stat top {};
        ASSERT_EQ(stat(bundle.c_str(), &top), 0);
        // The mask drops the file type bits that st_mode also holds.
        EXPECT_EQ(top.st_mode & 07777, 0751u) << c.what;
        // Down the tree, links themselves included; only root can give files away.
        for (const fs::path& p :
             {bundle, bundle / "velmo-desktop", bundle / "share", bundle / "share" / "current"}) {
            struct stat entry {};
            // lstat describes the link itself; stat would follow share/current and report on
            // notes.txt.
            ASSERT_EQ(lstat(p.c_str(), &entry), 0) << p;
            EXPECT_EQ(entry.st_uid, owner) << c.what << ": " << p;
            EXPECT_EQ(entry.st_gid, group) << c.what << ": " << p;
        }
        // The archive's own modes stay below the top folder.
        EXPECT_EQ(fs::status(bundle / "velmo-desktop").permissions(), fs::perms(0755)) << c.what;
        expectOnlyTheBundle();
    }
    // Comes last, so the checks above have run by then.
    if (!root) GTEST_SKIP() << "ownership is given away only as root; the modes were checked";
}

TEST(InstallPaths, BundleAndRelaunchFollowTheFolderLayout) {
    // In a plain layout the bundle is the program's parent folder; in a macOS layout it is the
    // .app folder three levels up. A bare file name has no folder to give.
    EXPECT_EQ(bundleOf("/opt/Velmo/velmo-desktop"), fs::path("/opt/Velmo"));
    EXPECT_EQ(bundleOf("/Applications/Velmo.app/Contents/MacOS/Velmo"), fs::path("/Applications/Velmo.app"));
    EXPECT_EQ(bundleOf("velmo-desktop"), std::nullopt);

    TempDir dir;
    fs::path macos = dir.path / "Velmo.app" / "Contents" / "MacOS";
    // Neither program file is created, so the plan rests on the path and this Info.plist.
    writeFile(dir.path / "Velmo.app" / "Contents" / "Info.plist",
              "<plist><dict><key>CFBundleName</key><string>Velmo</string>\n"
              "  <key>CFBundleExecutable</key>\n  <string>Velmo2</string></dict></plist>");
    RelaunchPlan plan = relaunchPlan(macos / "Velmo", {"--a"});
    // The new version may name its program differently, so the name in Info.plist wins over that
    // of the running program.
    EXPECT_EQ(plan.program, macos / "Velmo2");
    EXPECT_EQ(plan.args, std::vector<std::string>{"--a"});
    EXPECT_EQ(relaunchPlan("/opt/Velmo/velmo-desktop", {}).program, fs::path("/opt/Velmo/velmo-desktop"));
    // A name with path parts could point outside the MacOS folder and is refused.
    EXPECT_EQ(plistBundleExecutable("<key>CFBundleExecutable</key><string>../evil</string>"), std::nullopt);
    // The value has to follow its key directly as a string; one further on belongs to something
    // else.
    EXPECT_EQ(plistBundleExecutable("<key>CFBundleExecutable</key><integer>1</integer><string>x</string>"),
              std::nullopt);
}

}  // namespace
}  // namespace velmo
