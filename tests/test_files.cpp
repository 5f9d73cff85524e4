// Saved games and the File menu: the file image, the command paths, what a
// load changes and leaves alone, failed saves and refused files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <stdexcept>

#include "engine/rules/GameState.h"
#include "support/FileFaults.h"
#include "support/Harness.h"
#include "support/MemoryFaults.h"
#include "support/SavedGames.h"

namespace {

using savedgames::Answer;
using savedgames::Image;
using savedgames::ReadBytes;
using savedgames::RecordBytes;
namespace layout = savedgames::layout;

// Makes a String of the caption, so that the checks compare text with text.
String CaptionOf(TControl* control) { return String(control->Caption()); }

// The members are built in the order h, dir, script and destroyed in reverse, so the dialog script
// goes before the folder its paths lie in, and the harness with the form goes last.
class FileMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Player 1 starts as a person and player 2 as the computer. The script is given the same
        // pair, so an options dialog answered later in a test gives the same players unless the
        // test changes Options first.
        h.Start({false, true});
        script.Options = {false, true};
        script.Install();
    }

    TForm1& F() { return h.Form(); }
    varnix::GameState& S() { return h.State(); }

    // Both sides played by the computer for a while, then both people
    // again, so that the game stands still between the commands.
    void PlayComputers(std::int64_t ms) {
        // Preferences1Click shows the options dialog, which the script answers with this pair.
        // That is how both players become computers while a game is running.
        script.Options = {true, true};
        F().Preferences1Click(&F());
        headless::Advance(ms);
        script.Options = {false, false};
        // Clearing the flags alone does not stop a timer that is already running, so the four
        // timers below are switched off as well. Otherwise a computer step could still come at the
        // next Advance and change the game between two commands.
        S().IsComputer[0] = false;
        S().IsComputer[1] = false;
        F().ComputerRollTimer->Enabled = false;
        F().ComputerBuyTimer->Enabled = false;
        F().ComputerLayTimer->Enabled = false;
        F().ComputerEndTurnTimer->Enabled = false;
        // A roll under way stops, and a weather step still to come is
        // paid now: a game opened in a weather phase pays it at once.
        F().DiceAnimTimer->Enabled = false;
        F().Rolling = false;
        // This has to come before NextTimer is switched off, because paying the weather switches
        // that timer on again for the roll step that follows.
        if (S().Phase == varnix::Player1Weather || S().Phase == varnix::Player2Weather) F().NextTimerTimer(&F());
        F().NextTimer->Enabled = false;
    }

    // The path is queued first, because the dialog opens and is answered inside UserMenu. An
    // ASSERT here leaves only this helper: the test goes on unless it looks at HasFatalFailure.
    void SaveAs(const String& path) {
        script.FileAnswers.push_back(path);
        ASSERT_TRUE(headless::UserMenu(F().SaveAs1));
    }
    void Open(const String& path) {
        script.FileAnswers.push_back(path);
        ASSERT_TRUE(headless::UserMenu(F().Open1));
    }
    // A file that cannot be read fails the test here but still gives an Image, so the checks that
    // follow run on and report their own differences.
    Image ImageOf(const String& path) {
        Image image;
        auto bytes = ReadBytes(path);
        EXPECT_TRUE(bytes.has_value()) << path;
        if (bytes) image.Bytes = *bytes;
        return image;
    }
    std::size_t Boxes() const { return headless::MessageBoxes().size(); }
    // Gives an empty text when no box has been shown yet, since back() on an empty list is
    // undefined.
    String LastMessage() const {
        return headless::MessageBoxes().empty() ? String() : headless::MessageBoxes().back().Text;
    }

    Harness h;
    savedgames::TempDir dir;
    savedgames::DialogScript script;
};

// ---------------------------------------------------------------------------
// The file image

TEST_F(FileMenuTest, SavedFileIsTheRecordImageWithModifiedCleared) {
    PlayComputers(20000);
    ASSERT_TRUE(S().Modified);
    // Starting from a nearly empty board would prove little: the part lists have to hold something
    // for the comparison with the file to mean anything.
    ASSERT_GT(S().PartCount[0] + S().PartCount[1], 4) << "the computers laid nothing";
    const String path = dir.File("played.vnx");
    std::size_t before = Boxes();

    SaveAs(path);

    Image image = ImageOf(path);
    // The size is fixed, whatever the counts are, because both lists are written whole. The two
    // token lists alone take 2 * 10,240 * 4 = 81,920 of these bytes.
    ASSERT_EQ(image.Bytes.size(), 139336u);
    // Byte 0 is Modified. The game was modified when the save began, yet the file has to say 0, or
    // it would open as a game with unsaved changes.
    EXPECT_EQ(image.Byte(0), 0);
    // Gives an empty text when nothing differs. Modified can take part in the comparison because
    // the save clears it in the game as well as in the file.
    EXPECT_EQ(savedgames::CompareImageWithState(image, S(), /*compareModified=*/true), "");
    EXPECT_FALSE(S().Modified);
    EXPECT_EQ(F().FileName, path);
    auto boxes = savedgames::MessagesSince(before);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Saved as: " + path);
    EXPECT_EQ(boxes[0].Caption, "Varnix!!");
    ASSERT_EQ(script.FileDialogs.size(), 1u);
    EXPECT_TRUE(script.FileDialogs[0].Save);
    EXPECT_EQ(script.FileDialogs[0].Title, "Save Game");
    EXPECT_TRUE(script.AlwaysPaused);
    EXPECT_FALSE(F().ComputerPaused);
}

TEST_F(FileMenuTest, SaveLoadAndSaveAgainGiveTheSameBytes) {
    PlayComputers(15000);
    const String first = dir.File("first.vnx");
    SaveAs(first);
    auto saved = ReadBytes(first);
    ASSERT_TRUE(saved.has_value());

    PlayComputers(5000);  // the game moves on and is modified
    // Open asks about the modified game first. Without Yes the file dialog would not come up, and
    // the queued path would be left over for the SaveAs below to take.
    script.ModifiedAnswer = Answer::Yes;
    Open(first);
    // Compares the whole record, not single fields, so anything left over from the five seconds
    // played after the save would show here.
    EXPECT_EQ(RecordBytes(S()), *saved);
    EXPECT_EQ(F().FileName, first);

    const String second = dir.File("second.vnx");
    SaveAs(second);
    // Both sides are optional, so a second file that is missing counts as a difference too.
    EXPECT_EQ(ReadBytes(second), saved);
}

