// How a careful write reaches the disk: the usual file is replaced by a
// new one renamed over it; a file that a replacement would change in other
// ways (a second link, another owner, a folder the user may not write) is
// written in place. Either way the file keeps its links, owner and
// permissions, and a refused write changes nothing. Then what each failing
// step leaves, with the reason a player is told; links followed by the
// kernel's rule; pipes; extended attributes; and a name that changes while
// it is being written.
//
// The cases of a user other than root need root to prepare the files of
// two owners; the write itself then runs in a child process switched to an
// unused user and group, which reports its result through a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <functional>
#include <optional>
#include <string>
#include <thread>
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
// Symbolic links, followed as the kernel follows them whatever the system's
// setting: a link in a folder that is sticky and writable by others (as
// /tmp) only when it is the user's or the folder owner's. As root with
// fs.protected_symlinks 0 the system itself would follow every one of them.

constexpr uid_t OtherUser = 4242;

struct LinkCase {
    const char* Name;
    mode_t SharedMode;  // of the folder that holds the link
    uid_t SharedOwner;
    uid_t LinkOwner;
    bool ToAFolder;        // the link names the folder of the game: shared/link/game.vnx
    bool FileExists;       // the game the link leads to
    bool ThroughOwnLink;   // the name is the user's own link, in a shared folder, to the link
    bool Followed;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.Name; }

class LinkRuleTest : public ::testing::TestWithParam<LinkCase> {
protected:
    savedgames::TempDir dir;
};

TEST_P(LinkRuleTest, FollowsALinkOnlyAsTheKernelWould) {
    const LinkCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a link another owner (lchown)";
    const std::string home = dir.File("home");
    const std::string shared = dir.File("shared");
    const std::string game = home + "/game.vnx";
    const std::string link = shared + "/link";
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    const std::vector<std::uint8_t> old = Pattern(5000, 1);
    if (c.FileExists) savedgames::WriteBytes(game, old);
    const std::string linkTo = c.ToAFolder ? home : game;
    ASSERT_EQ(::symlink(linkTo.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.LinkOwner, c.LinkOwner), 0);
    ASSERT_EQ(::chown(shared.c_str(), c.SharedOwner, c.SharedOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.SharedMode), 0);
    std::string name = c.ToAFolder ? link + "/game.vnx" : link;
    if (c.ThroughOwnLink) {
        const std::string mine = dir.File("also-shared");
        ASSERT_EQ(::mkdir(mine.c_str(), 01777), 0);
        ASSERT_EQ(::chmod(mine.c_str(), 01777), 0);
        ASSERT_EQ(::symlink(name.c_str(), (mine + "/mine").c_str()), 0);
        name = mine + "/mine";
    }
    const std::vector<std::string> homeBefore = savedgames::TempDir::EntriesOf(home);
    const std::vector<std::uint8_t> bytes = Pattern(varnix::SavedGameSize, 2);

    const varnix::WriteResult written = varnix::WriteFileCarefully(name, bytes);

    const struct stat linkAfter = StatOf(link);
    EXPECT_TRUE(S_ISLNK(linkAfter.st_mode)) << "the link was replaced";
    EXPECT_EQ(linkAfter.st_uid, c.LinkOwner);
    if (c.Followed) {
        EXPECT_EQ(written.Outcome, varnix::WriteOutcome::Written) << std::strerror(written.Error);
        EXPECT_TRUE(savedgames::ReadBytes(game) == bytes) << "the file the link leads to was not written";
        return;
    }
    EXPECT_EQ(written.Outcome, varnix::WriteOutcome::ForeignLink) << std::strerror(written.Error);
    EXPECT_EQ(varnix::NotSavedReason(written),
              "it is a link that another user made in a shared folder, and it is not followed");
    EXPECT_EQ(savedgames::TempDir::EntriesOf(home), homeBefore) << "a file was made or lost";
    if (c.FileExists) {
        EXPECT_TRUE(savedgames::ReadBytes(game) == old) << "the file the link leads to was written";
    }
}

constexpr mode_t Shared = 01777;

