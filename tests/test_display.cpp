// The instruction line, the big messages and their time, the die faces,
// the roll controls, the active player's marks, the part images and the
// resource counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/VarnixU.h"
#include "engine/rules/GameState.h"
#include "support/DisplaySupport.h"
#include "toolkit/Headless.h"

namespace {

using display_test::SetTokens;
using display_test::Shows;

// The form that the tests work on is inherited from DisplayTest. This class adds nothing and only
// gives the tests a suite name of their own.
class DisplayPanels : public display_test::DisplayTest {};

// Makes a String of the caption, so that EXPECT_EQ compares text with a literal by value and not
// by pointer.
String CaptionOf(const TControl* control) { return String(control->Caption()); }

TEST_F(DisplayPanels, InstructionLine) {
    // The panel's text carries four leading spaces, and the player form puts "Player N: " between
    // them and the message. An empty message keeps that prefix with its trailing space, so the
    // panel is not blanked.
    form->SetInstruction("It is raining.");
    EXPECT_EQ(CaptionOf(form->InstructionPanel), "    It is raining.");
    form->SetPlayerInstruction(2, "Click ROLL to roll die.");
    EXPECT_EQ(CaptionOf(form->InstructionPanel), "    Player 2: Click ROLL to roll die.");
    form->SetPlayerInstruction(2, "");
    EXPECT_EQ(CaptionOf(form->InstructionPanel), "    Player 2: ");
    form->SetPlayerInstruction(1, "x");
    EXPECT_EQ(CaptionOf(form->InstructionPanel), "    Player 1: x");
}

TEST_F(DisplayPanels, BigMessageStandsOverTheMiddleOfTheBoard) {
    const struct {
        int ClientWidth;
        const char* Text;
    } cases[] = {
        {942, "SUNSHINE!"},
        {942, "Player 2 (Computer)"},
        {985, "W"},
        {1200, "It is WINDY - open ends take in CO2"},
    };
    // The widths cover even and odd spans to the right of x = 249. 942 leaves 693, whose half is
    // cut to 346, so the centre is 595; 985 leaves 736 and gives 617; 1200 leaves 951, cut to 475,
    // and gives 724.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ClientWidth) + " " + c.Text);
        headless::UserResizeClient(form, c.ClientWidth, 570);
        // A used tick count and a hidden label are set up first, so the checks pass only if
        // ShowBigMessage itself resets the count and shows the label again.
        form->MessageTicks = 7;
        form->Info1Label->Visible = false;
        form->ShowBigMessage(c.Text);

        EXPECT_EQ(CaptionOf(form->Info1Label), c.Text);
        EXPECT_EQ(CaptionOf(form->Info2Label), c.Text);
        EXPECT_TRUE(form->Info1Label->Visible);
        EXPECT_TRUE(form->Info2Label->Visible);
        EXPECT_EQ(form->MessageTicks, 0);

        const int centre = 249 + (c.ClientWidth - 249) / 2;
        // The width is read after the call because the label sizes itself to its new caption. A
        // width taken earlier would belong to the previous message.
        const int width = form->Info1Label->Width;
        EXPECT_GT(width, 0);
        EXPECT_EQ(form->Info2Label->Width, width);  // one text, one font
        // The two labels carry the same text 8 pixels apart in both directions: 4 to the right and
        // 4 to the left of the centred position, at tops 96 and 88. Half the width is an integer
        // division, so an odd width loses its half pixel in both labels alike.
        EXPECT_EQ(form->Info1Label->Left, centre - width / 2 + 4);
        EXPECT_EQ(form->Info2Label->Left, centre - width / 2 - 4);
        EXPECT_EQ(form->Info1Label->Top, 96);
        EXPECT_EQ(form->Info2Label->Top, 88);
    }
}

TEST_F(DisplayPanels, BigMessageOfAKnownWidth) {
    // With the labels' automatic size off, the example of a 300-pixel text
    // in a 942-pixel window: C = 595.
    headless::UserResizeClient(form, 942, 570);
    // Automatic size has to go off before the widths are set, or the new caption would replace the
    // 300. The labels then land at 595 - 150 + 4 = 449 and 595 - 150 - 4 = 441.
    form->Info1Label->AutoSize = false;
    form->Info2Label->AutoSize = false;
    form->Info1Label->Width = 300;
    form->Info2Label->Width = 300;
    form->ShowBigMessage("RAIN!");
    EXPECT_EQ(form->Info1Label->Left, 449);
    EXPECT_EQ(form->Info2Label->Left, 441);
}