// The other tests write their files from a running game. This one sets the bytes at their offsets
// by hand, so an error that saving and loading share, and that cancels out in a round trip, is
// still found.
TEST_F(FileMenuTest, FileBuiltFromTheByteTableLoadsIntoTheGameItDescribes) {
    Image image;
    image.PutByte(layout::Modified, 0);
    image.PutByte(layout::OpeningRound, 1);
    image.PutByte(2, 0xA5);  // padding is kept as it stands
    image.PutByte(3, 0x5A);
    image.PutInt32(layout::Phase, 24);
    image.PutInt32(layout::RollNumber, 3);
    image.PutByte(layout::IsComputer + 0, 0);
    image.PutByte(layout::IsComputer + 1, 0);
    image.PutByte(15, 0x77);
    // All eight values differ, so a swapped player or side cannot go unseen. For p = 1 and side =
    // 2 the offset is 16 + 8 = 24 bytes into the table, and the value there, 207, is looked up by
    // name as LayArea[1][2] below.
    const std::int32_t areas[2][4] = {{301, 402, 203, 504}, {705, 806, 207, 608}};
    for (int p = 0; p < 2; ++p)
        for (int side = 0; side < 4; ++side) image.PutInt32(layout::LayArea + 16 * p + 4 * side, areas[p][side]);
    image.PutInt32(layout::PartCount + 0, 3);
    // Player 2 has two parts and player 1 three, and the token counts differ as well, so that
    // lists read for the wrong player would show.
    image.PutInt32(layout::PartCount + 4, 2);
    image.PutInt32(layout::TokenCount + 0, 4);
    image.PutInt32(layout::TokenCount + 4, 6);
    image.PutByte(layout::HasStem + 0, 1);
    image.PutByte(layout::HasStem + 1, 1);
    image.PutByte(layout::HasLeaf + 0, 1);
    image.PutByte(layout::HasTrunk + 1, 0);
    image.PutByte(71, 0x11);
    image.PutPart(1, 0, 2, true, false, 4, 25, 4, 23, 1);
    image.PutPart(1, 1, 3, false, true, 4, 25, 4, 26, 1);
    image.PutPart(1, 2, 1, true, false, 4, 23, 3, 22, 1);
    image.PutPart(1, 3, 5, true, false, 9, 9, 9, 9, 1);  // past the count: kept, not part of the game
    image.PutByte(Image::PartAt(1, 1) + 6, 0x42);        // a part's padding
    image.PutPart(2, 0, 2, true, false, 12, 25, 12, 23, 2);
    image.PutPart(2, 1, 3, true, false, 12, 25, 13, 26, 2);
    const std::int32_t tokens1[] = {1, 2, 3, 4, 3};  // the last lies past the count
    const std::int32_t tokens2[] = {1, 1, 1, 3, 3, 2};
    for (int i = 0; i < 5; ++i) image.PutInt32(Image::TokenAt(1, i), tokens1[i]);
    for (int i = 0; i < 6; ++i) image.PutInt32(Image::TokenAt(2, i), tokens2[i]);
    // The last slot of the list, far past player 2's count of 6. It shows that the list is read to
    // its end and not just as far as the count.
    image.PutInt32(Image::TokenAt(2, 10239), 4);
    const String path = dir.File("by-hand.vnx");
    savedgames::WriteBytes(path, image.Bytes);

    Open(path);

    const varnix::GameState& s = S();
    EXPECT_EQ(savedgames::CompareImageWithState(image, s, true), "");
    // The same, by name, for a few fields.
    EXPECT_TRUE(s.OpeningRound);
    EXPECT_EQ(s.Phase, 24);
    EXPECT_EQ(s.RollNumber, 3);
    EXPECT_FALSE(s.IsComputer[1]);
    EXPECT_EQ(s.LayArea[1][2], 207);
    EXPECT_EQ(s.PartCount[0], 3);
    EXPECT_EQ(s.TokenCount[1], 6);
    EXPECT_TRUE(s.HasLeaf[0]);
    EXPECT_EQ(s.Parts[0][1].Kind, varnix::ROOT);
    EXPECT_FALSE(s.Parts[0][1].OpenEnd);
    EXPECT_TRUE(s.Parts[0][1].MineralFound);
    EXPECT_EQ(s.Parts[0][2].EndCol, 3);
    EXPECT_EQ(s.Parts[1][1].EndCol, 13);
    // The fourth part lies past the count of 3 but is still loaded, which is what lets the file be
    // written back byte for byte.
    EXPECT_EQ(s.Parts[0][3].Kind, varnix::FRUIT);
    EXPECT_EQ(s.Tokens[1][10239], 4);
    EXPECT_FALSE(s.Modified);
    EXPECT_EQ(F().FileName, path);
    // The counters show the loaded tokens.
    EXPECT_EQ(CaptionOf(F().Sun1Label), "1");
    EXPECT_EQ(CaptionOf(F().Mineral1Label), "1");
    // Player 2's six tokens are 1, 1, 1, 3, 3, 2. The value 1 comes three times and the value 3
    // twice, which gives the 3 and the 2 on these labels.
    EXPECT_EQ(CaptionOf(F().Sun2Label), "3");
    EXPECT_EQ(CaptionOf(F().CO22Label), "2");

    // Saved again, it is the same file, padding and leftovers included.
    const String again = dir.File("again.vnx");
    SaveAs(again);
    // Byte 0 was written as 0 and a save clears Modified, so even that byte has to match.
    EXPECT_EQ(ReadBytes(again), image.Bytes);
}

// ---------------------------------------------------------------------------
// The command paths

enum class Command { New, Open, Save, SaveAs };
// What the command leaves behind. WroteChosen means the file picked in the dialog, WroteExisting
// the file the game already had a name for.
enum class Outcome { Unchanged, NewGame, Loaded, WroteChosen, WroteExisting };

// One way through a File menu command: the state before it, the answers given in its dialogs, and
// what has to come of it.
struct CommandCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits only.
    const char* Name;
    Command Cmd;
    bool Modified;
    bool HasFileName;
    Answer ModifiedAnswer;
    // When false, no answer is queued and a file dialog that comes up counts as cancelled.
    bool ChooseFile;
    bool ExpectQuestion;
    // Counts file dialogs only. The question about a modified game and the options dialog are
    // counted on their own.
    int ExpectFileDialogs;
    Outcome Expect;
};

// GoogleTest finds this by the type of the argument and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.Name; }

class CommandPathTest : public FileMenuTest, public ::testing::WithParamInterface<CommandCase> {};

// The three markers go into LayArea[0][0], one for each game in play. A single number then tells
// whether the game in memory is the current one, the one in the existing file or the one in the
// chosen file.
constexpr std::int32_t CurrentMarker = 5555;
constexpr std::int32_t ExistingMarker = 7777;
constexpr std::int32_t ChosenMarker = 8888;

