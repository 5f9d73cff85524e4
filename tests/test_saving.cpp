// How a save reaches the disk: the usual file is replaced by a new one
// renamed over it; a file that a replacement would change in other ways
// (a second link, another owner, a folder the user may not write) is
// written in place. Either way the file keeps its links, owner and
// permissions, and a refused save changes nothing.
//
// The cases of a user other than root need root to prepare the files of
// two owners; the save itself then runs in a child process switched to an
// unused user and group, which reports its result through a pipe.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/SavedGame.h"
#include "support/ChildProcess.h"
#include "support/SavedGames.h"

namespace {

constexpr uid_t TestUser = 65534;
constexpr gid_t TestGroup = 65534;

enum class Way { Replaced, InPlace, Refused };

struct SaveResult {
    bool Ran = false;  // false: the user could not be switched (Reason says why)
    bool Ok = false;
    std::string Reason;
};

// Saves the bytes to the path, as root (or whoever runs the tests) or, in
// a child process, as the test user.
SaveResult Save(bool asTestUser, const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (!asTestUser) {
        varnix::SavedGameResult r = varnix::WriteFileReplacing(path, bytes);
        return {true, r.Ok, r.Reason};
    }
    // The child's report: "!" and why it could not switch, or "1" (saved)
    // or "0" (refused) and the reason.
    const std::optional<std::string> report = RunInChild([&]() -> std::string {
        if (::setgroups(0, nullptr) != 0 || ::setgid(TestGroup) != 0 || ::setuid(TestUser) != 0)
            return std::string("!cannot switch to user and group 65534: ") + std::strerror(errno);
        varnix::SavedGameResult r = varnix::WriteFileReplacing(path, bytes);
        return (r.Ok ? "1" : "0") + r.Reason;
    });
    if (!report || report->empty()) return {false, false, "the child process died"};
    if ((*report)[0] == '!') return {false, false, report->substr(1)};
    return {true, (*report)[0] == '1', report->substr(1)};
}

std::vector<std::uint8_t> Pattern(std::size_t size, int seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t((i * 7 + std::size_t(seed)) % 251);
    return bytes;
}

struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// One case: the folder and the saved game in it, made by root.
struct Scene {
    std::string Folder;
    std::string Target;
    std::string SecondLink;  // "" when there is none
};

struct PathCase {
    const char* Name;
    bool AsTestUser;
    uid_t FolderOwner;
    mode_t FolderMode;
    bool Exists;
    uid_t FileOwner;
    gid_t FileGroup;
    mode_t FileMode;
    bool SecondLink;
    std::size_t OldSize;
    Way Expect;
    const char* Reason;  // of a refusal
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.Name; }

class SavePathTest : public ::testing::TestWithParam<PathCase> {
protected:
    Scene Make(const PathCase& c) {
        // The test user must reach the folder: every folder above it is
        // searchable by all (a build folder may not be).
        EXPECT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        Scene scene;
        scene.Folder = dir.File("folder");
        scene.Target = scene.Folder + "/game.vnx";
        EXPECT_EQ(::mkdir(scene.Folder.c_str(), 0700), 0);
        if (c.Exists) {
            savedgames::WriteBytes(scene.Target, Pattern(c.OldSize, 1));
            EXPECT_EQ(::chown(scene.Target.c_str(), c.FileOwner, c.FileGroup), 0);
            EXPECT_EQ(::chmod(scene.Target.c_str(), c.FileMode), 0);
        }
        if (c.SecondLink) {
            scene.SecondLink = dir.File("second-link.vnx");
            EXPECT_EQ(::link(scene.Target.c_str(), scene.SecondLink.c_str()), 0);
        }
        EXPECT_EQ(::chown(scene.Folder.c_str(), c.FolderOwner, c.FolderOwner), 0);
        EXPECT_EQ(::chmod(scene.Folder.c_str(), c.FolderMode), 0);
        return scene;
    }

    savedgames::TempDir dir;
};

TEST_P(SavePathTest, TakesItsWayAndKeepsTheFileAsItWas) {
    const PathCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to prepare the files of two owners and to switch to a test user";
    const Scene scene = Make(c);
    const std::vector<std::string> entriesBefore = savedgames::TempDir::EntriesOf(scene.Folder);
    const std::vector<std::uint8_t> game = Pattern(varnix::SavedGameSize, 2);
    const auto oldBytes = savedgames::ReadBytes(scene.Target);
    struct stat before {};
    if (c.Exists) before = StatOf(scene.Target);

    const SaveResult result = Save(c.AsTestUser, scene.Target, game);
    if (!result.Ran) GTEST_SKIP() << result.Reason;

    if (c.Expect == Way::Refused) {
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Reason, c.Reason);
        EXPECT_EQ(savedgames::ReadBytes(scene.Target), oldBytes);
    } else {
        ASSERT_TRUE(result.Ok) << result.Reason;
        EXPECT_EQ(savedgames::ReadBytes(scene.Target), game);
    }
    if (!scene.SecondLink.empty()) {
        EXPECT_EQ(savedgames::ReadBytes(scene.SecondLink), savedgames::ReadBytes(scene.Target));
    }
    EXPECT_EQ(savedgames::TempDir::EntriesOf(scene.Folder), c.Exists || c.Expect == Way::Refused
                                                                ? entriesBefore
                                                                : std::vector<std::string>{"game.vnx"})
        << "a file was left behind or lost";
    if (!c.Exists) return;
    const struct stat after = StatOf(scene.Target);
    EXPECT_EQ(after.st_ino == before.st_ino, c.Expect != Way::Replaced)
        << (c.Expect == Way::Replaced ? "written in place" : "replaced by a new file");
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

constexpr uid_t Root = 0;
constexpr const char* NoPermission = "you do not have permission to write there";

const PathCase PathCases[] = {
    // name, as user, folder owner, folder mode, exists, file owner, group, mode, second link,
    // old size, way, reason
    {"RootsOwnFile", false, Root, 0755, true, Root, 0, 0640, false, 1000, Way::Replaced, ""},
    {"ANewFile", false, Root, 0755, false, 0, 0, 0, false, 0, Way::Replaced, ""},
    {"AFileWithASecondLink", false, Root, 0755, true, Root, 0, 0644, true, 200000, Way::InPlace, ""},
    {"TheUsersOwnFile", true, TestUser, 0755, true, TestUser, TestGroup, 0600, false, 1000, Way::Replaced,
     ""},
    {"AGroupFileInAFolderTheUserMayNotWrite", true, Root, 0755, true, Root, TestGroup, 0664, false,
     varnix::SavedGameSize, Way::InPlace, ""},
    {"ALongerGroupFileInAFolderTheUserMayNotWrite", true, Root, 0755, true, Root, TestGroup, 0664, false,
     200000, Way::InPlace, ""},
    {"AnotherUsersFileInTheUsersFolder", true, TestUser, 0755, true, Root, TestGroup, 0664, false, 1000,
     Way::InPlace, ""},
    {"ASecondLinkAsTheUser", true, Root, 0777, true, TestUser, TestGroup, 0644, true, 1000, Way::InPlace, ""},
    {"AFileTheUserMayNotWrite", true, TestUser, 0755, true, TestUser, TestGroup, 0444, false, 1000,
     Way::Refused, NoPermission},
    {"ANewFileInAFolderTheUserMayNotWrite", true, Root, 0755, false, 0, 0, 0, false, 0, Way::Refused,
     NoPermission},
};

INSTANTIATE_TEST_SUITE_P(Saving, SavePathTest, ::testing::ValuesIn(PathCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