TEST_F(DisplayPanels, EmptyBigMessageReplacesTheLastOne) {
    form->ShowBigMessage("SUNSHINE!");
    // Empty text is shown like any other message. It does not act as a request to hide the labels,
    // which stay visible with nothing in them.
    form->ShowBigMessage("");
    EXPECT_EQ(CaptionOf(form->Info1Label), "");
    EXPECT_TRUE(form->Info1Label->Visible);
    EXPECT_TRUE(form->Info2Label->Visible);
}

TEST_F(DisplayPanels, BigMessageHidesAfterTwentyOneTicks) {
    // The game waits for player 1's roll: nothing else shows messages.
    ASSERT_FALSE(form->NextTimer->Enabled);
    form->ShowBigMessage("Hello");
    // One tick is 100 ms. At a count of 20 the message still stands, and the next tick takes both
    // labels away, so a message lasts 2.1 seconds.
    headless::Advance(2000);  // 20 ticks
    EXPECT_TRUE(form->Info1Label->Visible);
    EXPECT_EQ(form->MessageTicks, 20);
    headless::Advance(100);  // the 21st
    EXPECT_FALSE(form->Info1Label->Visible);
    EXPECT_FALSE(form->Info2Label->Visible);

    // A new message within the time restarts the count.
    form->ShowBigMessage("One");
    // 15 ticks pass for each message. Without the restart the count would reach 30 and "Two" would
    // already be hidden. With it the count is 15 here, and the 600 ms that follow bring it to 21.
    headless::Advance(1500);
    form->ShowBigMessage("Two");
    headless::Advance(1500);
    EXPECT_TRUE(form->Info1Label->Visible);
    EXPECT_EQ(CaptionOf(form->Info2Label), "Two");
    headless::Advance(600);
    EXPECT_FALSE(form->Info1Label->Visible);

    // Once hidden, a label shown by other means is hidden again at the
    // next tick.
    form->Info1Label->Visible = true;
    headless::Advance(100);
    EXPECT_FALSE(form->Info1Label->Visible);
}

TEST_F(DisplayPanels, TickCountStopsAtItsLimitInsteadOfOverflowing) {
    // One more increment of INT32_MAX would be signed overflow, which is undefined behaviour. The
    // handler is called directly, so exactly one tick is tested: it must leave the count at its
    // limit and still treat the message as expired.
    form->MessageTicks = INT32_MAX;
    form->DisappearTimerTimer(form->DisappearTimer);
    EXPECT_EQ(form->MessageTicks, INT32_MAX);
    EXPECT_FALSE(form->Info1Label->Visible);
}

TEST_F(DisplayPanels, DiceFaces) {
    using varnix::Rain;
    using varnix::SunAndRain;
    using varnix::Sunshine;
    using varnix::Wind;
    TImage* const dice[6] = {form->Dice1Image, form->Dice2Image, form->Dice3Image,
                             form->Dice4Image, form->Dice5Image, form->Dice6Image};
    // Maps each die to the index of its picture, die 1 first. Wind and Rain each stand on two
    // dice, so a picture alone does not tell which die it is.
    const int weather[6] = {Sunshine, Rain, Wind, Wind, SunAndRain, Rain};
    // 4 comes first, so that -1, 0 and 7, which match no die, have to take its glow away again.
    // Then 1 and 6 test both ends of the range.
    for (int face : {4, -1, 0, 7, 1, 6}) {
        SCOPED_TRACE("face " + std::to_string(face));
        form->ShowDiceFace(face);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE("die " + std::to_string(i + 1));
            // The die's number decides the glow, not its weather: for face 4, die 4 is lit while
            // die 3, which also shows Wind, stays plain.
            const auto& want = (i + 1 == face) ? form->DiceGlowBitmaps[weather[i]]
                                               : form->DiceBitmaps[weather[i]];
            EXPECT_TRUE(Shows(dice[i], want));
        }
    }
}

TEST_F(DisplayPanels, DiceFacesWithoutPicturesLeaveTheImagesEmpty) {
    // With both sets of pictures released, face 3 makes die 3 look for a missing glowing picture
    // and die 1 for a missing plain one. Each must end up with an empty bitmap, without a null
    // pointer being followed.
    for (auto& picture : form->DiceBitmaps) picture.reset();
    for (auto& picture : form->DiceGlowBitmaps) picture.reset();
    form->ShowDiceFace(3);
    EXPECT_TRUE(form->Dice3Image->Picture->Bitmap()->Empty());
    EXPECT_TRUE(form->Dice1Image->Picture->Bitmap()->Empty());
}