TEST_P(CommandPathTest, RunsAsTheMenuSays) {
    const CommandCase& c = GetParam();
    const String existing = dir.File("existing.vnx");
    const String chosen = dir.File("chosen.vnx");

    // The existing file and, for Open, the chosen one hold other games.
    S().LayArea[0][0] = ExistingMarker;
    savedgames::WriteBytes(existing, RecordBytes(S()));
    // Only Open needs the chosen file beforehand. For the other commands it must not exist yet, so
    // that its presence afterwards shows whether anything was written.
    if (c.Cmd == Command::Open) {
        S().LayArea[0][0] = ChosenMarker;
        std::vector<std::uint8_t> bytes = RecordBytes(S());
        // Byte 0 is Modified, cleared here as a finished save leaves it.
        bytes[0] = 0;
        savedgames::WriteBytes(chosen, bytes);
    }
    const auto existingBefore = ReadBytes(existing);
    // Set only after both files are written, so that the game in memory differs from each of them.
    S().LayArea[0][0] = CurrentMarker;
    S().Modified = c.Modified;
    F().FileName = c.HasFileName ? existing : String();
    const String fileNameBefore = F().FileName;
    script.ModifiedAnswer = c.ModifiedAnswer;
    script.AdvanceInDialogs = 100;
    // Some cases queue a path although no dialog is expected, such as SaveWithFileName and
    // OpenModifiedNo. A dialog shown by mistake would then be answered, and the wrong file or game
    // would come to light below.
    if (c.ChooseFile) script.FileAnswers.push_back(chosen);
    // The counts are taken before the command, because starting the game may already have shown
    // dialogs and boxes.
    const int optionsBefore = script.OptionsShown;
    const std::size_t boxesBefore = Boxes();

    TMenuItem* item = c.Cmd == Command::New    ? F().New1
                      : c.Cmd == Command::Open ? F().Open1
                      : c.Cmd == Command::Save ? F().Save1
                                               : F().SaveAs1;
    ASSERT_TRUE(headless::UserMenu(item));

    EXPECT_EQ(script.ModifiedShown, c.ExpectQuestion ? 1 : 0);
    EXPECT_EQ(int(script.FileDialogs.size()), c.ExpectFileDialogs);
    // The loop has nothing to check when no dialog came up, which is why the count is compared
    // first.
    for (const auto& seen : script.FileDialogs) {
        bool save = c.Cmd == Command::Save || c.Cmd == Command::SaveAs;
        EXPECT_EQ(seen.Save, save);
        EXPECT_EQ(seen.Title, save ? "Save Game" : "");
    }
    EXPECT_TRUE(script.AlwaysPaused) << "a dialog was shown while the computer could play";
    EXPECT_FALSE(F().ComputerPaused);
    auto boxes = savedgames::MessagesSince(boxesBefore);

    switch (c.Expect) {
    case Outcome::Unchanged:
        EXPECT_EQ(S().LayArea[0][0], CurrentMarker);
        EXPECT_EQ(F().FileName, fileNameBefore);
        EXPECT_EQ(bool(S().Modified), c.Modified);
        EXPECT_EQ(script.OptionsShown, optionsBefore);
        EXPECT_TRUE(boxes.empty());
        // For Open the test itself made the chosen file, so its absence can be checked for the
        // other commands only.
        if (c.Cmd != Command::Open) {
            EXPECT_FALSE(ReadBytes(chosen).has_value());
        }
        break;
    case Outcome::NewGame:
        // New goes through the options dialog once before the new game stands.
        EXPECT_EQ(script.OptionsShown, optionsBefore + 1);
        EXPECT_NE(S().LayArea[0][0], CurrentMarker);
        // Phase 11 is player 1's roll, the step a new game begins with.
        EXPECT_EQ(S().Phase, 11);
        EXPECT_EQ(F().FileName, "");
        EXPECT_FALSE(S().Modified);
        break;
    case Outcome::Loaded:
        EXPECT_EQ(S().LayArea[0][0], ChosenMarker);
        EXPECT_EQ(F().FileName, chosen);
        EXPECT_FALSE(S().Modified);
        // The fade starts again from 1 for the loaded game.
        EXPECT_EQ(F().DimLevel, 1);
        EXPECT_TRUE(boxes.empty());
        break;
    case Outcome::WroteChosen:
    case Outcome::WroteExisting: {
        const String& target = c.Expect == Outcome::WroteChosen ? chosen : existing;
        EXPECT_EQ(F().FileName, target);
        EXPECT_FALSE(S().Modified);
        // The file is compared with the game after the save, so Modified has to be 0 on both
        // sides.
        EXPECT_EQ(savedgames::CompareImageWithState(ImageOf(target), S(), true), "");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, "Saved as: " + target);
        if (c.Expect == Outcome::WroteChosen) {
            EXPECT_EQ(ReadBytes(existing), existingBefore);
        }
        break;
    }
    }
    // Save with a known file name is the one path that may touch the existing file. In every other
    // outcome, cancelled and refused commands included, its bytes stay as they were.
    if (c.Expect != Outcome::WroteExisting) {
        EXPECT_EQ(ReadBytes(existing), existingBefore);
    }
}

// Closing the question by its caption button has to work like No: NewModifiedClosed and
// OpenModifiedClosed expect the same as the two No cases. Where nothing is asked, the answer
// column has no effect.
const CommandCase CommandCases[] = {
    // name, command, Modified, FileName, answer, choose, asks, dialogs, outcome
    {"NewUnmodified", Command::New, false, true, Answer::No, false, false, 0, Outcome::NewGame},
    {"NewModifiedYes", Command::New, true, true, Answer::Yes, false, true, 0, Outcome::NewGame},
    {"NewModifiedNo", Command::New, true, true, Answer::No, false, true, 0, Outcome::Unchanged},
    {"NewModifiedClosed", Command::New, true, true, Answer::Caption, false, true, 0, Outcome::Unchanged},
    {"OpenUnmodified", Command::Open, false, true, Answer::No, true, false, 1, Outcome::Loaded},
    {"OpenModifiedYes", Command::Open, true, false, Answer::Yes, true, true, 1, Outcome::Loaded},
    {"OpenModifiedNo", Command::Open, true, true, Answer::No, true, true, 0, Outcome::Unchanged},
    {"OpenModifiedClosed", Command::Open, true, true, Answer::Caption, true, true, 0, Outcome::Unchanged},
    {"OpenCancelled", Command::Open, false, true, Answer::No, false, false, 1, Outcome::Unchanged},
    {"OpenModifiedYesCancelled", Command::Open, true, true, Answer::Yes, false, true, 1, Outcome::Unchanged},
    {"SaveWithoutFileName", Command::Save, true, false, Answer::No, true, false, 1, Outcome::WroteChosen},
    {"SaveWithoutFileNameCancelled", Command::Save, true, false, Answer::No, false, false, 1,
     Outcome::Unchanged},
    {"SaveWithFileName", Command::Save, true, true, Answer::No, true, false, 0, Outcome::WroteExisting},
    {"SaveAsCancelled", Command::SaveAs, true, true, Answer::No, false, false, 1, Outcome::Unchanged},
    {"SaveAsChosen", Command::SaveAs, true, true, Answer::No, true, false, 1, Outcome::WroteChosen},
};