const LinkCase LinkCases[] = {
    // name, folder mode, folder owner, link owner, to a folder, file exists, through own link, followed
    {"AnotherUsersLinkToAFile", Shared, Root, OtherUser, false, true, false, false},
    {"AnotherUsersLinkToAFileNotYetMade", Shared, Root, OtherUser, false, false, false, false},
    {"AnotherUsersLinkToTheFolderOnTheWay", Shared, Root, OtherUser, true, true, false, false},
    {"TheUsersLinkToAnotherUsersLink", Shared, Root, OtherUser, false, true, true, false},
    {"TheFolderOwnersLink", Shared, OtherUser, OtherUser, false, true, false, true},
    {"TheFolderOwnersLinkToAFileNotYetMade", Shared, OtherUser, OtherUser, false, false, false, true},
    {"TheUsersOwnLink", Shared, OtherUser, Root, false, true, false, true},
    {"AnotherUsersLinkInAStickyFolderOthersMayNotWrite", 01770, Root, OtherUser, false, true, false, true},
    {"AnotherUsersLinkInAFolderNotSticky", 0777, Root, OtherUser, false, true, false, true},
};

INSTANTIATE_TEST_SUITE_P(Saving, LinkRuleTest, ::testing::ValuesIn(LinkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// A named pipe gets the whole game, as fast as its reader takes it

enum class Reader {
    None,      // nobody has the pipe open for reading
    Slow,      // reads it all, in small pieces, slower than the pipe holds
    Stops,     // reads some, then keeps the pipe open without reading
    GoesAway,  // reads some, then closes the pipe
};

struct PipeCase {
    const char* Name;
    Reader Reads;
    varnix::WriteOutcome Outcome;
    int Error;
    const char* Reason;  // "{}" stands for the bytes it took; "" when written
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.Name; }

// The reading end of a pipe, and a thread reading from it as the case says.
class PipeReader {
public:
    PipeReader(const std::string& path, Reader reads) {
        if (reads == Reader::None) return;
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd_, 0) << std::strerror(errno);
        EXPECT_GE(::fcntl(fd_, F_SETPIPE_SZ, 65536), 0);
        thread_ = std::thread([this, reads] { Read(reads); });
    }
    ~PipeReader() {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    // The bytes it read, and then those still in the pipe.
    std::vector<std::uint8_t> Arrived() {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0)
            while (Take(std::size_t(-1)) > 0) {
            }
        return got_;
    }

private:
    // Reads up to `most` bytes of those in the pipe: the count, 0 at its
    // end, -1 when there are none yet.
    ssize_t Take(std::size_t most) {
        std::uint8_t piece[4096];
        ssize_t n = ::read(fd_, piece, std::min(sizeof piece, most));
        if (n > 0) got_.insert(got_.end(), piece, piece + n);
        return n;
    }
    void Read(Reader reads) {
        // Nothing to read before the writer's first bytes (no writer reads as the end).
        struct pollfd first = {fd_, POLLIN, 0};
        if (::poll(&first, 1, 5000) != 1) return;
        const std::size_t stopAt = reads == Reader::Slow ? std::size_t(-1) : 10000;
        while (got_.size() < stopAt && Take(stopAt - got_.size()) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (reads == Reader::GoesAway) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    int fd_ = -1;
    std::thread thread_;
    std::vector<std::uint8_t> got_;
};

class PipeTest : public ::testing::TestWithParam<PipeCase> {
protected:
    savedgames::TempDir dir;
};

TEST_P(PipeTest, GetsTheWholeGameOrSaysHowMuchItTook) {
    const PipeCase& c = GetParam();
    const std::string path = dir.File("pipe");
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    const std::vector<std::uint8_t> game = Pattern(varnix::SavedGameSize, 2);
    PipeReader reader(path, c.Reads);

    const varnix::WriteResult written = varnix::WriteFileCarefully(path, game, std::chrono::milliseconds(200));

    // Still running: the reader that went away raised no signal that ends
    // the program, and none is left waiting or held back.
    sigset_t pending, blocked;
    ASSERT_EQ(::sigpending(&pending), 0);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &blocked), 0);
    EXPECT_FALSE(::sigismember(&pending, SIGPIPE));
    EXPECT_FALSE(::sigismember(&blocked, SIGPIPE));
    EXPECT_EQ(written.Outcome, c.Outcome) << std::strerror(written.Error);
    EXPECT_EQ(written.Error, c.Error) << std::strerror(written.Error);
    const std::vector<std::uint8_t> arrived = reader.Arrived();
    EXPECT_TRUE(std::equal(arrived.begin(), arrived.end(), game.begin())) << "the bytes arrived out of order";
    if (c.Outcome == varnix::WriteOutcome::Written) {
        EXPECT_EQ(arrived.size(), game.size());
        return;
    }
    if (c.Reads == Reader::Stops) {
        EXPECT_EQ(written.Taken, arrived.size()) << "the count is not what the pipe took";
    }
    if (c.Reads != Reader::None) {
        EXPECT_GT(written.Taken, 0u);
        EXPECT_LT(written.Taken, game.size());
    }
    std::string reason = c.Reason;
    if (std::size_t at = reason.find("{}"); at != std::string::npos)
        reason.replace(at, 2, varnix::WithThousands(std::int64_t(written.Taken)));
    EXPECT_EQ(varnix::NotSavedReason(written), reason);
}

const PipeCase PipeCases[] = {
    {"ASlowReaderGetsItAll", Reader::Slow, varnix::WriteOutcome::Written, 0, ""},
    {"NoReaderIsRefusedAtOnce", Reader::None, varnix::WriteOutcome::NotWritten, ENXIO,
     "it is a pipe that no program is reading from"},
    {"AReaderThatStopsEndsItAfterTheWait", Reader::Stops, varnix::WriteOutcome::Stopped, ETIMEDOUT,
     "it is a pipe, and the program reading it took {} of the 139,336 bytes and then no more for 0.2 seconds"},
    {"AReaderThatGoesAwayIsAnError", Reader::GoesAway, varnix::WriteOutcome::Stopped, EPIPE,
     "it is a pipe, and the program reading it took {} of the 139,336 bytes and then stopped (the program "
     "reading it closed it)"},
};

INSTANTIATE_TEST_SUITE_P(Saving, PipeTest, ::testing::ValuesIn(PipeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// A replacement keeps the old file's extended attributes; where one cannot
// be given to the new file, the file is written in place

// An access ACL: the owner rw-, the user 4242 rw-, the group r--, the mask
// rw-, others r-- (the layout of system.posix_acl_access).
std::string AclForAnotherUser() {
    std::string acl;
    auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) acl += char((value >> (8 * i)) & 0xff);
    };
    put(2, 4);  // version
    const std::uint32_t none = 0xffffffff;
    const std::uint32_t entries[][3] = {{0x01, 6, none}, {0x02, 6, OtherUser}, {0x04, 4, none},
                                        {0x10, 6, none}, {0x20, 4, none}};
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return acl;
}

struct AttributeCase {
    const char* Name;
    const char* Attribute;
    std::string Value;
    int SetFails;  // the error of every fsetxattr, 0: none
    Way Expect;
};

void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.Name; }

