// Damaged saved games: mutated, truncated and extended copies of games the
// program saved are each refused cleanly, or load and then go on under
// computer-against-computer play without a fault (the sanitizer build
// catches the faults). Deterministic: every shard has its own seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

#include "engine/rules/Random.h"
#include "files/SavedGame.h"
#include "support/Harness.h"
#include "support/SavedGames.h"

namespace {

using savedgames::Image;
namespace layout = savedgames::layout;

// The closing instantiation turns this into the tests 0 to 7, and the number goes into both seeds
// of a test, so raising it adds new files and leaves the old shards as they were.
constexpr int Shards = 8;
// VARNIX_DAMAGED_FILES_SCALE=n makes each shard n times as long (a longer
// search by hand; the test command runs with 1).
int Scale() {
    const char* text = std::getenv("VARNIX_DAMAGED_FILES_SCALE");
    int n = text ? std::atoi(text) : 1;
    // An unset variable gives 1, and so does text without a leading number, because atoi then
    // returns 0. A zero or negative count would leave the loops empty.
    return n > 0 ? n : 1;
}
const int FilesPerShard = 400 * Scale();
const int PlayedPerShard = 40 * Scale();
constexpr std::int64_t PlayMs = 2500;

constexpr std::int32_t IntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t IntMax = std::numeric_limits<std::int32_t>::max();

// Draws from one random engine in a fixed sequence. Adding, removing or reordering a draw changes
// each later file of the shard, so a failing file number holds only for unchanged code.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : rng_(seed) {}

    // Gives 0 to n - 1. n must be at least 1, as the distribution has no valid range below that;
    // callers with a count that may be zero test it first.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    std::int32_t Odd() {
        static const std::int32_t values[] = {0,   -1,  1,    2,    3,     4,      5,      6,
                                              7,   13,  19,   20,   23,    24,     25,     39,
                                              40,  41,  42,   43,   100,   1023,   1024,   1025,
                                              -20, 255, 4096, 1 << 16, 1 << 30, IntMax, IntMin, IntMin + 1};
        // One draw in four uses the full 32 bits; the others take a listed value.
        if (Below(4) == 0) return static_cast<std::int32_t>(rng_());
        return values[Below(int(std::size(values)))];
    }
    std::uint8_t AnyByte() { return static_cast<std::uint8_t>(Below(256)); }

    // One damaged copy of a saved game; `refusable` picks damage of the
    // kinds the loader refuses (length, counts), else damage it accepts.
    std::vector<std::uint8_t> Damage(const std::vector<std::uint8_t>& good, bool refusable) {
        Image image;
        image.Bytes = good;
        int changes = 1 + Below(3);
        // One to three accepted changes go in first even when a refusable one follows, so refused
        // files carry mixed damage too.
        for (int i = 0; i < changes; ++i) AcceptedDamage(image);
        if (!refusable) return image.Bytes;
        switch (Below(4)) {
        // The new length is 0 to FileSize - 1, so the copy ends at least one byte short and may be
        // empty.
        case 0: image.Bytes.resize(std::size_t(Below(int(layout::FileSize)))); break;
        case 1:
            for (int n = 1 + Below(5000); n > 0; --n) image.Bytes.push_back(AnyByte());
            break;
        case 2: {
            int p = Below(2);
            // Gives -1 to -100000 or 1025 to 101024. The nearest values lie one step outside the
            // accepted counts 0 to 1024, which tests the exact limit.
            std::int32_t bad = Below(2) ? -1 - Below(100000) : 1025 + Below(100000);
            if (Below(4) == 0) bad = Below(2) ? IntMin : IntMax;
            image.PutInt32(layout::PartCount + 4 * p, bad);
            break;
        }
        default: {
            int p = Below(2);
            // The same pattern around the token limit: -1 to -100000, or 10241 to 110240.
            std::int32_t bad = Below(2) ? -1 - Below(100000) : 10241 + Below(100000);
            image.PutInt32(layout::TokenCount + 4 * p, bad);
            break;
        }
        }
        return image.Bytes;
    }