INSTANTIATE_TEST_SUITE_P(FileMenu, CommandPathTest, ::testing::ValuesIn(CommandCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Once a game has a file name, Save goes straight to that file. The test counts the file dialogs
// before and after the command to see that none was added.
TEST_F(FileMenuTest, SaveAfterOpenWritesBackToTheOpenedFileWithoutAsking) {
    const String path = dir.File("game.vnx");
    SaveAs(path);
    // The save just before cleared Modified, so Open asks nothing and takes the queued path at
    // once.
    Open(path);
    S().RollNumber = 2;
    // Writing to the state directly does not mark the game as modified, so the test does it by
    // hand.
    S().Modified = true;
    const std::size_t dialogs = script.FileDialogs.size();
    ASSERT_TRUE(headless::UserMenu(F().Save1));
    EXPECT_EQ(script.FileDialogs.size(), dialogs);
    EXPECT_EQ(ImageOf(path).Int32(layout::RollNumber), 2);
    EXPECT_EQ(LastMessage(), "Saved as: " + path);
}

// The player may act on the notice as soon as it is read. So the file is looked at from inside the
// message handler, while the box is up, and not only after the command has ended.
TEST_F(FileMenuTest, TheSavedNoticeComesOnceTheFileIsInPlace) {
    const String path = dir.File("game.vnx");
    savedgames::WriteBytes(path, std::vector<std::uint8_t>(10, 0xEE));  // an older file
    S().Modified = true;
    // Stays empty if the notice never comes, and modifiedAtNotice begins as true for the same
    // reason: a handler that did not run cannot pass the checks.
    std::optional<std::vector<std::uint8_t>> atNotice;
    bool modifiedAtNotice = true;
    script.OnMessage = [&](const headless::MessageBoxRecord&) {
        atNotice = ReadBytes(path);
        modifiedAtNotice = S().Modified;
    };
    SaveAs(path);
    ASSERT_TRUE(atNotice.has_value());
    // The older file had 10 bytes, so the full size shows that the new game was already under this
    // name when the box appeared.
    EXPECT_EQ(atNotice->size(), 139336u);
    EXPECT_EQ(*atNotice, ReadBytes(path));
    EXPECT_FALSE(modifiedAtNotice);
    // The game is the only entry: nothing else that the save may have made in the folder is left
    // behind.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"game.vnx"});
}

// ---------------------------------------------------------------------------
// What a load sets and leaves alone

// The moment of the replaced game at which Open comes.
enum class Moment { FirstRollPrompt, BuyWithPartInHand, Rolling, Won };

// One loaded game and the situation it is opened in. Phase goes into the file as it stands, so
// values that are no real phase can be tried too.
struct PhaseCase {
    std::int32_t Phase;
    bool Computer;  // the kind of the player whose phase it is; the other is a person
    Moment At;
};

void PrintTo(const PhaseCase& c, std::ostream* os) {
    *os << "phase " << c.Phase << (c.Computer ? " (computer)" : " (person)");
}

// Pairs the phase in the file with a moment of the replaced game, to catch timers, a roll or a
// part in hand that live on into the loaded game.
class LoadedPhaseTest : public FileMenuTest, public ::testing::WithParamInterface<PhaseCase> {
protected:
    // The replaced game, standing at the moment.
    void Arrange(Moment at) {
        F().SoundOn = false;
        F().WeatherSoundOn = false;
        switch (at) {
        // Nothing to arrange: the harness leaves player 1, a person, at the first roll, and this
        // only makes sure of it.
        case Moment::FirstRollPrompt: ASSERT_TRUE(F().RollButton->Enabled()); break;
        case Moment::BuyWithPartInHand:
            // The phase is set by hand and its step run directly, so the buy phase is reached
            // without rolling first. The click on the leaf then puts a part in hand.
            S().Phase = varnix::Player1Buy;
            F().NextTimerTimer(&F());
            ASSERT_TRUE(headless::UserClick(F().LeafImage));
            ASSERT_TRUE(F().EndButton->Visible());
            ASSERT_EQ(F().PartInHand, varnix::LEAF);
            break;
        case Moment::Rolling:
            ASSERT_TRUE(headless::UserClick(F().RollButton));
            // Waits until the dice animation has shown a few frames, so that Open comes in the
            // middle of a roll and not before its first tick.
            ASSERT_TRUE(headless::AdvanceUntil([&] { return F().DiceFrame >= 3; }, 5000));
            ASSERT_TRUE(F().Rolling);
            break;
        case Moment::Won:
            S().Phase = varnix::Player1Wins;
            // The win is noticed by a timer, not by the assignment, so some time has to pass
            // before the button for a new game shows.
            headless::Advance(200);
            ASSERT_TRUE(F().NewButton->Visible());
            break;
        }
        // Makes Open ask its question, answered with Yes, so each case takes the longer way
        // through the command.
        S().Modified = true;
        script.ModifiedAnswer = Answer::Yes;
    }
    // Looks at six timers, the two for unbuying included, since any of them could make a move in a
    // game that should stand still.
    bool AnyComputerTimerOn() {
        TTimer* timers[] = {F().ComputerRollTimer,    F().ComputerBuyTimer,   F().ComputerLayTimer,
                            F().ComputerEndTurnTimer, F().ComputerUnbuyTimer, F().ComputerUnbuy2Timer};
        for (TTimer* t : timers)
            if (t->Enabled()) return true;
        return false;
    }
    // A person's presses, or the computer's timers, until the phase comes.
    bool PlayUntil(std::int32_t phase) {
        // Gives false if the phase has not come within 60000 ms. For a computer player the buttons
        // stay off, so nothing is pressed and its own timers bring the game forward.
        return headless::AdvanceUntil(
            [&] {
                if (F().RollButton->Enabled()) headless::UserClick(F().RollButton);
                // Visibility is looked at as well, because the End button may be enabled while it
                // is hidden.
                if (F().EndButton->Visible() && F().EndButton->Enabled()) headless::UserClick(F().EndButton);
                return S().Phase == phase;
            },
            60000, 50);
    }
};

// Opened at any moment of the replaced game, the loaded game goes on from
// its own phase: the step of that phase runs at once, as when the options
// dialog closes, and nothing of the replaced game plays on.
TEST_P(LoadedPhaseTest, GoesOnFromItsPhase) {
    const PhaseCase& c = GetParam();
    // The player the phase belongs to. 41 is player 1's win, so it is named apart from the rule
    // that numbers below 20 are player 1's. By the same line -5 counts for player 1, and 42 and 99
    // for player 2.
    const int p = c.Phase == 41 || c.Phase < 20 ? 1 : 2;
    const bool won = c.Phase == 41 || c.Phase == 42;
    const bool stepless = won || c.Phase == -5 || c.Phase == 99;
    Image image;
    // Taken before Arrange, so the file holds the game as it was started and nothing of the
    // replaced game's moment.
    image.Bytes = RecordBytes(S());
    image.PutByte(layout::Modified, 0);
    image.PutInt32(layout::Phase, c.Phase);
    image.PutInt32(layout::RollNumber, 1);
    // The two offsets are always the two different players: for p = 1 they are 0 and 1, for p = 2
    // they are 1 and 0.
    image.PutByte(layout::IsComputer + p - 1, c.Computer ? 1 : 0);
    image.PutByte(layout::IsComputer + 2 - p, 0);
    const String path = dir.File("phase.vnx");
    savedgames::WriteBytes(path, image.Bytes);
    Arrange(c.At);
    // An ASSERT inside Arrange leaves only Arrange. Without this line the test would go on from a
    // moment that was never reached.
    if (HasFatalFailure()) return;
    // A value the fade does not pass on its way (it goes 1, 5 and on up), so finding 1 afterwards
    // shows that the load set it.
    F().DimLevel = 77;
    F().DiceFace = 3;  // Wind: one CO2 for the open end of the STEM

    Open(path);

    EXPECT_EQ(F().FileName, path);
    EXPECT_FALSE(S().Modified);
    EXPECT_EQ(F().DimLevel, 1);
    EXPECT_FALSE(F().Rolling);
    EXPECT_FALSE(F().DiceAnimTimer->Enabled());
    EXPECT_EQ(F().PartInHand, 0);
    EXPECT_FALSE(F().FirstCellSelected);
    // Not the same as p. Phase 41 is player 1's win, but like the other numbers from 20 up it
    // marks player 2's panel.
    const int marked = c.Phase < 20 ? 1 : 2;
    EXPECT_EQ(F().Player1Panel->BorderStyle(), marked == 1 ? bsSingle : bsNone);
    EXPECT_EQ(F().Player2Panel->BorderStyle(), marked == 2 ? bsSingle : bsNone);
    const String prefix = "    Player " + std::to_string(p) + ": ";

    if (stepless) {
        // A won game, or a phase no step handles: every control off.
        EXPECT_FALSE(F().RollButton->Enabled());
        EXPECT_FALSE(F().EndButton->Visible());
        EXPECT_FALSE(F().BuyingAllowed);
        EXPECT_FALSE(F().NextTimer->Enabled());
        EXPECT_FALSE(AnyComputerTimerOn());
        headless::Advance(2000);
        // The clicks are tried as well as the flags: a control that is off or hidden has to refuse
        // the user, and the phase must be the same two seconds later.
        EXPECT_FALSE(headless::UserClick(F().RollButton));
        EXPECT_FALSE(headless::UserClick(F().EndButton));
        headless::Advance(2000);
        EXPECT_EQ(S().Phase, c.Phase);
        EXPECT_FALSE(AnyComputerTimerOn());
        EXPECT_EQ(F().NewButton->Visible(), won);
        if (won) {
            EXPECT_EQ(CaptionOf(F().Info1Label), c.Phase == 41 ? "Player 1 Wins!!" : "Player 2 Wins!!");
            EXPECT_EQ(F().DimLevel, 129);  // faded again from full colour
        }
        return;
    }

    const bool weather = c.Phase == 12 || c.Phase == 22;
    const bool buy = c.Phase == 14 || c.Phase == 24;
    if (weather) {
        // The weather is paid at once, by the face on show, and the next
        // roll step follows at the next tick.
        EXPECT_EQ(S().Phase, c.Phase - 1);
        // The file said roll 1, and paying the weather counts up to the next roll.
        EXPECT_EQ(S().RollNumber, 2);
        // The face set above pays one token, so 11 stands for the ten in the file and the one just
        // paid.
        EXPECT_EQ(S().TokenCount[p - 1], 11);
        EXPECT_TRUE(F().NextTimer->Enabled());
        // Long enough for NextTimer to tick, which runs the roll step. From here on a weather case
        // can be checked like a roll case.
        headless::Advance(250);
    }
    EXPECT_FALSE(F().NextTimer->Enabled());
    EXPECT_FALSE(F().NewButton->Visible());
    if (buy) {
        EXPECT_EQ(S().Phase, c.Phase);
        EXPECT_TRUE(F().BuyingAllowed);
        EXPECT_EQ(CaptionOf(F().InstructionPanel), prefix + F().BuyPrompt);
        EXPECT_TRUE(savedgames::ShowsPicture(F().LeafImage, F().PartGlowBitmaps[0].get()));
        // A person ends the buy phase with the button, while the computer has its timer for it.
        // One of the two has to be there, and never both, or the turn would either hang or be
        // played twice.
        EXPECT_EQ(F().EndButton->Visible(), !c.Computer);
        EXPECT_EQ(F().EndButton->Enabled(), !c.Computer);
        EXPECT_EQ(F().ComputerBuyTimer->Enabled(), c.Computer);
        EXPECT_FALSE(F().RollButton->Enabled());
    } else {
        EXPECT_EQ(S().Phase, weather ? c.Phase - 1 : c.Phase);
        EXPECT_FALSE(F().BuyingAllowed);
        EXPECT_EQ(CaptionOf(F().InstructionPanel), prefix + F().RollPrompt);
        EXPECT_EQ(F().RollButton->Enabled(), !c.Computer);
        EXPECT_EQ(F().ComputerRollTimer->Enabled(), c.Computer);
        EXPECT_FALSE(F().EndButton->Visible());
        EXPECT_FALSE(F().ComputerBuyTimer->Enabled());
    }

    // The loaded player's turn is played to its end and handed over.
    const std::int32_t next = p == 1 ? varnix::Player2Roll : varnix::Player1Roll;
    EXPECT_TRUE(PlayUntil(next)) << "phase " << S().Phase;
}

// The eight phases from 11 to 42 each come once with a person and once with the computer, and the
// moments are spread over them. The last two are numbers that no step handles, which the loaded
// game has to bear without moving.
INSTANTIATE_TEST_SUITE_P(
    FileMenu, LoadedPhaseTest,
    ::testing::Values(PhaseCase{11, false, Moment::FirstRollPrompt}, PhaseCase{11, true, Moment::BuyWithPartInHand},
                      PhaseCase{12, false, Moment::Rolling}, PhaseCase{12, true, Moment::FirstRollPrompt},
                      PhaseCase{14, false, Moment::Rolling}, PhaseCase{14, true, Moment::FirstRollPrompt},
                      PhaseCase{21, false, Moment::BuyWithPartInHand}, PhaseCase{21, true, Moment::Rolling},
                      PhaseCase{22, false, Moment::Won}, PhaseCase{22, true, Moment::BuyWithPartInHand},
                      PhaseCase{24, false, Moment::BuyWithPartInHand}, PhaseCase{24, true, Moment::Rolling},
                      PhaseCase{41, false, Moment::BuyWithPartInHand}, PhaseCase{41, true, Moment::Rolling},
                      PhaseCase{42, false, Moment::FirstRollPrompt}, PhaseCase{42, true, Moment::Won},
                      PhaseCase{-5, false, Moment::Rolling}, PhaseCase{99, true, Moment::BuyWithPartInHand}),
    [](const auto& info) {
        std::int32_t p = info.param.Phase;
        // A minus sign is not allowed in a test name, so -5 becomes PhaseMinus5Person, while 14
        // with the computer becomes Phase14Computer.
        return (p < 0 ? "PhaseMinus" + std::to_string(-p) : "Phase" + std::to_string(p)) +
               (info.param.Computer ? "Computer" : "Person");
    });

TEST_F(FileMenuTest, OpenCancelledAfterAWinRestartsTheFade) {
    S().Phase = 41;
    // At the rate seen below, 4 in 80 ms, the fade from 1 to 129 takes 32 steps or 2560 ms. These
    // 3200 ms are enough for it to finish.
    headless::Advance(80 * 40);
    ASSERT_EQ(F().DimLevel, 129);
    // A game that is not modified is not asked about, so the single dialog that Open shows is the
    // file dialog that gets cancelled.
    ASSERT_FALSE(S().Modified);

    ASSERT_TRUE(headless::UserMenu(F().Open1));  // no answer: cancelled
    ASSERT_EQ(script.FileDialogs.size(), 1u);
    EXPECT_EQ(F().DimLevel, 1);
    // Phase 41 marks player 2, whoever won.
    EXPECT_EQ(F().Player2Panel->BorderStyle(), bsSingle);
    // Right after the cancel the label names the player whose panel is marked. The text of the win
    // comes back only with the next tick, as the checks after the Advance show.
    EXPECT_EQ(CaptionOf(F().Info1Label), "Player 2 (Computer)");
    headless::Advance(80);
    EXPECT_EQ(F().DimLevel, 5);
    EXPECT_EQ(CaptionOf(F().Info1Label), "Player 1 Wins!!");
}

// The part in hand and its selected cell belong to the game they were
// bought in: a cancelled Open keeps them, a loaded game drops them.
TEST_F(FileMenuTest, APartInHandAndTheSelectionGoWithTheReplacedGame) {
    const String path = dir.File("game.vnx");
    SaveAs(path);
    // The fields are set directly, with no part bought, so the two Opens are the only things that
    // can change them.
    F().PartInHand = varnix::ROOT;
    F().FirstCellSelected = true;
    F().FirstCol = 7;
    F().FirstRow = 27;
    F().BuyingAllowed = true;
    F().SoundOn = false;

    ASSERT_TRUE(headless::UserMenu(F().Open1));  // no answer: cancelled
    EXPECT_EQ(F().PartInHand, varnix::ROOT);
    EXPECT_TRUE(F().FirstCellSelected);
    EXPECT_TRUE(F().BuyingAllowed);

    Open(path);

    EXPECT_EQ(F().FileName, path);
    EXPECT_EQ(F().PartInHand, 0);
    EXPECT_FALSE(F().FirstCellSelected);
    EXPECT_EQ(F().FirstCol, 0);
    EXPECT_EQ(F().FirstRow, 0);
    EXPECT_FALSE(F().BuyingAllowed);
    // Sound is a setting of the program and not part of the game, so a load leaves it as the
    // player had it.
    EXPECT_FALSE(F().SoundOn);
}

// ---------------------------------------------------------------------------
// A save that fails says so, keeps Modified and leaves the old file

class FailedSaveTest : public FileMenuTest {
protected:
    // Faults set by a test would otherwise stay in force and hit the file work of the next one.
    void TearDown() override { filefaults::Clear(); }

    // Saves to the name; the message it shows.
    String SaveTo(const String& path) {
        // Modified and the file name are set here, so Save runs without a dialog and the checks
        // below can tell that a failed save changed neither. They use EXPECT because ASSERT cannot
        // be used in a function that returns a value.
        S().Modified = true;
        F().FileName = path;
        std::size_t before = Boxes();
        EXPECT_TRUE(headless::UserMenu(F().Save1));
        auto boxes = savedgames::MessagesSince(before);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(S().Modified);
        EXPECT_EQ(F().FileName, path);
        EXPECT_FALSE(F().ComputerPaused);
        // The count was only an EXPECT, so the list can still be empty here, and reading its first
        // box would be undefined.
        if (boxes.empty()) return "";
        EXPECT_EQ(boxes[0].Caption, "Varnix!!");
        return boxes[0].Text;
    }

    // Saves to the name under a file size limit, which stands in for a
    // full disk: writes past 64 KiB fail.
    String SaveUnderFileSizeLimit(const String& path) {
        struct rlimit saved {};
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error instead, which is what the save has to deal with.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
        // without special rights. A game of 139,336 bytes passes 65,536 a little before its
        // middle.
        small.rlim_cur = 65536;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The limit holds for the whole process, so nothing but the save runs under it.
        String text = SaveTo(path);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        // The signal goes back after the limit, so its default action is not in force while writes
        // can still run into the limit.
        std::signal(SIGXFSZ, previous);
        return text;
    }

    static constexpr const char* TooLarge = "the file would be larger than this system allows.";
};

TEST_F(FailedSaveTest, IntoAFolderNobodyCanWrite) {
    // Not even root can make files in /proc.
    const String path = "/proc/varnix-saved-game.vnx";
    String text = SaveTo(path);
    // rfind with position 0 asks whether the text begins this way. The reason after the colon is
    // left open, as it is the system that decides which error it gives.
    EXPECT_EQ(text.rfind("The game was not saved to " + path + ": ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '.');
    EXPECT_FALSE(ReadBytes(path).has_value());
}

// A link that another user put in a shared folder (sticky, writable by
// all, as /tmp) is not followed, whatever the system's own setting: the
// file it points at, the player's own, stays as it was.
TEST_F(FailedSaveTest, ThroughAnotherUsersLinkInASharedFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a link another owner (lchown)";
    const String mine = dir.File("mine.vnx");
    savedgames::WriteBytes(mine, {1, 2, 3});
    const String shared = dir.File("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    // The mode given to mkdir is cut down by the umask, so the sticky and write bits are set again
    // here.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const String link = shared + "/game.vnx";
    ASSERT_EQ(::symlink(mine.c_str(), link.c_str()), 0);
    // lchown changes the link itself. Plain chown would follow it and give mine.vnx the other
    // owner instead.
    ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);

    EXPECT_EQ(SaveTo(link), "The game was not saved to " + link +
                                ": it is a link that another user made in a shared folder, and it is not followed.");
    EXPECT_EQ(ReadBytes(mine), std::vector<std::uint8_t>({1, 2, 3}));
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    // The refusal must also leave the link alone: a save that replaced it with a file of its own
    // would keep mine.vnx whole but fail here.
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST_F(FailedSaveTest, OntoAFullDevice) {
    // Each write to this device fails as on a full disk, while opening it works. The error
    // therefore comes in the middle of the save and not at its start.
    EXPECT_EQ(SaveTo("/dev/full"), "The game was not saved to /dev/full: the disk is full.");
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    // It has to be a character device still. Putting a new file under this name, as can be done
    // with a regular file, would have replaced the device.
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    // Through a link, the link stays as it was.
    const String link = dir.File("link.vnx");
    ASSERT_EQ(::symlink("/dev/full", link.c_str()), 0);
    EXPECT_EQ(SaveTo(link), "The game was not saved to " + link + ": the disk is full.");
    char target[64] = {};
    // readlink does not end the text with a zero. The buffer starts out as zeros and its last byte
    // is held back, so the comparison below always finds an end.
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/dev/full");
}

TEST_F(FailedSaveTest, WhenTheDiskFillsTheOldFileStaysWhole) {
    const String path = dir.File("game.vnx");
    SaveAs(path);
    const auto old = ReadBytes(path);
    // Makes the game differ from the one in the file, so a file that was overwritten after all
    // cannot look like the old one.
    S().RollNumber = 3;

    String text = SaveUnderFileSizeLimit(path);

    EXPECT_EQ(text, "The game was not saved to " + path + ": " + TooLarge);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"game.vnx"}) << "a partial file was left";
}

TEST_F(FailedSaveTest, WhenTheDiskFillsInPlaceTheOldGameIsPutBack) {
    // A second link makes the save write in place. The old file is a whole
    // game, shorter than one (the write lengthens it before it fails) or
    // longer (only its first bytes are kept to put back).
    for (std::size_t oldSize : {layout::FileSize, std::size_t(1000), std::size_t(200000)}) {
        SCOPED_TRACE(oldSize);
        const String path = dir.File("game.vnx");
        const String other = dir.File("other.vnx");
        std::vector<std::uint8_t> old(oldSize);
        // 253 does not divide the usual block sizes, so bytes put back at a wrong place show up.
        // Byte 0 is 0, but byte 65536 is 65536 - 259 * 253 = 9, where a pattern of 256 would have
        // 0 again.
        for (std::size_t i = 0; i < oldSize; ++i) old[i] = std::uint8_t(i % 253);
        savedgames::WriteBytes(path, old);
        // link fails if the second name is already there, which is why each round removes both
        // names at its end.
        ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        String text = SaveUnderFileSizeLimit(path);

        EXPECT_EQ(text, "The game was not saved to " + path + ": " + TooLarge);
        EXPECT_EQ(ReadBytes(path), old);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // The same inode means the file was written in place and restored, not swapped for another
        // with equal bytes.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"game.vnx", "other.vnx"}));
        ::unlink(other.c_str());
        ::unlink(path.c_str());
    }
}

TEST_F(FileMenuTest, SavingOverAFileWithTwoLinksShowsTheGameUnderBoth) {
    const String path = dir.File("game.vnx");
    const String other = dir.File("other.vnx");
    // The old file is longer than a game, so writing over its start is not enough: the rest has to
    // be cut off, or the result would not be a valid saved game.
    savedgames::WriteBytes(path, std::vector<std::uint8_t>(200000, 0xEE));  // longer than a game
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    S().RollNumber = 2;
    SaveAs(path);
    EXPECT_EQ(LastMessage(), "Saved as: " + path);
    EXPECT_EQ(savedgames::CompareImageWithState(ImageOf(path), S(), false), "");
    // If the save had put a new file under the first name, the second name would still show the
    // old 0xEE bytes.
    EXPECT_EQ(ReadBytes(other), ReadBytes(path));
}

TEST_F(FileMenuTest, SavingThroughALinkWritesTheFileItNamesAndKeepsTheLink) {
    // The file the link names exists, or does not exist yet: it is made
    // where the link points.
    for (bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "the file exists" : "the file does not exist yet");
        const String real = dir.File(exists ? "real.vnx" : "new.vnx");
        const String link = dir.File(exists ? "link.vnx" : "new-link.vnx");
        if (exists) {
            savedgames::WriteBytes(real, {1, 2, 3});
            // Permissions unlike those a new file usually gets, so that the check at the end of
            // the round can tell whether the save kept them.
            ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
        }
        // The target is a bare name, which the system resolves from the folder of the link.
        // Resolving it from the working directory would put the new file somewhere else.
        ASSERT_EQ(::symlink(exists ? "real.vnx" : "new.vnx", link.c_str()), 0);
        F().FileName = link;
        ASSERT_TRUE(headless::UserMenu(F().Save1));
        struct stat info {};
        ASSERT_EQ(::lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
        EXPECT_EQ(ReadBytes(real), RecordBytes(S()));
        ASSERT_EQ(::stat(real.c_str(), &info), 0);
        // The mode is compared for the file that existed only. That of a new file depends on the
        // umask the tests run under.
        if (exists) {
            EXPECT_EQ(info.st_mode & 0777, 0640u);
        }
        // The notice gives the name the player chose, the link, and not the file behind it.
        EXPECT_EQ(LastMessage(), "Saved as: " + link);
    }
}

// ---------------------------------------------------------------------------
// The texts of a refused Open or a failed Save; either leaves the game,
// its file name, Modified and the files as they were

struct FailureCase {
    const char* Name;
    Command Cmd;  // Open or Save
    // Makes what the command meets in the folder; the path it is given.
    std::function<String(const savedgames::TempDir& dir, std::vector<std::uint8_t> good)> Make;
    const char* Text;  // "{}" stands for the path
};

void Write(const String& path, const std::vector<std::uint8_t>& bytes) { savedgames::WriteBytes(path, bytes); }
std::vector<std::uint8_t> WithInt32(std::vector<std::uint8_t> bytes, std::size_t offset, std::int32_t value) {
    Image image;
    image.Bytes = std::move(bytes);
    image.PutInt32(offset, value);
    return image.Bytes;
}
// A file of the bytes, named "bad.vnx".
auto BadFile(std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)> change) {
    // The change is captured by value, because the table of cases keeps this function long after
    // BadFile has returned.
    return [change](const savedgames::TempDir& dir, std::vector<std::uint8_t> good) {
        const String path = dir.File("bad.vnx");
        Write(path, change(std::move(good)));
        return path;
    };
}
auto Resized(std::size_t size) {
    return BadFile([size](std::vector<std::uint8_t> g) {
        // Growing adds zero bytes at the end. One byte more than a game is thus a good game with a
        // single byte after it, refused for its length alone.
        g.resize(size);
        return g;
    });
}
// Everything but the one count stays as in a good game, so the refusal can only come from that
// count.
auto WithCount(std::size_t offset, std::int32_t value) {
    return BadFile([=](std::vector<std::uint8_t> g) { return WithInt32(std::move(g), offset, value); });
}
// A path in the folder; a regular file "a-file" is there to stand in the way.
auto PathIn(const char* name) {
    return [name](const savedgames::TempDir& dir, std::vector<std::uint8_t>) {
        // The file is made in every case, also where the path does not go through it. For
        // "a-file/game.vnx" it stands where a folder is needed.
        Write(dir.File("a-file"), {1, 2, 3});
        return dir.File(name);
    };
}
auto AFolder(const char* name) {
    return [name](const savedgames::TempDir& dir, std::vector<std::uint8_t>) {
        ::mkdir(dir.File(name).c_str(), 0755);
        return dir.File(name);
    };
}

// "game.vnx", a game with a second link (so that it is written in place),
// readied for the fault.
auto InPlace(std::function<void(const savedgames::TempDir& dir, const String& path)> fault) {
    return [fault](const savedgames::TempDir& dir, std::vector<std::uint8_t> good) {
        const String path = dir.File("game.vnx");
        Write(path, good);
        ::link(path.c_str(), dir.File("other.vnx").c_str());
        // Comes last, so that the fault meets the save and not the writes that prepare the files.
        fault(dir, path);
        return path;
    };
}
// Just after the file was looked at, someone who may write the folder puts
// a link to a file with the same bytes in its place.
void SwapForALink(const savedgames::TempDir& dir, const String& path) {
    const String copy = dir.File("copy.vnx");
    // The bytes are the same on purpose: only the identity of the file tells that it changed. It
    // also lets the test read the same contents through the link afterwards.
    Write(copy, *ReadBytes(path));
    // Runs its function during the save, between two of its steps. The link is made under another
    // name and then renamed over the game in one step, so the path is never missing, and the
    // folder lists the same names before and after.
    filefaults::BeforeAccessCheck(path, [&dir, path, copy] {
        ::symlink(copy.c_str(), dir.File("swap").c_str());
        ::rename(dir.File("swap").c_str(), path.c_str());
    });
}
auto ALinkTo(const char* where) {
    // The target need not exist: the link can be made all the same, and the save is what finds out
    // that its folder is missing.
    return [where](const savedgames::TempDir& dir, std::vector<std::uint8_t>) {
        ::symlink(where, dir.File("link.vnx").c_str());
        return dir.File("link.vnx");
    };
}

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }

// Takes SaveTo, and the clearing of file faults after each test, from FailedSaveTest.
class FailureMessageTest : public FailedSaveTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureMessageTest, TellsWhatHappenedAndKeepsTheGame) {
    const FailureCase& c = GetParam();
    PlayComputers(3000);
    std::vector<std::uint8_t> good = RecordBytes(S());
    good[0] = 0;
    const String path = c.Make(dir, good);
    String expected = c.Text;
    // Puts the path in place of the two characters "{}". Each text in the table has to contain
    // them, since replace throws when find comes back with nothing.
    expected.replace(expected.find("{}"), 2, path);
    // Taken after Make, so the list holds what the case itself put there, and any helper file a
    // failed command leaves behind is an extra entry.
    const std::vector<std::string> entries = dir.Entries();
    const auto fileBefore = ReadBytes(path);

