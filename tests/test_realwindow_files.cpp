// The file dialogs in the real window (a virtual display in the build:
// xvfb-run): a saved game saved through the save dialog, a new game
// started, the saved one opened through the open dialog, and the board on
// the screen is the one that was saved; a game saved in a buy phase goes
// on from there when opened; and the folder the dialogs open in, with
// nothing kept after them. Skipped where there is no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "app/Program.h"
#include "app/VarnixU.h"
#include "dialogs/ModifiedU.h"
#include "support/Harness.h"
#include "support/SavedGames.h"
#include "support/StartupSupport.h"
#include "toolkit/RealTest.h"

namespace {

// The board as the screen shows it, with the big-message labels left out
// (they come and go with the time).
struct BoardShot {
    std::vector<TColor> Pixels;
    int Width = 0;
};

bool UnderLabel(TLabel* label, int x, int y) {
    return label->Visible() && x >= label->Left - 2 && x < label->Left + label->Width + 2 &&
           y >= label->Top - 2 && y < label->Top + label->Height + 2;
}

BoardShot ShootBoard(TForm1& f) {
    realtest::Pump(300);
    TBitmap screen;
    EXPECT_TRUE(realtest::GrabScreen(&screen));
    const int left = f.InfoPanel->Width + 2;
    const int top = f.AdvertPanel->Height + f.BigPanel1->Height + f.InstructionPanel->Height + 2;
    const int right = f.ClientWidth - 3;
    const int bottom = f.ClientHeight - f.PlayerPanel->Height - 2;
    BoardShot shot;
    shot.Width = right - left;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            shot.Pixels.push_back(UnderLabel(f.Info1Label, x, y) || UnderLabel(f.Info2Label, x, y)
                                      ? TColor(-1)
                                      : realtest::ScreenPixel(screen, &f, x, y));
    return shot;
}

int Differences(const BoardShot& a, const BoardShot& b) {
    if (a.Pixels.size() != b.Pixels.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.Pixels.size(); ++i)
        if (a.Pixels[i] != TColor(-1) && b.Pixels[i] != TColor(-1) && a.Pixels[i] != b.Pixels[i]) ++n;
    return n;
}

// The program in the real window, from a new application object.
void RunProgram(const std::function<void(TForm1&)>& body) {
    Application = new TApplication();
    RunRealProgram(body);
}

TEST(RealWindowFiles, ASavedGameOpensToTheSameBoard) {
    if (!realtest::DisplayAvailable()) GTEST_SKIP() << "no display";
    savedgames::TempDir dir;
    const String path = dir.File("real.vnx");

    std::vector<String> messages;
    RunProgram([&](TForm1& f) {
        varnix::GameState& s = f.GameState;
        // Player 1's tree grows: a LEAF from the top of its STEM, a STEM
        // beside it and a FRUIT on that.
        ASSERT_EQ(s.PartCount[0], 2);
        auto part = [](std::int32_t kind, int sc, int sr, int ec, int er) {
            varnix::Part p;
            p.Kind = kind;
            p.OpenEnd = true;
            p.StartCol = sc;
            p.StartRow = sr;
            p.EndCol = ec;
            p.EndRow = er;
            p.Owner = 1;
            return p;
        };
        s.Parts[0][2] = part(varnix::LEAF, 5, 23, 6, 22);
        s.Parts[0][3] = part(varnix::STEM, 5, 23, 5, 21);
        s.Parts[0][4] = part(varnix::FRUIT, 5, 21, 5, 21);
        s.PartCount[0] = 5;
        s.Modified = true;
        f.DrawBoard();
        const BoardShot grown = ShootBoard(f);

        realtest::AnswerNextFileDialog([&](TOpenDialog& dialog) -> std::optional<String> {
            EXPECT_TRUE(dialog.IsSaveDialog());
            EXPECT_EQ(dialog.Title, "Save Game");
            return path;
        });
        realtest::AnswerNextMessageBox([&](const String&, const String& text) { messages.push_back(text); });
        f.SaveAs1->Click();
        EXPECT_FALSE(s.Modified);
        const auto saved = savedgames::ReadBytes(path);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->size(), 139336u);

        AnswerOptionsWithOK();
        f.New1->Click();
        EXPECT_EQ(s.PartCount[0], 2);
        const BoardShot fresh = ShootBoard(f);
        EXPECT_GT(Differences(grown, fresh), 100) << "the grown tree did not show";

        realtest::AnswerNextFileDialog([&](TOpenDialog& dialog) -> std::optional<String> {
            EXPECT_FALSE(dialog.IsSaveDialog());
            return path;
        });
        f.Open1->Click();
        EXPECT_EQ(f.FileName, path);
        EXPECT_EQ(savedgames::RecordBytes(s), *saved);
        const BoardShot opened = ShootBoard(f);
        EXPECT_EQ(Differences(grown, opened), 0);
    });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Saved as: " + path);
    DestroyProgram();
}