TEST_F(DisplayPanels, RollControls) {
    struct Case {
        std::int32_t Phase;
        bool Player1Computer, Player2Computer;
        bool RollEnabled;
    };
    // In the four roll rows the two players are of opposite kinds, so reading the wrong player's
    // flag gives the wrong answer. The last row is not a roll phase: there the button is enabled
    // even with two computers.
    const Case cases[] = {
        {varnix::Player1Roll, true, false, false},  {varnix::Player1Roll, false, true, true},
        {varnix::Player2Roll, false, true, false},  {varnix::Player2Roll, true, false, true},
        {varnix::Player1Buy, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("phase " + std::to_string(c.Phase) + " computers " +
                     std::to_string(c.Player1Computer) + std::to_string(c.Player2Computer));
        form->GameState.Phase = c.Phase;
        form->GameState.IsComputer[0] = c.Player1Computer;
        form->GameState.IsComputer[1] = c.Player2Computer;
        // The controls start in states that ShowRollControls has to change: EndButton visible,
        // DiceLabel hidden and the leaf picture lit. Otherwise what the previous pass left behind
        // could satisfy the checks.
        form->RollButton->Enabled = false;
        form->EndButton->Visible = true;
        form->DiceLabel->Visible = false;
        form->LeafImage->Picture->Bitmap = form->PartGlowBitmaps[0].get();
        form->ShowRollControls();
        EXPECT_EQ(bool(form->RollButton->Enabled), c.RollEnabled);
        EXPECT_FALSE(form->EndButton->Visible);
        EXPECT_TRUE(form->DiceLabel->Visible);
        EXPECT_TRUE(Shows(form->LeafImage, form->PartBitmaps[0]));
        EXPECT_TRUE(Shows(form->StemImage, form->PartBitmaps[1]));
        EXPECT_TRUE(Shows(form->RootImage, form->PartBitmaps[2]));
        EXPECT_TRUE(Shows(form->TrunkImage, form->PartBitmaps[3]));
        EXPECT_TRUE(Shows(form->FruitImage, form->PartBitmaps[4]));
    }
    // A computer's roll phase disables a button that was enabled: only a
    // person rolls with it.
    form->GameState.Phase = varnix::Player1Roll;
    form->GameState.IsComputer[0] = true;
    form->RollButton->Enabled = true;
    form->ShowRollControls();
    EXPECT_FALSE(form->RollButton->Enabled);
}

TEST_F(DisplayPanels, PlayerTurnMarks) {
    struct Case {
        int Player;
        bool Computer;
        const char* Message;
    };
    // The rows alternate between the players, so each call must also remove the marks the previous
    // one set. The last row leaves player 1 active as a computer, which the checks after the loop
    // rely on.
    const Case cases[] = {
        {2, true, "Player 2 (Computer)"},
        {1, false, "Player 1 (Human)"},
        {2, false, "Player 2 (Human)"},
        {1, true, "Player 1 (Computer)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        // Players are numbered from 1 but the state's arrays start at 0, so player 2's flag is
        // IsComputer[1].
        form->GameState.IsComputer[c.Player - 1] = c.Computer;
        form->ShowPlayerTurn(c.Player);
        TPanel* active = c.Player == 1 ? form->Player1Panel : form->Player2Panel;
        TPanel* other = c.Player == 1 ? form->Player2Panel : form->Player1Panel;
        TPanel* activeHeader = c.Player == 1 ? form->BigPanel1 : form->BigPanel2;
        TPanel* otherHeader = c.Player == 1 ? form->BigPanel2 : form->BigPanel1;
        EXPECT_EQ(active->BorderStyle(), bsSingle);
        EXPECT_EQ(active->BorderWidth(), 4);
        EXPECT_EQ(other->BorderStyle(), bsNone);
        EXPECT_EQ(other->BorderWidth(), 0);
        EXPECT_EQ(activeHeader->Font->Color(), clWindowText);
        EXPECT_EQ(otherHeader->Font->Color(), clGrayText);
        EXPECT_EQ(CaptionOf(form->Info1Label), c.Message);
        EXPECT_EQ(CaptionOf(form->Info2Label), c.Message);
        EXPECT_EQ(form->MessageTicks, 0);
    }

    // Any other player number changes nothing.
    form->MessageTicks = 5;
    // Used as an index after subtracting 1, these numbers would fall outside the two players'
    // entries. The tick count staying at 5 shows that no message was started, since a new one sets
    // it to 0.
    for (int player : {0, 3, -1}) {
        form->ShowPlayerTurn(player);
        EXPECT_EQ(form->Player1Panel->BorderStyle(), bsSingle);
        EXPECT_EQ(form->BigPanel1->Font->Color(), clWindowText);
        EXPECT_EQ(CaptionOf(form->Info1Label), "Player 1 (Computer)");
        EXPECT_EQ(form->MessageTicks, 5);
    }
}

TEST_F(DisplayPanels, PartImagesLightWhatThePlayerCanAfford) {
    using varnix::CO2;
    using varnix::MINERAL;
    using varnix::SUN;
    using varnix::WATER;
    // Player 1, with a stem and a leaf, can pay a LEAF (2 WATER) and a
    // ROOT (WATER, 2 CO2), not a STEM, TRUNK or FRUIT; player 2 has
    // nothing.
    varnix::GameState& g = form->GameState;
    // The opening round blocks some parts whatever the tokens, so it is switched off. Both players
    // get the same stem and leaf flags, which leaves their tokens as the only difference between
    // the two refreshes.
    g.OpeningRound = false;
    g.HasStem[0] = g.HasStem[1] = true;
    g.HasLeaf[0] = g.HasLeaf[1] = true;
    SetTokens(*form, 1, {WATER, CO2, WATER, CO2, SUN});
    SetTokens(*form, 2, {});
    form->RefreshPartImages(1);
    EXPECT_TRUE(Shows(form->LeafImage, form->PartGlowBitmaps[0]));
    EXPECT_TRUE(Shows(form->StemImage, form->PartBitmaps[1]));
    EXPECT_TRUE(Shows(form->RootImage, form->PartGlowBitmaps[2]));
    EXPECT_TRUE(Shows(form->TrunkImage, form->PartBitmaps[3]));
    EXPECT_TRUE(Shows(form->FruitImage, form->PartBitmaps[4]));

    // The player asked about decides, not the player whose turn it is.
    form->RefreshPartImages(2);
    EXPECT_TRUE(Shows(form->LeafImage, form->PartBitmaps[0]));
    EXPECT_TRUE(Shows(form->RootImage, form->PartBitmaps[2]));

    // A rich player 2 can afford every kind.
    SetTokens(*form, 2,
              {SUN, SUN, SUN, SUN, WATER, WATER, WATER, WATER, CO2, CO2, CO2, CO2, MINERAL,
               MINERAL, MINERAL, MINERAL, MINERAL});
    form->RefreshPartImages(2);
    TImage* const images[5] = {form->LeafImage, form->StemImage, form->RootImage,
                               form->TrunkImage, form->FruitImage};
    // Part kinds run from 1 to 5, while the images and bitmap arrays start at 0, hence the kind -
    // 1.
    for (int kind = 1; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(Shows(images[kind - 1], form->PartGlowBitmaps[kind - 1]));
    }
}

TEST_F(DisplayPanels, CountersShowEachPlayersTokensByKind) {
    using varnix::CO2;
    using varnix::MINERAL;
    using varnix::SUN;
    using varnix::WATER;
    // 0, 9 and -4 are not token kinds and count for nothing, so ten entries give 3 + 1 + 2 + 1 =
    // 7. The 0 does not end the list either: the CO2 after it is counted.
    SetTokens(*form, 1, {SUN, WATER, SUN, 0, CO2, 9, SUN, -4, MINERAL, CO2});
    SetTokens(*form, 2, {});
    form->UpdateResourceLabels();
    EXPECT_EQ(CaptionOf(form->Sun1Label), "3");
    EXPECT_EQ(CaptionOf(form->Rain1Label), "1");
    EXPECT_EQ(CaptionOf(form->CO21Label), "2");
    EXPECT_EQ(CaptionOf(form->Mineral1Label), "1");
    for (TLabel* label : {form->Sun2Label, form->Rain2Label, form->CO22Label,
                          form->Mineral2Label}) {
        EXPECT_EQ(CaptionOf(label), "0");
    }
}

TEST_F(DisplayPanels, CountersOfDamagedCountsStayInsideTheLists) {
    varnix::GameState& s = form->GameState;
    // Both lists are filled to their full length of 10240, with a different kind for each player.
    // A count cut to the list's length therefore shows as exactly 10240.
    for (std::int32_t i = 0; i < varnix::MaxTokens; ++i) {
        s.Tokens[0][i] = varnix::SUN;
        s.Tokens[1][i] = varnix::MINERAL;
    }
    s.TokenCount[0] = varnix::MaxTokens + 5000;
    s.TokenCount[1] = INT32_MAX;
    form->UpdateResourceLabels();
    EXPECT_EQ(CaptionOf(form->Sun1Label), "10240");
    EXPECT_EQ(CaptionOf(form->Mineral2Label), "10240");

    // Negative counts are taken as empty lists, down to the lowest 32-bit value, so the labels
    // show 0.
    s.TokenCount[0] = -3;
    s.TokenCount[1] = INT32_MIN;
    form->UpdateResourceLabels();
    EXPECT_EQ(CaptionOf(form->Sun1Label), "0");
    EXPECT_EQ(CaptionOf(form->Mineral2Label), "0");
}

}  // namespace