    if (c.Cmd == Command::Save) {
        // Set before the copy is taken, because SaveTo sets it too and byte 0 would otherwise
        // differ.
        S().Modified = true;
        const std::vector<std::uint8_t> before = RecordBytes(S());
        EXPECT_EQ(SaveTo(path), expected);
        EXPECT_TRUE(RecordBytes(S()) == before) << "the game changed";
    } else {
        // Only a name: this file is never made. It stands for the file of the current game, which
        // a refused Open must not forget.
        const String current = dir.File("current.vnx");
        S().Modified = true;
        F().FileName = current;
        // Neither the start nor the end of the fade, so the 1 checked below must have been set by
        // the command.
        F().DimLevel = 50;
        script.ModifiedAnswer = Answer::Yes;
        const std::vector<std::uint8_t> before = RecordBytes(S());
        const std::size_t boxes = Boxes();

        Open(path);

        auto shown = savedgames::MessagesSince(boxes);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Text, expected);
        EXPECT_EQ(shown[0].Caption, "Varnix!!");
        EXPECT_TRUE(RecordBytes(S()) == before) << "the game changed";
        EXPECT_EQ(F().FileName, current);
        EXPECT_TRUE(S().Modified);
        // Then as after a cancelled dialog.
        EXPECT_EQ(F().DimLevel, 1);
        EXPECT_FALSE(F().ComputerPaused);
    }
    EXPECT_EQ(dir.Entries(), entries);
    EXPECT_EQ(ReadBytes(path), fileBefore);
}