// A game saved in player 1's buy phase, opened in a game started anew, is
// played on from there: "End Turn" shows and hands the turn to player 2.
TEST(RealWindowFiles, AGameSavedInABuyPhaseOpensToThatBuyPhase) {
    if (!realtest::DisplayAvailable()) GTEST_SKIP() << "no display";
    savedgames::TempDir dir;
    const String path = dir.File("buying.vnx");

    RunProgram([&](TForm1& f) {
        varnix::GameState& s = f.GameState;
        s.Phase = varnix::Player1Buy;
        f.NextTimerTimer(&f);
        ASSERT_TRUE(f.EndButton->Visible());
        realtest::AnswerNextFileDialog([&](TOpenDialog&) -> std::optional<String> { return path; });
        realtest::AnswerNextMessageBox([](const String&, const String&) {});
        f.SaveAs1->Click();
        ASSERT_EQ(savedgames::ReadBytes(path)->size(), 139336u);

        AnswerOptionsWithOK();
        f.New1->Click();
        ASSERT_EQ(s.Phase, varnix::Player1Roll);
        ASSERT_FALSE(f.EndButton->Visible());

        realtest::AnswerNextFileDialog([&](TOpenDialog&) -> std::optional<String> { return path; });
        f.Open1->Click();
        ASSERT_EQ(s.Phase, varnix::Player1Buy);
        realtest::Pump(200);
        EXPECT_TRUE(f.EndButton->Visible());
        EXPECT_TRUE(f.EndButton->Enabled());
        EXPECT_FALSE(f.RollButton->Enabled());
        EXPECT_TRUE(f.BuyingAllowed);
        ASSERT_TRUE(realtest::Click(f.EndButton));
        realtest::Pump(300);
        EXPECT_GT(s.Phase, varnix::Player1Buy) << "the turn was not handed over";
        EXPECT_LT(s.Phase, varnix::Player1Wins);
        EXPECT_EQ(f.Player2Panel->BorderStyle(), bsSingle);
    });
    DestroyProgram();
}

// An environment variable set (or unset, for null) until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Every file and folder under a folder.
std::set<std::string> Tree(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) names.insert(e.path().string());
    return names;
}

// With a fresh home folder, File > Open and File > Save As, each cancelled,
// open where a person keeps files and leave nothing behind: the working
// directory (the game's asset folder) when it holds a saved game, else the
// documents folder, else the home folder.
TEST(RealWindowFiles, TheFileDialogsOpenWhereThePlayerKeepsFilesAndKeepNothing) {
    if (!UsePrivateDisplay() || !realtest::DisplayAvailable()) GTEST_SKIP() << "no display";
    savedgames::TempDir home;
    const ScopedEnv homeEnv("HOME", home.Path().c_str());
    const ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    const ScopedEnv documentsEnv("XDG_DOCUMENTS_DIR", nullptr);
    const AssetCopy assets;
    assets.Enter();
    const std::string cwd = std::filesystem::current_path().string();
    const std::string documents = home.File("Papers");

    RunProgram([&](TForm1& f) {
        const std::set<std::string> before = Tree(home.Path());
        struct Case {
            const char* What;
            std::function<void()> Arrange;
            std::string Folder;
        };
        const Case cases[] = {
            {"no saved game here, no documents folder", [] {}, home.Path()},
            {"a documents folder",
             [&] {
                 std::filesystem::create_directory(documents);
                 ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
             },
             documents},
            {"a saved game in the working directory",
             [&] { assets.Write("old game.vnx", std::string(139336, '\0')); },
             cwd},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.What);
            c.Arrange();
            for (TMenuItem* command : {f.Open1, f.SaveAs1}) {
                String shown = "(no dialog)";
                realtest::AnswerNextFileDialog([&](TOpenDialog&) -> std::optional<String> {
                    shown = realtest::FileDialogFolder();
                    return std::nullopt;
                });
                command->Click();
                EXPECT_EQ(shown, c.Folder) << String(command->Caption());
            }
        }
        std::set<std::string> after = Tree(home.Path());
        after.erase(documents);
        EXPECT_EQ(after, before) << "the dialogs left files in the home folder";
    });
    DestroyProgram();
}

}  // namespace