private:
    void AcceptedDamage(Image& image) {
        int p = 1 + Below(2);
        // An earlier change to the same copy may have hit a count, so it is clamped before it
        // serves as a range. Otherwise the entry picked below could lie outside the list.
        int parts = std::clamp(image.Int32(layout::PartCount + 4 * (p - 1)), 0, 1024);
        int tokens = std::clamp(image.Int32(layout::TokenCount + 4 * (p - 1)), 0, 10240);
        switch (Below(9)) {
        case 0: image.PutInt32(layout::Phase, Odd()); break;
        case 1: image.PutInt32(layout::RollNumber, Odd()); break;
        case 2: image.PutByte(std::size_t(Below(72)), AnyByte()); break;  // any header byte
        case 3: image.PutInt32(layout::LayArea + 4 * std::size_t(Below(8)), Odd()); break;
        case 4:  // a count within range, also past the entries the game used
            if (Below(2))
                image.PutInt32(layout::PartCount + 4 * (p - 1), Below(1025));
            else
                image.PutInt32(layout::TokenCount + 4 * (p - 1), Below(10241));
            break;
        case 5:
        case 6:
            // With no parts there is no entry to damage, and Below(0) would be invalid; the change
            // is then simply skipped.
            if (parts > 0) {
                std::size_t at = Image::PartAt(p, Below(parts));
                static const std::size_t fields[] = {layout::Kind,   layout::StartCol, layout::StartRow,
                                                     layout::EndCol, layout::EndRow,   layout::Owner};
                if (Below(3) == 0)
                    image.PutByte(at + std::size_t(4 + Below(4)), AnyByte());  // the flags and padding
                else
                    image.PutInt32(at + fields[Below(6)], Odd());
            }
            break;
        case 7:
            if (tokens > 0) image.PutInt32(Image::TokenAt(p, Below(tokens)), Odd());
            break;
        default:  // random bytes anywhere
            // These bytes can land in a count, so a copy meant to be accepted may still be
            // refused. That is why the test sorts files by the loader's answer and not by
            // `refusable`.
            for (int n = 1 + Below(8); n > 0; --n)
                image.PutByte(std::size_t(Below(int(layout::FileSize))), AnyByte());
            break;
        }
    }

    std::mt19937 rng_;
};

// Members are destroyed in reverse order: the script first, then the directory, and the harness
// last.
class DamagedFileTest : public ::testing::TestWithParam<int> {
protected:
    TForm1& F() { return h.Form(); }

    // Real saved games: a game between two computers, saved now and then.
    std::vector<std::vector<std::uint8_t>> PlayAndSave(std::uint32_t seed) {
        std::vector<std::vector<std::uint8_t>> games;
        for (int i = 0; i < 4; ++i) {
            // The four saves fall at 6, 12, 18 and 24 seconds of play, which gives images from
            // different stages of one game.
            headless::Advance(6000);
            const String path = dir.File("real-" + std::to_string(i) + ".vnx");
            // The answer has to be queued before the menu is used, because the save asks for its
            // file name during that call.
            script.FileAnswers.push_back(path);
            headless::UserMenu(F().SaveAs1);
            auto bytes = savedgames::ReadBytes(path);
            EXPECT_TRUE(bytes && bytes->size() == layout::FileSize);
            if (bytes) games.push_back(*bytes);
        }
        if (const char* seeds = std::getenv("VARNIX_FUZZ_SEEDS")) {
            for (std::size_t i = 0; i < games.size(); ++i)
                savedgames::WriteBytes(String(seeds) + "/game-" + std::to_string(seed) + "-" + std::to_string(i),
                                       games[i]);
        }
        return games;
    }

    Harness h;
    savedgames::TempDir dir;
    savedgames::DialogScript script;
};