// The counts lie just outside their ranges (-1, 1,025, 10,241) or far outside. The largest ones
// that are still allowed are opened in CountsAtTheEndsOfTheirRangesAreAccepted. The lowest int is
// written as -2147483647 - 1, because 2147483648 does not fit an int.
const FailureCase FailureCases[] = {
    {"Empty", Command::Open, Resized(0), "{} is not a Varnix saved game: it is empty."},
    {"OneByte", Command::Open, Resized(1),
     "{} is not a Varnix saved game: it is 1 byte long, and a saved game is 139,336 bytes."},
    {"ThirtyTwoBytes", Command::Open, Resized(32),
     "{} is not a Varnix saved game: it is 32 bytes long, and a saved game is 139,336 bytes."},
    {"OneByteShort", Command::Open, Resized(layout::FileSize - 1),
     "{} is not a Varnix saved game: it is 139,335 bytes long, and a saved game is 139,336 bytes."},
    {"OneByteLonger", Command::Open, Resized(layout::FileSize + 1),
     "{} is not a Varnix saved game: it is more than 139,336 bytes long, and a saved game is 139,336 bytes."},
    {"TwoGamesLong", Command::Open,
     BadFile([](std::vector<std::uint8_t> g) {
         // The copy is needed: a vector must not insert a range of its own elements into itself,
         // as growing would invalidate the iterators.
         auto twice = g;
         twice.insert(twice.end(), g.begin(), g.end());
         return twice;
     }),
     "{} is not a Varnix saved game: it is more than 139,336 bytes long, and a saved game is 139,336 bytes."},
    {"PartCountBelowZero", Command::Open, WithCount(layout::PartCount, -1),
     "{} is damaged and was not opened: player 1's part count is -1, less than 0."},
    {"PartCountAboveTheList", Command::Open, WithCount(layout::PartCount + 4, 1025),
     "{} is damaged and was not opened: player 2's part count is 1,025, more than 1,024."},
    {"PartCountFarAboveTheList", Command::Open, WithCount(layout::PartCount, 774319836),
     "{} is damaged and was not opened: player 1's part count is 774,319,836, more than 1,024."},
    {"TokenCountBelowZero", Command::Open, WithCount(layout::TokenCount + 4, -2147483647 - 1),
     "{} is damaged and was not opened: player 2's token count is -2,147,483,648, less than 0."},
    {"TokenCountAboveTheList", Command::Open, WithCount(layout::TokenCount, 10241),
     "{} is damaged and was not opened: player 1's token count is 10,241, more than 10,240."},
    {"OpenMissing", Command::Open, PathIn("missing.vnx"),
     "The game was not opened from {}: the file does not exist."},
    {"OpenAFolder", Command::Open, AFolder("folder.vnx"),
     "The game was not opened from {}: it is a folder, not a file."},
    {"OpenBelowAFile", Command::Open, PathIn("a-file/game.vnx"),
     "The game was not opened from {}: a part of its path is not a folder."},
    {"SaveIntoAMissingFolder", Command::Save, PathIn("no-such-folder/game.vnx"),
     "The game was not saved to {}: the folder does not exist."},
    {"SaveOverAFolder", Command::Save, AFolder("folder.vnx"),
     "The game was not saved to {}: it is a folder, not a file."},
    {"SaveBelowAFile", Command::Save, PathIn("a-file/game.vnx"),
     "The game was not saved to {}: a part of its path is not a folder."},
    {"SaveThroughALinkIntoAMissingFolder", Command::Save, ALinkTo("no-such-folder/game.vnx"),
     "The game was not saved to {}: it links to a file that does not exist yet, and the folder does not exist."},
    {"SaveOverAFileSwappedForALink", Command::Save, InPlace(SwapForALink),
     "The game was not saved to {}: the file changed while it was being saved."},
    {"SaveWhereThePutBackFailsToo", Command::Save,
     InPlace([](const savedgames::TempDir&, const String&) { filefaults::FailFsync(1, -1, EIO); }),
     "The game was not saved to {}: the disk could not be written, and the old game could not be put back "
     "(the disk could not be written), so the file may be damaged."},
};