class AttributeTest : public ::testing::TestWithParam<AttributeCase> {
protected:
    void TearDown() override { filefaults::Clear(); }
    savedgames::TempDir dir;
};

TEST_P(AttributeTest, KeepsThemOrWritesInPlace) {
    const AttributeCase& c = GetParam();
    const std::string path = dir.File("game.vnx");
    savedgames::WriteBytes(path, Pattern(1000, 1));
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    if (::setxattr(path.c_str(), c.Attribute, c.Value.data(), c.Value.size(), 0) != 0)
        GTEST_SKIP() << "the file system takes no " << c.Attribute << ": " << std::strerror(errno);
    const struct stat before = StatOf(path);
    const std::vector<std::uint8_t> game = Pattern(varnix::SavedGameSize, 2);

    filefaults::FailFsetxattr(c.SetFails);
    const varnix::WriteResult written = varnix::WriteFileCarefully(path, game);
    filefaults::Clear();

    ASSERT_EQ(written.Outcome, varnix::WriteOutcome::Written) << std::strerror(written.Error);
    EXPECT_TRUE(savedgames::ReadBytes(path) == game);
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_ino == before.st_ino, c.Expect == Way::InPlace)
        << (c.Expect == Way::InPlace ? "replaced by a new file" : "written in place");
    EXPECT_EQ(after.st_mode, before.st_mode);
    std::string value(1024, '\0');
    const ssize_t n = ::getxattr(path.c_str(), c.Attribute, value.data(), value.size());
    ASSERT_GE(n, 0) << c.Attribute << " was lost: " << std::strerror(errno);
    value.resize(std::size_t(n));
    EXPECT_EQ(value, c.Value);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"game.vnx"}) << "a file was left behind";
}

const AttributeCase AttributeCases[] = {
    {"AUserAttribute", "user.varnix.note", "shared with the club", 0, Way::Replaced},
    {"AnAclForAnotherUser", "system.posix_acl_access", AclForAnotherUser(), 0, Way::Replaced},
    {"OneThatCannotBeSet", "user.varnix.note", "shared with the club", EPERM, Way::InPlace},
};

