// How a careful write reaches the disk: the usual file is replaced by a
// new one renamed over it; a file that a replacement would change in other
// ways (a second link, another owner, a folder the user may not write) is
// written in place. Either way the file keeps its links, owner and
// permissions, and a refused write changes nothing. Then what each failing
// step leaves, with the reason a player is told, and a file swapped for a
// link while it is being written.
//
// The cases of a user other than root need root to prepare the files of
// two owners; the write itself then runs in a child process switched to an
// unused user and group, which reports its result through a pipe.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/CarefulWrite.h"
#include "files/SavedGame.h"
#include "support/ChildProcess.h"
#include "support/FileFaults.h"
#include "support/SavedGames.h"

namespace {

constexpr uid_t TestUser = 65534;
constexpr gid_t TestGroup = 65534;

enum class Way { Replaced, InPlace, Refused };

struct SaveResult {
    bool Ran = false;  // false: the user could not be switched (Why says why)
    bool Ok = false;
    int Error = 0;
    std::string Why;
};

// Writes the bytes to the path, as root (or whoever runs the tests) or, in
// a child process, as the test user.
SaveResult Save(bool asTestUser, const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (!asTestUser) {
        varnix::WriteResult r = varnix::WriteFileCarefully(path, bytes);
        return {true, r.Ok(), r.Error, ""};
    }
    // The child's report: "!" and why it could not switch, or "1" (written)
    // or "0" (refused) and the error.
    const std::optional<std::string> report = RunInChild([&]() -> std::string {
        if (::setgroups(0, nullptr) != 0 || ::setgid(TestGroup) != 0 || ::setuid(TestUser) != 0)
            return std::string("!cannot switch to user and group 65534: ") + std::strerror(errno);
        varnix::WriteResult r = varnix::WriteFileCarefully(path, bytes);
        return (r.Ok() ? "1" : "0") + std::to_string(r.Error);
    });
    if (!report || report->empty()) return {false, false, 0, "the child process died"};
    if ((*report)[0] == '!') return {false, false, 0, report->substr(1)};
    return {true, (*report)[0] == '1', std::stoi(report->substr(1)), ""};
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
    int Error;  // of a refusal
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
    if (!result.Ran) GTEST_SKIP() << result.Why;

    if (c.Expect == Way::Refused) {
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Error, c.Error) << std::strerror(result.Error);
        EXPECT_EQ(savedgames::ReadBytes(scene.Target), oldBytes);
    } else {
        ASSERT_TRUE(result.Ok) << std::strerror(result.Error);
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

const PathCase PathCases[] = {
    // name, as user, folder owner, folder mode, exists, file owner, group, mode, second link,
    // old size, way, reason
    {"RootsOwnFile", false, Root, 0755, true, Root, 0, 0640, false, 1000, Way::Replaced, 0},
    {"RootsFileOfAnotherGroup", false, Root, 0755, true, Root, TestGroup, 0640, false, 1000, Way::Replaced, 0},
    {"ANewFile", false, Root, 0755, false, 0, 0, 0, false, 0, Way::Replaced, 0},
    {"AFileWithASecondLink", false, Root, 0755, true, Root, 0, 0644, true, 200000, Way::InPlace, 0},
    {"TheUsersOwnFile", true, TestUser, 0755, true, TestUser, TestGroup, 0600, false, 1000, Way::Replaced,
     0},
    {"AGroupFileInAFolderTheUserMayNotWrite", true, Root, 0755, true, Root, TestGroup, 0664, false,
     varnix::SavedGameSize, Way::InPlace, 0},
    {"ALongerGroupFileInAFolderTheUserMayNotWrite", true, Root, 0755, true, Root, TestGroup, 0664, false,
     200000, Way::InPlace, 0},
    {"AnotherUsersFileInTheUsersFolder", true, TestUser, 0755, true, Root, TestGroup, 0664, false, 1000,
     Way::InPlace, 0},
    {"ASecondLinkAsTheUser", true, Root, 0777, true, TestUser, TestGroup, 0644, true, 1000, Way::InPlace, 0},
    {"AFileTheUserMayNotWrite", true, TestUser, 0755, true, TestUser, TestGroup, 0444, false, 1000,
     Way::Refused, EACCES},
    {"ANewFileInAFolderTheUserMayNotWrite", true, Root, 0755, false, 0, 0, 0, false, 0, Way::Refused,
     EACCES},
};

INSTANTIATE_TEST_SUITE_P(Saving, SavePathTest, ::testing::ValuesIn(PathCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// Writing in place over a long file keeps only what the write can reach

TEST(WritingInPlace, OverAGibibyteFileTakesLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer the address space cannot be limited";
#else
    savedgames::TempDir dir;
    const std::string path = dir.File("game.vnx");
    const std::string other = dir.File("other.vnx");
    savedgames::WriteBytes(path, Pattern(1000, 1));
    ASSERT_EQ(::truncate(path.c_str(), off_t(1) << 30), 0);  // sparse
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    const std::vector<std::uint8_t> game = Pattern(varnix::SavedGameSize, 2);

    // In a child whose address space may grow by 256 MiB at most.
    const std::optional<std::string> report = RunInChild([&]() -> std::string {
        std::ifstream statm("/proc/self/statm");
        unsigned long pages = 0;
        statm >> pages;
        const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        const struct rlimit small = {limit, limit};
        if (!statm || ::setrlimit(RLIMIT_AS, &small) != 0) return "cannot limit the address space";
        varnix::WriteResult r = varnix::WriteFileCarefully(path, game);
        return r.Ok() ? "written" : std::strerror(r.Error);
    });
    ASSERT_TRUE(report.has_value()) << "the child process died";
    EXPECT_EQ(*report, "written");
    EXPECT_EQ(savedgames::ReadBytes(path), game);
    EXPECT_EQ(savedgames::ReadBytes(other), game);
#endif
}

// ---------------------------------------------------------------------------
// What each failing step leaves, and what the player is told

enum class Left { OldGame, NewGame, NewGameThenOldTail };

struct FaultCase {
    const char* Name;
    std::size_t OldSize;  // of the old file, which has a second link, so that it is written in place
    std::function<void(const std::string& path)> Fault;
    varnix::WriteOutcome Outcome;
    Left Holds;
    const char* Reason;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.Name; }

class FailedStepTest : public ::testing::TestWithParam<FaultCase> {
protected:
    void TearDown() override { filefaults::Clear(); }
    savedgames::TempDir dir;
};

TEST_P(FailedStepTest, LeavesTheFileAsTheReasonSays) {
    const FaultCase& c = GetParam();
    const std::string path = dir.File("game.vnx");
    const std::vector<std::uint8_t> old = Pattern(c.OldSize, 1);
    savedgames::WriteBytes(path, old);
    ASSERT_EQ(::link(path.c_str(), dir.File("other.vnx").c_str()), 0);
    const struct stat before = StatOf(path);
    auto state = std::make_unique<varnix::GameState>();
    state->RollNumber = 3;
    const std::vector<std::uint8_t> game = varnix::EncodeSavedGame(*state);

    c.Fault(path);
    const varnix::WriteResult written = varnix::WriteFileCarefully(path, game);
    filefaults::Clear();
    EXPECT_EQ(written.Outcome, c.Outcome) << std::strerror(written.Error);

    std::vector<std::uint8_t> expected = old;
    if (c.Holds == Left::NewGame) expected = game;
    if (c.Holds == Left::NewGameThenOldTail) std::copy(game.begin(), game.end(), expected.begin());
    EXPECT_TRUE(savedgames::ReadBytes(path) == expected) << "the file holds something else";
    EXPECT_EQ(StatOf(path).st_ino, before.st_ino);

    // The same once more through the saved game, for the words.
    savedgames::WriteBytes(path, old);
    c.Fault(path);
    const varnix::SavedGameResult saved = varnix::SaveSavedGame(path, *state);
    EXPECT_EQ(saved.Reason, c.Reason);
}

auto FsyncFails(int nth, int count) {
    return [=](const std::string&) { filefaults::FailFsync(nth, count, EIO); };
}

const FaultCase FaultCases[] = {
    {"TheFlushFails", 200000, FsyncFails(1, 1), varnix::WriteOutcome::NotWritten, Left::OldGame,
     "the disk could not be written"},
    {"TheFlushOfAShorterFileFails", 1000, FsyncFails(1, 1), varnix::WriteOutcome::NotWritten, Left::OldGame,
     "the disk could not be written"},
    {"ThePutBackFailsToo", 200000, FsyncFails(1, -1), varnix::WriteOutcome::PutBackFailed, Left::OldGame,
     "the disk could not be written, and the old game could not be put back (the disk could not be "
     "written), so the file may be damaged"},
    {"TheCutFails", 200000, [](const std::string&) { filefaults::FailFtruncate(EIO); },
     varnix::WriteOutcome::LeftLonger, Left::NewGameThenOldTail,
     "the file could not be cut to 139,336 bytes (the disk could not be written), so it holds the new game "
     "followed by the rest of the old file"},
    {"TheFlushAfterTheCutFails", 200000, FsyncFails(2, 1), varnix::WriteOutcome::NotFlushed, Left::NewGame,
     "the file holds the new game, but it could not be flushed to the disk (the disk could not be written)"},
};

INSTANTIATE_TEST_SUITE_P(WritingInPlace, FailedStepTest, ::testing::ValuesIn(FaultCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// A name swapped for a link between the check and the write

TEST(WritingInPlace, AFileSwappedForALinkWhileBeingWrittenIsLeftAlone) {
    // The old file has a second link (written in place), or is a pipe
    // (written as it is); just after it was looked at, someone who may
    // write the folder puts a link to another file in its place.
    for (bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a file with two links");
        savedgames::TempDir dir;
        const std::string path = dir.File("game.vnx");
        const std::string victim = dir.File("victim.vnx");
        const std::vector<std::uint8_t> kept = Pattern(5000, 3);
        savedgames::WriteBytes(victim, kept);
        if (pipe) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        } else {
            savedgames::WriteBytes(path, Pattern(5000, 1));
            ASSERT_EQ(::link(path.c_str(), dir.File("other.vnx").c_str()), 0);
        }
        filefaults::BeforeAccessCheck(path, [&] {
            const std::string swap = dir.File("swap");
            ASSERT_EQ(::symlink(victim.c_str(), swap.c_str()), 0);
            ASSERT_EQ(::rename(swap.c_str(), path.c_str()), 0);
        });
        const varnix::WriteResult written = varnix::WriteFileCarefully(path, Pattern(varnix::SavedGameSize, 2));
        filefaults::Clear();
        EXPECT_EQ(written.Outcome, varnix::WriteOutcome::Changed) << std::strerror(written.Error);
        EXPECT_TRUE(savedgames::ReadBytes(victim) == kept) << "the linked file was written";
    }
}

// ---------------------------------------------------------------------------
// The child processes these tests run in

TEST(ChildProcess, AnExceptionEndsTheChildAndGoesNoFurther) {
    // Were the exception to unwind out of RunInChild in the child, this
    // test's locals would be destroyed there; the witness then says so.
    savedgames::TempDir dir;
    const std::string mark = dir.File("unwound");
    struct Witness {
        pid_t Parent;
        std::string Mark;
        ~Witness() {
            if (::getpid() != Parent) {
                savedgames::WriteBytes(Mark, {1});
                ::_exit(0);
            }
        }
    } witness{::getpid(), mark};
    EXPECT_FALSE(RunInChild([]() -> std::string { throw std::runtime_error("thrown in the child"); }));
    EXPECT_FALSE(savedgames::ReadBytes(mark).has_value()) << "the exception left the child's work";
}

}  // namespace