INSTANTIATE_TEST_SUITE_P(FileMenu, FailureMessageTest, ::testing::ValuesIn(FailureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// Whatever stops a File command on its way ends in its own message box,
// and the computer player is let go

TEST_F(FileMenuTest, ACommandThatStopsSaysWhyAndLetsTheComputerGo) {
    auto throwingDialog = [](auto exception) {
        // The return type is spelled out because the body only throws, and the compiler would
        // otherwise take it for void. The exception is caught by value and keeps its exact type,
        // so bad_alloc and runtime_error can be told apart.
        headless::SetFileDialogHandler([exception](TOpenDialog&) -> std::optional<String> { throw exception; });
    };
    struct Case {
        const char* Name;
        TMenuItem* Item;
        // Run just before its command and not while the table is built, since the cases set the
        // same handlers and the last one would win.
        std::function<void()> Arrange;
        const char* Text;
    } cases[] = {
        {"New", F().New1,
         [&] {
             // With a modified game, New has to show a dialog first, and that is where the handler
             // throws.
             S().Modified = true;
             headless::SetModalHandler([](TForm&) { throw std::bad_alloc(); });
         },
         "Starting a new game did not finish: there is not enough memory."},
        {"Open", F().Open1, [&] { throwingDialog(std::runtime_error("the dialog broke")); },
         "Opening a game did not finish: the dialog broke."},
        {"SaveAs", F().SaveAs1, [&] { throwingDialog(std::bad_alloc()); },
         "Saving the game did not finish: there is not enough memory."},
        {"Save", F().Save1,
         [&] {
             F().FileName = dir.File("game.vnx");
             // The notice "Saved as: " is where it stops, once the file
             // is written: the game is saved.
             script.OnMessage = [this](const headless::MessageBoxRecord&) {
                 // Cleared before the throw, so the box that reports the trouble does not run into
                 // this handler again.
                 script.OnMessage = nullptr;
                 throw std::bad_alloc();
             };
         },
         "The game was saved, but the notice could not be shown: there is not enough memory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        S().Modified = false;
        c.Arrange();
        const std::size_t boxes = Boxes();
        EXPECT_TRUE(headless::UserMenu(c.Item));
        const auto shown = savedgames::MessagesSince(boxes);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().Text, c.Text);
        // For Save the notice itself is the first box and the message about it the second. The
        // other commands stop before they have anything else to say.
        EXPECT_EQ(shown.size(), std::string(c.Name) == "Save" ? 2u : 1u);
        EXPECT_FALSE(F().ComputerPaused);
        EXPECT_EQ(S().Modified, std::string(c.Name) == "New") << "only a saved game counts as saved";
        // Puts back the script's own handlers, which the Arrange of this case may have replaced.
        script.Install();
    }
}

// When memory stays short after a dialog ran out of it, not even the box
// can be built: the command still ends, and the computer is let go.
TEST_F(FileMenuTest, ACommandShortOfMemoryStillLetsTheComputerGo) {
    auto runOutOfMemory = [] {
        // Set before the throw, so it is the handling of the exception that runs short of memory.
        memoryfaults::FailAllocations(3);
        throw std::bad_alloc();
    };
    auto failingFileDialog = [&] {
        headless::SetFileDialogHandler([=](TOpenDialog&) -> std::optional<String> {
            runOutOfMemory();
            return std::nullopt;
        });
    };
    bool pausedDuringTheNotice = false;
    auto failingNotice = [&] {
        script.OnMessage = [&, this](const headless::MessageBoxRecord&) {
            // Noted from inside the notice, since by the time the command returns the computer has
            // been let go again.
            pausedDuringTheNotice = F().ComputerPaused;
            // Copied first: clearing OnMessage destroys this function object and the captures in
            // it, and the local copy is all that can be used after that.
            auto fail = runOutOfMemory;
            script.OnMessage = nullptr;  // this handler is gone from here on
            fail();
        };
    };
    struct Case {
        const char* Name;
        TMenuItem* Item;
        std::function<void()> Arrange;
    } cases[] = {
        {"New", F().New1,
         [&] {
             S().Modified = true;
             headless::SetModalHandler([=](TForm&) { runOutOfMemory(); });
         }},
        {"Open", F().Open1, failingFileDialog},
        {"SaveAs", F().SaveAs1, failingFileDialog},
        {"Save", F().Save1,
         [&] {
             F().FileName = dir.File("game.vnx");
             failingNotice();
         }},
        // The Save that Save As runs keeps the computer idle until Save As
        // ends.
        {"SaveInsideSaveAs", F().SaveAs1,
         [&] {
             F().FileName = "";
             script.FileAnswers.push_back(dir.File("other.vnx"));
             failingNotice();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        pausedDuringTheNotice = false;
        S().Modified = false;
        c.Arrange();
        EXPECT_TRUE(headless::UserMenu(c.Item));
        // Has to come before the checks, which may need memory themselves.
        memoryfaults::Clear();
        EXPECT_FALSE(F().ComputerPaused);
        // Holds for Save and SaveInsideSaveAs, the two cases that get as far as the notice. New,
        // Open and SaveAs stop in a dialog before it.
        if (std::string(c.Name).rfind("Save", 0) == 0 && std::string(c.Name) != "SaveAs") {
            EXPECT_TRUE(pausedDuringTheNotice);
        }
        script.Install();
    }
}

TEST_F(FileMenuTest, CountsAtTheEndsOfTheirRangesAreAccepted) {
    // The lowest and the highest counts allowed, both for each player. One more, 1025 parts or
    // 10241 tokens, is refused in the table of failures above.
    for (auto [parts, tokens] : {std::pair{0, 0}, std::pair{1024, 10240}}) {
        Image image;
        image.Bytes = RecordBytes(S());
        image.PutByte(0, 0);
        for (int p = 0; p < 2; ++p) {
            image.PutInt32(layout::PartCount + 4 * p, parts);
            image.PutInt32(layout::TokenCount + 4 * p, tokens);
        }
        const String path = dir.File("edge-" + std::to_string(parts) + ".vnx");
        savedgames::WriteBytes(path, image.Bytes);
        std::size_t boxes = Boxes();
        Open(path);
        // A refused file would have shown a box, so an unchanged count means it was accepted
        // without a word.
        EXPECT_EQ(Boxes(), boxes) << parts;
        EXPECT_EQ(S().PartCount[1], parts);
        EXPECT_EQ(S().TokenCount[0], tokens);
        EXPECT_EQ(F().FileName, path);
        // Lets the loaded game run for a second, so that the steps and counters work with empty
        // lists and with full ones.
        headless::Advance(1000);
    }
}

}  // namespace