TEST_P(DamagedFileTest, EachIsRefusedOrPlaysOnWithoutAFault) {
    const int shard = GetParam();
    h.Start({true, true});
    script.Options = {true, true};
    script.ModifiedAnswer = savedgames::Answer::Yes;
    script.Install();
    // Seeding comes before the play, so that a shard saves the same four games in each run.
    varnix::SeedRandom(1000 + shard);
    const auto games = PlayAndSave(1000 + shard);
    ASSERT_FALSE(games.empty());

    // Shard 2 at scale 1 gets 77 + 62 + 0 = 139. Scale 3 adds 2000006, so a longer run tries other
    // damage instead of repeating the short one.
    Mutator mutate(77 + 31 * shard + 1000003 * (Scale() - 1));
    int accepted = 0, refused = 0, played = 0;
    auto scratch = std::make_unique<varnix::GameState>();
    for (int n = 0; n < FilesPerShard; ++n) {
        const bool refusable = mutate.Below(10) < 6;
        std::vector<std::uint8_t> bytes = mutate.Damage(games[std::size_t(n) % games.size()], refusable);
        const String path = dir.File("damaged-" + std::to_string(n) + ".vnx");
        savedgames::WriteBytes(path, bytes);
        SCOPED_TRACE("shard " + std::to_string(shard) + " file " + std::to_string(n) + " (" +
                     std::to_string(bytes.size()) + " bytes, phase " +
                     (bytes.size() >= 8 ? std::to_string(Image{bytes}.Int32(layout::Phase)) : "-") + ")");

        // Loading into a separate state first tells what to expect from the menu, while the form's
        // own game stays untouched.
        varnix::SavedGameResult check = varnix::LoadSavedGame(path, *scratch);
        if (!check.Ok) {
            ++refused;
            EXPECT_FALSE(check.Reason.empty());
            // Every tenth refusal also through the menu: a message, the game unchanged.
            if (refused % 10 != 1) continue;
            // The 1st, 11th, 21st refusal and so on get here. The state is copied before the menu
            // runs, to compare byte for byte afterwards.
            const auto before = savedgames::RecordBytes(h.State());
            const String fileName = F().FileName;
            const std::size_t boxes = headless::MessageBoxes().size();
            script.FileAnswers.push_back(path);
            headless::UserMenu(F().Open1);
            auto shown = savedgames::MessagesSince(boxes);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(check.Problem, varnix::SavedGameProblem::System) << check.Reason;
            const char* frame = check.Problem == varnix::SavedGameProblem::Damaged
                                    ? " is damaged and was not opened: "
                                    : " is not a Varnix saved game: ";
            EXPECT_EQ(shown[0].Text, path + frame + check.Reason + ".");
            EXPECT_TRUE(savedgames::RecordBytes(h.State()) == before);
            EXPECT_EQ(F().FileName, fileName);
            continue;
        }
        ++accepted;
        const std::size_t boxes = headless::MessageBoxes().size();
        script.FileAnswers.push_back(path);
        headless::UserMenu(F().Open1);
        // The last box is read only if the check fails, so an empty list does no harm when no
        // message has appeared.
        EXPECT_EQ(headless::MessageBoxes().size(), boxes) << headless::MessageBoxes().back().Text;
        EXPECT_EQ(F().FileName, path);
        // Full play is slow, so at scale 1 only the first 40 accepted files get it; the others run
        // 20 ms.
        if (played >= PlayedPerShard) {
            headless::Advance(20);
            continue;
        }
        ++played;
        // As loaded first, then with both sides played by the computer.
        headless::Advance(300);
        F().Preferences1Click(&F());
        headless::Advance(PlayMs);
        EXPECT_LE(varnix::UsedParts(h.State(), 1), varnix::MaxParts);
    }
    // At scale 1 about 240 of the 400 files are drawn as refusable. The floors of 133 and 100
    // leave room for chance but catch a loader that refuses or accepts nearly everything.
    EXPECT_GT(refused, FilesPerShard / 3);
    EXPECT_GT(accepted, FilesPerShard / 4);
    EXPECT_EQ(played, PlayedPerShard);
    std::printf("shard %d: %d refused, %d accepted, %d played\n", shard, refused, accepted, played);
}

INSTANTIATE_TEST_SUITE_P(Shards, DamagedFileTest, ::testing::Range(0, Shards));

}  // namespace