INSTANTIATE_TEST_SUITE_P(Saving, AttributeTest, ::testing::ValuesIn(AttributeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A folder's default ACL, which a new file there takes on, gives the new
// file no access that the old one did not give: what the old file lacks is
// taken away from its replacement.
TEST(Saving, AReplacementGivesNoAccessTheOldFileDidNotGive) {
    savedgames::TempDir dir;
    const std::string path = dir.File("game.vnx");
    savedgames::WriteBytes(path, Pattern(1000, 1));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string acl = AclForAnotherUser();
    const std::string folder = path.substr(0, path.rfind('/'));
    if (::setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the file system takes no default ACL: " << std::strerror(errno);
    const struct stat before = StatOf(path);
    ASSERT_LT(::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0), 0) << "the old file has an ACL";

    const varnix::WriteResult written = varnix::WriteFileCarefully(path, Pattern(varnix::SavedGameSize, 2));

    ASSERT_EQ(written.Outcome, varnix::WriteOutcome::Written) << std::strerror(written.Error);
    const struct stat after = StatOf(path);
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_LT(::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0), 0)
        << "the new file lets user " << OtherUser << " in through the folder's default ACL";
}

// An attribute that another program takes away from the old file while the
// others are copied is not missed, and those after it are still copied.
TEST(Saving, AnAttributeTakenAwayDuringTheCopyLeavesTheOthersKept) {
    savedgames::TempDir dir;
    const std::string path = dir.File("game.vnx");
    savedgames::WriteBytes(path, Pattern(1000, 1));
    for (const char* name : {"user.varnix.a", "user.varnix.b", "user.varnix.c"}) {
        if (::setxattr(path.c_str(), name, "x", 1, 0) != 0)
            GTEST_SKIP() << "the file system takes no user attributes: " << std::strerror(errno);
    }
    // The order in which the copy meets them.
    std::vector<char> list(4096);
    const ssize_t size = ::llistxattr(path.c_str(), list.data(), list.size());
    ASSERT_GT(size, 0);
    std::vector<std::string> names;
    for (ssize_t at = 0; at < size; at += ssize_t(std::strlen(list.data() + at)) + 1)
        names.emplace_back(list.data() + at);
    ASSERT_EQ(names.size(), 3u);
    // Just before the first is given to the new file, the second goes.
    filefaults::BeforeSetAttribute([&] { ASSERT_EQ(::removexattr(path.c_str(), names[1].c_str()), 0); });
    const struct stat before = StatOf(path);

    const varnix::WriteResult written = varnix::WriteFileCarefully(path, Pattern(varnix::SavedGameSize, 2));
    filefaults::Clear();

    ASSERT_EQ(written.Outcome, varnix::WriteOutcome::Written) << std::strerror(written.Error);
    EXPECT_NE(StatOf(path).st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(::getxattr(path.c_str(), names[0].c_str(), nullptr, 0), 1) << names[0];
    EXPECT_EQ(::getxattr(path.c_str(), names[2].c_str(), nullptr, 0), 1) << names[2] << " was not copied";
}

// ---------------------------------------------------------------------------
// A name that changes between the check and the write: each way of writing
// notices, and leaves what was put there as it was

enum class Swap { Nothing, Link, File };
enum class Target {
    TwoLinks,  // written in place
    Pipe,      // written as it is
    OneLink,   // replaced
    NewName,   // nothing there at the check
    NewNameWithoutTheFlag,  // and a file system that refuses RENAME_NOREPLACE
    NewNameWithoutLinks,    // nor takes hard links
};

struct SwapCase {
    const char* Name;
    Swap Puts;
    Target At;
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.Name; }

class SwapTest : public ::testing::TestWithParam<SwapCase> {
protected:
    void TearDown() override { filefaults::Clear(); }
    savedgames::TempDir dir;
};

TEST_P(SwapTest, WritesNothingOverWhatWasPutThere) {
    const SwapCase& c = GetParam();
    const std::string path = dir.File("game.vnx");
    // The file another program puts in place of the name (File), or that a
    // link put there names (Link).
    const std::string other = dir.File("other-program.vnx");
    const std::vector<std::uint8_t> kept = Pattern(5000, 3);
    savedgames::WriteBytes(other, kept);
    const ino_t otherInode = StatOf(other).st_ino;
    switch (c.At) {
    case Target::TwoLinks:
        savedgames::WriteBytes(path, Pattern(5000, 1));
        ASSERT_EQ(::link(path.c_str(), dir.File("second-link.vnx").c_str()), 0);
        break;
    case Target::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    case Target::OneLink: savedgames::WriteBytes(path, Pattern(5000, 1)); break;
    case Target::NewName: break;
    case Target::NewNameWithoutTheFlag: filefaults::RefuseRenameFlags(EINVAL); break;
    case Target::NewNameWithoutLinks:
        filefaults::RefuseRenameFlags(EINVAL);
        filefaults::FailLink(EPERM);
        break;
    }
    auto swap = [&] {
        if (c.Puts == Swap::File) {
            ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
        } else {
            ASSERT_EQ(::symlink(other.c_str(), dir.File("swap").c_str()), 0);
            ASSERT_EQ(::rename(dir.File("swap").c_str(), path.c_str()), 0);
        }
    };
    // An existing name is swapped just after it was looked at; for a new
    // one, a file appears just before the new file is moved there.
    const bool isNew =
        c.At == Target::NewName || c.At == Target::NewNameWithoutTheFlag || c.At == Target::NewNameWithoutLinks;
    if (c.Puts != Swap::Nothing) {
        if (isNew) filefaults::BeforeRename(path, swap);
        else filefaults::BeforeAccessCheck(path, swap);
    }
    const std::vector<std::uint8_t> game = Pattern(varnix::SavedGameSize, 2);

    const varnix::WriteResult written = varnix::WriteFileCarefully(path, game);
    filefaults::Clear();

    for (const std::string& entry : dir.Entries())
        EXPECT_NE(entry[0], '.') << "a new file was left behind: " << entry;
    if (c.Puts == Swap::Nothing) {
        EXPECT_EQ(written.Outcome, varnix::WriteOutcome::Written) << std::strerror(written.Error);
        EXPECT_TRUE(savedgames::ReadBytes(path) == game);
        return;
    }
    EXPECT_EQ(written.Outcome, varnix::WriteOutcome::Changed) << std::strerror(written.Error);
    const std::string swappedIn = c.Puts == Swap::File ? path : other;
    EXPECT_TRUE(savedgames::ReadBytes(swappedIn) == kept) << "what was put there was written";
    EXPECT_EQ(StatOf(swappedIn).st_ino, otherInode) << "what was put there was replaced";
    if (c.Puts == Swap::Link) {
        EXPECT_TRUE(S_ISLNK(StatOf(path).st_mode)) << "the link was replaced";
    }
}

const SwapCase SwapCases[] = {
    {"ALinkForAFileWithTwoLinks", Swap::Link, Target::TwoLinks},
    {"AFileForAFileWithTwoLinks", Swap::File, Target::TwoLinks},
    {"ALinkForAPipe", Swap::Link, Target::Pipe},
    {"AFileForAPipe", Swap::File, Target::Pipe},
    {"ALinkForAFile", Swap::Link, Target::OneLink},
    {"AFileForAFile", Swap::File, Target::OneLink},
    {"ALinkAtANewName", Swap::Link, Target::NewName},
    {"AFileAtANewName", Swap::File, Target::NewName},
    {"ALinkAtANewNameWithoutTheFlag", Swap::Link, Target::NewNameWithoutTheFlag},
    {"AFileAtANewNameWithoutTheFlag", Swap::File, Target::NewNameWithoutTheFlag},
    {"NothingAtANewNameWithoutTheFlag", Swap::Nothing, Target::NewNameWithoutTheFlag},
    {"ALinkAtANewNameWithoutLinks", Swap::Link, Target::NewNameWithoutLinks},
    {"AFileAtANewNameWithoutLinks", Swap::File, Target::NewNameWithoutLinks},
    {"NothingAtANewNameWithoutLinks", Swap::Nothing, Target::NewNameWithoutLinks},
};

INSTANTIATE_TEST_SUITE_P(Saving, SwapTest, ::testing::ValuesIn(SwapCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// A close that a signal interrupts has closed the file all the same, after
// the flush: the game was saved

TEST(Saving, AnInterruptedCloseIsNoFailure) {
    savedgames::TempDir dir;
    for (const std::string& path : {dir.File("new.vnx"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        filefaults::InterruptNextClose();
        const varnix::WriteResult written = varnix::WriteFileCarefully(path, Pattern(varnix::SavedGameSize, 2));
        filefaults::Clear();
        EXPECT_EQ(written.Outcome, varnix::WriteOutcome::Written) << std::strerror(written.Error);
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
