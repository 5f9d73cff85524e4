// The die, the turn machine with its roll, weather and buy steps, the end
// of a turn, and a whole human turn played through the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/EngineTesting.h"

namespace {

using namespace enginetest;
using varnix::CO2;
using varnix::LEAF;
using varnix::MINERAL;
using varnix::ROOT;
using varnix::STEM;
using varnix::SUN;
using varnix::WATER;

// Tests wait for this text, wrapped by Prompt with the player number, to learn that the roll step
// has run. The phase changes one timer tick earlier, so the phase alone does not show that the
// roll controls are ready.
const String RollText = "Click ROLL to roll die.";
// Expected from the buy step whenever the player has no STEM, whatever tokens are held.
const String FirstStemText = "CLICK on the YELLOW STEM (on the left-hand side) to BUY it.";

// The tests drive the window in two ways. Some go through UserClick and AdvanceUntil, where the
// timers fire by themselves. Others call the handlers directly with nullptr, one call for each
// timer tick, and then look at the Enabled flag of the timers to see what would have run next.
class TurnsTest : public EngineTest {
protected:
    // The face must be 1 to 6, as it is turned into an index from 0 to 5 with no check. Tests that
    // use other faces have to keep them away from here.
    TImage* DieImage(int face) const {
        TImage* images[] = {F().Dice1Image, F().Dice2Image, F().Dice3Image,
                            F().Dice4Image, F().Dice5Image, F().Dice6Image};
        return images[face - 1];
    }
    // Whether exactly the die image of the face shows its lit picture.
    bool DieLit(int face) const {
        // The lit pictures are indexed by weather and not by face, so the face is translated
        // first. Using the face itself as the index would compare with the wrong picture.
        const std::int32_t w = varnix::WeatherOfFace(face);
        return SamePicture(DieImage(face)->Picture->Bitmap, F().DiceGlowBitmaps[w].get());
    }
};

// The faces that the die will show, frame by frame, for `rolls` rolls from
// the generator as it stands, starting after the face `previous`.
std::vector<std::vector<int>> PredictFrames(std::uint32_t seed, int previous, int rolls) {
    // The seed is set here to draw the forecast and once more before returning, so that the game
    // then draws the very same numbers. Nothing else may draw from the generator between this call
    // and the rolls.
    varnix::SeedRandom(seed);
    std::vector<std::vector<int>> result;
    for (int roll = 0; roll < rolls; ++roll) {
        std::vector<int> frames;
        for (int frame = 0; frame < 14; ++frame) {
            // A repeated face is drawn again, and each extra draw moves the generator on, so the
            // forecast has to reject repeats just as the die does. For example, after face 4 a
            // draw of 3 gives 4 again and is dropped; a next draw of 0 gives face 1.
            int face = varnix::RandomModulo(6) + 1;
            while (face == previous) face = varnix::RandomModulo(6) + 1;
            frames.push_back(face);
            // This carries over from one roll to the next, so the first frame of a roll also
            // differs from the face on which the former roll stopped.
            previous = face;
        }
        result.push_back(frames);
    }
    varnix::SeedRandom(seed);
    return result;
}

// ---- A whole turn

TEST_F(TurnsTest, AWholeHumanTurnFromTheRollPromptToPlayerTwosRollPrompt) {
    // All three rolls are forecast at once, because the later ones continue the same run of random
    // numbers. The face now showing is passed in since the first frame may not repeat it.
    const auto rolls = PredictFrames(2024, F().DiceFace, 3);
    ASSERT_EQ(S().Phase, varnix::Player1Roll);
    EXPECT_EQ(Caption(F().InstructionPanel), Prompt(1, RollText));
    EXPECT_TRUE(F().RollButton->Enabled);

    // The initial position earns one WATER on Rain and Sun and Rain (the
    // open ROOT), one CO2 on Wind (the open STEM), nothing on Sunshine.
    struct Pay {
        const char* Message;
        const char* Sound;
        Tokens Paid;
    };
    // The default branch stands for face 5 alone, since the forecast yields only faces 1 to 6.
    const auto payOf = [](int face) -> Pay {
        switch (face) {
        case 1: return {"Sunshine!", "sun.wav", {}};
        case 2:
        case 6: return {"Rain!", "rain.wav", {WATER}};
        case 3:
        case 4: return {"Wind!", "wind.wav", {CO2}};
        default: return {"Sun and Rain!", "sunrain.wav", {WATER}};
        }
    };

    // A running copy of what player 1 should hold. Order counts in the comparison: earned tokens
    // go to the end, and a purchase later removes the first match of each kind.
    Tokens expectedTokens = TokensOf(S(), 1);
    for (int roll = 0; roll < 3; ++roll) {
        SCOPED_TRACE("roll " + std::to_string(roll + 1));
        // The face that counts is the one shown by the last of the fourteen frames.
        const int face = rolls[roll].back();
        const Pay pay = payOf(face);
        headless::ClearSounds();
        const std::uint64_t iterations = F().DelayIterations;

        ASSERT_TRUE(headless::UserClick(F().RollButton));
        EXPECT_TRUE(F().Rolling);
        EXPECT_FALSE(F().RollButton->Enabled);
        EXPECT_TRUE(S().Modified);
        // Waiting stops as soon as the roll is over. The phase has already moved to weather but
        // the weather step waits for the next timer tick, so the state between the two can be
        // checked here.
        ASSERT_TRUE(headless::AdvanceUntil([&] { return !F().Rolling; }, 10000));
        EXPECT_EQ(F().DiceFrame, 14);
        EXPECT_EQ(F().DiceFace, face);
        EXPECT_EQ(Caption(F().DiceLabel), std::to_string(face));
        EXPECT_TRUE(DieLit(face));
        EXPECT_EQ(S().Phase, varnix::Player1Weather);
        EXPECT_TRUE(F().NextTimer->Enabled);
        EXPECT_FALSE(F().DiceAnimTimer->Enabled);
        EXPECT_EQ(SoundNames(), Repeat("bloop.wav", 14));

        // The weather step: blank instruction line, message, sound, one
        // flash per earning part, then the tokens one by one.
        ASSERT_TRUE(headless::AdvanceUntil([&] { return S().Phase != varnix::Player1Weather; },
                                           1000));
        EXPECT_EQ(Caption(F().InstructionPanel), "    ");
        EXPECT_EQ(Caption(F().Info1Label), pay.Message);
        const int flashes = face == 1 ? 0 : 1;
        // The sound list was last cleared before the click, so the fourteen sounds of the die
        // still lead it. A flash uses the same sound as a die frame, which is why the counts on
        // both sides of the weather sound matter.
        EXPECT_EQ(SoundNames(), Join(Repeat("bloop.wav", 14),
                                     Join({pay.Sound}, Repeat("bloop.wav", flashes))));
        expectedTokens.insert(expectedTokens.end(), pay.Paid.begin(), pay.Paid.end());
        EXPECT_EQ(TokensOf(S(), 1), expectedTokens);
        // The fourteen frames add 1000000 iterations, the weather step 30000, and each token paid
        // 500000. Rain with its single WATER therefore gives 1530000, and Sunshine, which pays
        // nothing here, 1030000.
        EXPECT_EQ(F().DelayIterations - iterations,
                  1000000u + 30000u + 500000u * pay.Paid.size());

        if (roll < 2) {
            EXPECT_EQ(S().Phase, varnix::Player1Roll);
            // The weather step has already counted the roll: after the first pass, where roll is
            // 0, the number is 2. The third pass leaves for the buy phase instead and is checked
            // after the loop.
            EXPECT_EQ(S().RollNumber, roll + 2);
            ASSERT_TRUE(headless::AdvanceUntil(
                [&] { return Caption(F().InstructionPanel) == Prompt(1, RollText); }, 1000));
            EXPECT_EQ(Caption(F().Info1Label), "");
            EXPECT_TRUE(F().RollButton->Enabled);
        }
    }

    // The buy phase.
    EXPECT_EQ(S().Phase, varnix::Player1Buy);
    // The count starts again at 1 on entering the buy phase, ready for the next series of rolls.
    EXPECT_EQ(S().RollNumber, 1);
    EXPECT_FALSE(F().ComputerRollTimer->Enabled);
    // The weather step only sets the phase. Buying opens when the next tick runs the buy step, so
    // the prompt and the End Turn button cannot be checked before this wait.
    ASSERT_TRUE(headless::AdvanceUntil([&] { return F().BuyingAllowed; }, 1000));
    EXPECT_EQ(Caption(F().InstructionPanel), Prompt(1, F().BuyPrompt));
    EXPECT_TRUE(F().EndButton->Visible);
    EXPECT_TRUE(F().EndButton->Enabled);
    EXPECT_FALSE(F().DiceLabel->Visible);
    EXPECT_TRUE(SamePicture(F().LeafImage->Picture->Bitmap, F().PartGlowBitmaps[0].get()));

    // A LEAF bought: one SUN and two WATER taken, the first of each.
    headless::ClearSounds();
    ASSERT_TRUE(headless::UserClick(F().LeafImage));
    EXPECT_EQ(F().PartInHand, LEAF);
    EXPECT_EQ(SoundNames(), std::vector<String>{"buy.wav"});
    EXPECT_EQ(Caption(F().InstructionPanel), Prompt(1, F().FirstClickPrompts[0]));
    // Erasing the first match keeps the remaining tokens in order. All three must be in the list,
    // because erasing at the end iterator is not allowed.
    for (std::int32_t kind : {SUN, WATER, WATER}) {
        expectedTokens.erase(std::find(expectedTokens.begin(), expectedTokens.end(), kind));
    }
    EXPECT_EQ(TokensOf(S(), 1), expectedTokens);
    EXPECT_TRUE(SamePicture(F().LeafImage->Picture->Bitmap, F().PartGreenBitmaps[0].get()));

    // Laid with two presses: the STEM end, then the cell above.
    headless::ClearSounds();
    ASSERT_TRUE(UserPressCell(F(), 5, 23));
    EXPECT_TRUE(F().FirstCellSelected);
    EXPECT_EQ(CellPixel(F(), 5, 23), SelectionYellow);
    EXPECT_EQ(SoundNames(), std::vector<String>{"lay1.wav"});
    EXPECT_EQ(Caption(F().InstructionPanel), Prompt(1, F().SecondClickPrompts[0]));

    headless::ClearSounds();
    ASSERT_TRUE(UserPressCell(F(), 5, 21));
    ASSERT_EQ(S().PartCount[0], 3);
    // A laid part is added behind the existing ones, so the third part has index 2. The count is
    // asserted first because this read depends on it.
    const varnix::Part& leaf = S().Parts[0][2];
    EXPECT_EQ(leaf.Kind, LEAF);
    EXPECT_EQ(std::vector<int>({leaf.StartCol, leaf.StartRow, leaf.EndCol, leaf.EndRow}),
              std::vector<int>({5, 23, 5, 21}));
    EXPECT_TRUE(leaf.OpenEnd);
    EXPECT_FALSE(S().Parts[0][0].OpenEnd);  // the STEM end it grew from
    EXPECT_TRUE(S().HasLeaf[0]);
    EXPECT_EQ(F().PartInHand, 0);
    EXPECT_FALSE(F().FirstCellSelected);
    EXPECT_EQ(SoundNames(), std::vector<String>{"lay2.wav"});
    // The tokens left over depend on the faces rolled, so the rules are asked which prompt is due
    // instead of one being fixed here.
    EXPECT_EQ(Caption(F().InstructionPanel),
              Prompt(1, varnix::CanBuyAny(S(), 1) ? F().BuyPrompt : F().CannotBuyPrompt));
    EXPECT_NE(CellPixel(F(), 5, 23), SelectionYellow);
    // The middle of the LEAF's line, between the centres of its two cells.
    const varnix::CellPoint from = varnix::CellCentre(F().Grid, 5, 23);
    const varnix::CellPoint to = varnix::CellCentre(F().Grid, 5, 21);
    EXPECT_EQ(F().BoardBitmap->Canvas()->Pixel((from.X + to.X) / 2, (from.Y + to.Y) / 2),
              RGB(60, 224, 20));

    // End Turn hands over to player 2.
    headless::ClearSounds();
    ASSERT_TRUE(headless::UserClick(F().EndButton));
    EXPECT_EQ(SoundNames(), std::vector<String>{"click.wav"});
    // The phase and the panel borders change within the click itself, while the prompt for player
    // 2 appears only with the next tick and has to be waited for.
    EXPECT_EQ(S().Phase, varnix::Player2Roll);
    EXPECT_FALSE(F().BuyingAllowed);
    EXPECT_FALSE(F().EndButton->Enabled);
    EXPECT_EQ(F().Player2Panel->BorderStyle(), bsSingle);
    EXPECT_EQ(F().Player2Panel->BorderWidth(), 4);
    EXPECT_EQ(F().Player1Panel->BorderStyle(), bsNone);
    EXPECT_EQ(F().Player1Panel->BorderWidth(), 0);
    ASSERT_TRUE(headless::AdvanceUntil(
        [&] { return Caption(F().InstructionPanel) == Prompt(2, RollText); }, 1000));
    EXPECT_EQ(Caption(F().Info1Label), "Player 2 (Computer)");
    // For a computer player the timer takes the place of the button: the roll will start by itself
    // and a person cannot click it.
    EXPECT_TRUE(F().ComputerRollTimer->Enabled);
    EXPECT_FALSE(F().RollButton->Enabled);
}

// ---- The die

TEST_F(TurnsTest, RollButtonClickStartsTheAnimation) {
    // The starting values are the opposite of what is expected afterwards, so each check proves
    // that the click changed something. Frame 9, for instance, must go back to 0.
    F().ComputerRollTimer->Enabled = true;
    F().DiceFrame = 9;
    S().Modified = false;
    F().RollButtonClick(nullptr);
    EXPECT_EQ(F().DiceFrame, 0);
    EXPECT_TRUE(F().DiceAnimTimer->Enabled);
    EXPECT_FALSE(F().RollButton->Enabled);
    EXPECT_FALSE(F().ComputerRollTimer->Enabled);
    EXPECT_TRUE(F().Rolling);
    EXPECT_TRUE(S().Modified);
}

// Ticks are called by hand, so the state can be checked after each single frame. Frames 1 to 13
// may only change the face; the fourteenth ends the roll, moves the phase on by one and starts the
// timer for the next step.
TEST_F(TurnsTest, FourteenFramesNeverRepeatAFaceAndTheLastStepsThePhase) {
    std::set<int> seen;
    F().DiceFace = 4;
    for (int roll = 0; roll < 40; ++roll) {
        SCOPED_TRACE("roll " + std::to_string(roll));
        S().Phase = roll % 2 ? varnix::Player2Roll : varnix::Player1Roll;
        const std::int32_t phase = S().Phase;
        F().NextTimer->Enabled = false;
        F().RollButtonClick(nullptr);
        headless::ClearSounds();
        const std::uint64_t iterations = F().DelayIterations;
        // Read after the click and before the first frame, so that the first frame is also
        // compared with the face left by the former roll, or with the 4 set above on the first
        // pass.
        int previous = F().DiceFace;
        for (int frame = 1; frame <= 14; ++frame) {
            F().DiceAnimTimerTimer(nullptr);
            ASSERT_GE(F().DiceFace, 1);
            ASSERT_LE(F().DiceFace, 6);
            ASSERT_NE(F().DiceFace, previous);
            previous = F().DiceFace;
            seen.insert(previous);
            EXPECT_EQ(F().DiceFrame, frame);
            if (frame < 14) {
                ASSERT_TRUE(F().Rolling);
                ASSERT_TRUE(F().DiceAnimTimer->Enabled);
                ASSERT_EQ(S().Phase, phase);
                ASSERT_FALSE(F().NextTimer->Enabled);
            }
        }
        EXPECT_FALSE(F().Rolling);
        EXPECT_FALSE(F().DiceAnimTimer->Enabled);
        EXPECT_TRUE(F().NextTimer->Enabled);
        EXPECT_EQ(S().Phase, phase + 1);
        EXPECT_EQ(Caption(F().DiceLabel), std::to_string(F().DiceFace));
        EXPECT_TRUE(DieLit(F().DiceFace));
        EXPECT_EQ(SoundNames(), Repeat("bloop.wav", 14));
        EXPECT_EQ(F().DelayIterations - iterations, 1000000u);
    }
    // Over 40 rolls of 14 frames, 560 faces in all, each of the six must turn up at least once.
    EXPECT_EQ(seen.size(), 6u);
}

// The roll timer comes back on only if the phase is a roll phase and the player rolling is a
// computer; what the other player is makes no difference. The last row starts from a buy phase
// with two computers: the timer stays off, yet the phase still goes up by one.
TEST_F(TurnsTest, TheRollOfAComputerRollerSwitchesItsRollTimerBackOn) {
    const struct {
        std::int32_t Phase;
        bool Player1Computer, Player2Computer;
        bool RollTimerAfter;
    } cases[] = {
        {varnix::Player1Roll, false, true, false}, {varnix::Player1Roll, true, false, true},
        {varnix::Player2Roll, false, true, true},  {varnix::Player2Roll, true, false, false},
        {varnix::Player1Buy, true, true, false},
    };
    for (const auto& c : cases) {
        S().Phase = c.Phase;
        S().IsComputer[0] = c.Player1Computer;
        S().IsComputer[1] = c.Player2Computer;
        F().RollButtonClick(nullptr);
        for (int frame = 0; frame < 14; ++frame) F().DiceAnimTimerTimer(nullptr);
        EXPECT_EQ(F().ComputerRollTimer->Enabled(), c.RollTimerAfter) << c.Phase;
        EXPECT_EQ(S().Phase, c.Phase + 1);
    }
}

TEST_F(TurnsTest, WithSoundOffTheFramesArePacedByTheTimerAlone) {
    F().SoundOn = false;
    ASSERT_TRUE(headless::UserClick(F().RollButton));
    // Taken after the click and before time advances, so the difference covers just the fourteen
    // frames. It must lie from 140 up to, but not including, 240 on the headless clock.
    const std::int64_t start = headless::Now();
    ASSERT_TRUE(headless::AdvanceUntil([&] { return !F().Rolling; }, 2000));
    EXPECT_TRUE(headless::Sounds().empty());
    EXPECT_GE(headless::Now() - start, 14 * 10);
    EXPECT_LT(headless::Now() - start, 14 * 10 + 100);
}

// ---- The weather table

// Player 1: an open STEM, two open LEAFs, an open ROOT with a mineral, an
// open ROOT without, and a closed ROOT with a mineral.
std::vector<varnix::Part> WeatherParts() {
    // The four numbers are start column, start row, end column and end row, and a flash appears at
    // the end cell. A ROOT stands before the first LEAF on purpose of order: the Sun and Rain row
    // can then show that LEAFs are handled first, whatever their place in the list.
    return {
        MakePart(STEM, 1, 5, 25, 5, 23, true),
        MakePart(ROOT, 1, 5, 25, 5, 26, true, true),
        MakePart(LEAF, 1, 5, 23, 5, 21, true),
        MakePart(ROOT, 1, 5, 26, 5, 28, true, false),
        MakePart(ROOT, 1, 5, 28, 5, 30, false, true),
        MakePart(LEAF, 1, 5, 23, 6, 22, true),
    };
}

TEST_F(TurnsTest, TheWeatherTable) {
    using Cells = std::vector<std::pair<int, int>>;
    const Cells leaves = {{5, 21}, {6, 22}};
    // Only the two open ROOTs flash and bring WATER. The closed one has no flash, yet the rain
    // rows expect two MINERAL, which matches the two ROOTs with a mineral, one open and one
    // closed.
    const Cells openRoots = {{5, 26}, {5, 28}};
    // Wind counts the open STEM and both open LEAFs, in the order in which the parts are listed.
    const Cells openShoots = {{5, 23}, {5, 21}, {6, 22}};
    const struct {
        int Face;
        const char* Message;  // null: none
        const char* Sound;
        Cells Flashes;
        Tokens Paid;
    } rows[] = {
        {1, "Sunshine!", "sun.wav", leaves, {SUN, SUN}},
        {2, "Rain!", "rain.wav", openRoots, {WATER, WATER, MINERAL, MINERAL}},
        {3, "Wind!", "wind.wav", openShoots, {CO2, CO2, CO2}},
        {4, "Wind!", "wind.wav", openShoots, {CO2, CO2, CO2}},
        {5, "Sun and Rain!", "sunrain.wav", Cells{{5, 21}, {6, 22}, {5, 26}, {5, 28}},
         {SUN, SUN, WATER, WATER, MINERAL, MINERAL}},
        {6, "Rain!", "rain.wav", openRoots, {WATER, WATER, MINERAL, MINERAL}},
        {0, nullptr, nullptr, {}, {}},
        {7, nullptr, nullptr, {}, {}},
        {-1, nullptr, nullptr, {}, {}},
    };
    SetParts(S(), 1, WeatherParts());
    // Both settings run over the same rows, to show that the switch drops only the weather's own
    // sound; the flashes, the payments and the delays stay the same.
    for (bool weatherSound : {true, false}) {
        for (const auto& row : rows) {
            SCOPED_TRACE("face " + std::to_string(row.Face) +
                         (weatherSound ? " with" : " without") + " weather sound");
            F().WeatherSoundOn = weatherSound;
            // The step under test changes tokens, phase and roll number, so each row sets them
            // afresh. With no tokens at the start, those found afterwards are exactly the payment.
            SetTokens(S(), 1, {});
            S().Phase = varnix::Player1Weather;
            S().RollNumber = 1;
            F().DiceFace = row.Face;
            // A marker text: on faces 0, 7 and -1 it must still be there, which proves that no
            // weather message was written.
            F().ShowBigMessage("before");
            F().SetPlayerInstruction(1, RollText);
            headless::ClearSounds();
            const std::uint64_t iterations = F().DelayIterations;
            // It must exist before the step runs, since flashes are over by the time the handler
            // returns and can only be seen in the paints made meanwhile.
            PaintRecorder paints(F());

            F().NextTimerTimer(nullptr);

            EXPECT_EQ(Caption(F().Info1Label), row.Message ? row.Message : "before");
            EXPECT_EQ(Caption(F().InstructionPanel), "    ");
            std::vector<String> sounds;
            if (row.Sound && weatherSound) sounds.push_back(row.Sound);
            EXPECT_EQ(SoundNames(), Join(sounds, Repeat("bloop.wav", int(row.Flashes.size()))));
            EXPECT_EQ(paints.Flashes(), row.Flashes);
            for (const auto& sample : paints.samples) {
                // A column of -1 means that no cell is flashing. In samples with a flash player 1
                // must still hold nothing, so all flashes come before the first payment.
                if (sample.FlashCol >= 0) {
                    EXPECT_EQ(sample.Tokens1, 0) << "a token before a flash";
                }
            }
            EXPECT_EQ(TokensOf(S(), 1), row.Paid);
            // Four tokens on Rain give 30000 + 4 * 500000 = 2030000. The 30000 is spent even on a
            // face without weather.
            EXPECT_EQ(F().DelayIterations - iterations, 30000u + 500000u * row.Paid.size());
            // The other faces in the table have no die image and would index outside the array.
            if (row.Face >= 1 && row.Face <= 6) {
                EXPECT_TRUE(DieLit(row.Face));
            }
            // The roll is counted whatever the face.
            EXPECT_EQ(S().Phase, varnix::Player1Roll);
            EXPECT_EQ(S().RollNumber, 2);
            EXPECT_TRUE(F().NextTimer->Enabled);
            EXPECT_EQ(F().FlashCol, -1);
        }
    }
}

// Face 2 makes two open ROOTs flash, which would normally add two sounds. With general sound off
// they are silent, while the weather sound still plays because it obeys only its own switch.
TEST_F(TurnsTest, FlashSoundsFollowTheSoundSwitchNotTheWeatherSwitch) {
    SetParts(S(), 1, WeatherParts());
    F().SoundOn = false;
    F().WeatherSoundOn = true;
    S().Phase = varnix::Player1Weather;
    F().DiceFace = 2;
    F().NextTimerTimer(nullptr);
    EXPECT_EQ(SoundNames(), std::vector<String>{"rain.wav"});
}

// Unlike the step for player 1, which blanks the instruction line, this one leaves the prompt
// standing. Both token lists are emptied first, so a payment to the wrong player would show.
TEST_F(TurnsTest, PlayerTwosWeatherStepLeavesTheRollPromptAndPaysPlayerTwo) {
    std::vector<varnix::Part> parts = WeatherParts();
    for (auto& part : parts) part.Owner = 2;
    SetParts(S(), 2, parts);
    SetTokens(S(), 1, {});
    SetTokens(S(), 2, {});
    S().Phase = varnix::Player2Weather;
    S().RollNumber = 2;
    F().DiceFace = 1;
    F().SetPlayerInstruction(2, RollText);
    F().NextTimerTimer(nullptr);
    EXPECT_EQ(Caption(F().InstructionPanel), Prompt(2, RollText));
    EXPECT_EQ(TokensOf(S(), 2), (Tokens{SUN, SUN}));
    EXPECT_TRUE(TokensOf(S(), 1).empty());
    EXPECT_EQ(S().Phase, varnix::Player2Roll);
    EXPECT_EQ(S().RollNumber, 3);
}

TEST_F(TurnsTest, TheThirdWeatherStepLeadsToTheBuyStep) {
    // Any number from 3 up ends the rolls, so a value that is too large still reaches the buy
    // phase and is set back to 1.
    for (std::int32_t rollNumber : {3, 4, 1000}) {
        S().Phase = varnix::Player1Weather;
        S().RollNumber = rollNumber;
        F().DiceFace = 3;
        F().ComputerRollTimer->Enabled = true;
        F().NextTimerTimer(nullptr);
        EXPECT_EQ(S().RollNumber, 1);
        EXPECT_EQ(S().Phase, varnix::Player1Buy);
        EXPECT_FALSE(F().ComputerRollTimer->Enabled);
        EXPECT_TRUE(F().NextTimer->Enabled);
        // The first tick only changed the phase; this second one runs the buy step. Buying is
        // switched off again below so that the next pass proves it anew.
        F().NextTimerTimer(nullptr);
        EXPECT_TRUE(F().BuyingAllowed);
        EXPECT_EQ(Caption(F().InstructionPanel), Prompt(1, F().BuyPrompt));
        F().BuyingAllowed = false;
    }
    // A roll number below 3 from a damaged game is counted up by one.
    S().Phase = varnix::Player2Weather;
    S().RollNumber = -7;
    F().NextTimerTimer(nullptr);
    EXPECT_EQ(S().RollNumber, -6);
    EXPECT_EQ(S().Phase, varnix::Player2Roll);
}

// ---- The turn machine

TEST_F(TurnsTest, TicksThatRunNoStepOnlySwitchTheTimerOff) {
    // Three groups of rows: phases for which there is no step, among them the two ends of the
    // 32-bit range, roll phases while the die is still rolling, and roll or weather phases during
    // the opening round. The lowest value is written as a subtraction because 2147483648 does not
    // fit a 32-bit int.
    const struct {
        std::int32_t Phase;
        bool Rolling;
        bool Opening;
    } cases[] = {
        {varnix::Player1Wins, false, false}, {varnix::Player2Wins, false, false},
        {13, false, false},                  {0, false, false},
        {-2147483647 - 1, false, false},     {2147483647, false, false},
        {varnix::Player1Roll, true, false},  {varnix::Player2Roll, true, false},
        {varnix::Player1Roll, false, true},  {varnix::Player2Roll, false, true},
        {varnix::Player1Weather, false, true}, {varnix::Player2Weather, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("phase " + std::to_string(c.Phase));
        S().Phase = c.Phase;
        S().OpeningRound = c.Opening;
        S().RollNumber = 2;
        F().Rolling = c.Rolling;
        F().DiceFace = 1;
        F().SetInstruction("unchanged");
        F().ShowBigMessage("unchanged");
        // Switched on by hand, since the handler is called directly and the test must see it go
        // off.
        F().NextTimer->Enabled = true;
        headless::ClearSounds();
        const Tokens tokens = TokensOf(S(), 1);
        F().NextTimerTimer(nullptr);
        EXPECT_FALSE(F().NextTimer->Enabled);
        EXPECT_EQ(S().Phase, c.Phase);
        EXPECT_EQ(S().RollNumber, 2);
        // SetInstruction puts four spaces before the text, so the marker comes back with them.
        EXPECT_EQ(Caption(F().InstructionPanel), "    unchanged");
        EXPECT_EQ(Caption(F().Info1Label), "unchanged");
        EXPECT_TRUE(headless::Sounds().empty());
        EXPECT_EQ(TokensOf(S(), 1), tokens);
        EXPECT_FALSE(F().BuyingAllowed);
    }
}

TEST_F(TurnsTest, TheRollStepPromptsAndReadiesTheRollControls) {
    // A later roll clears the weather message; the first names the player.
    S().Phase = varnix::Player2Roll;
    S().RollNumber = 2;
    S().IsComputer[1] = false;
    // Disabled before both halves, so that the step for a person must enable the button and the
    // step for a computer must leave it alone.
    F().RollButton->Enabled = false;
    F().ShowBigMessage("Rain!");
    F().NextTimerTimer(nullptr);
    EXPECT_EQ(Caption(F().Info1Label), "");
    EXPECT_EQ(Caption(F().InstructionPanel), Prompt(2, RollText));
    EXPECT_TRUE(F().RollButton->Enabled);
    EXPECT_FALSE(F().ComputerRollTimer->Enabled);
    EXPECT_FALSE(F().NextTimer->Enabled);

    S().RollNumber = 1;
    S().IsComputer[1] = true;
    F().RollButton->Enabled = false;
    F().NextTimerTimer(nullptr);
    EXPECT_EQ(Caption(F().Info1Label), "Player 2 (Computer)");
    EXPECT_FALSE(F().RollButton->Enabled);
    EXPECT_TRUE(F().ComputerRollTimer->Enabled);
}

TEST_F(TurnsTest, TheComputerTimersAtEachMomentOfTheTurn) {
    // Keep means that the step does not touch the timer. A single run could not tell this from On
    // or Off, so each row runs twice, once with all timers off and once with all on.
    enum S3 { Keep, On, Off };
    struct Row {
        const char* Moment;
        std::function<void()> Run;
        S3 Roll, Buy, Lay, EndTurn, Unbuy, Unbuy2;
    };
    const auto step = [this](std::int32_t phase, bool computer, std::int32_t rollNumber) {
        // The row is only described here and runs later, inside the loop, after the timers have
        // been preset. The arguments are therefore captured by value; references to them would be
        // dead by then.
        return [this, phase, computer, rollNumber] {
            S().Phase = phase;
            S().IsComputer[0] = computer;
            S().RollNumber = rollNumber;
            F().Rolling = false;
            F().DiceFace = 3;
            F().NextTimerTimer(nullptr);
        };
    };
    const Row rows[] = {
        {"roll step, computer", step(11, true, 1), On, Keep, Keep, Keep, Keep, Keep},
        {"roll step, person", step(11, false, 1), Off, Keep, Keep, Keep, Keep, Keep},
        {"weather step after roll 1", step(12, false, 1), Keep, Keep, Keep, Keep, Keep, Keep},
        {"weather step after roll 3", step(12, true, 3), Off, Keep, Keep, Keep, Keep, Keep},
        {"buy step, computer", step(14, true, 1), Keep, On, Off, Off, Off, Off},
        {"buy step, person", step(14, false, 1), Keep, Off, Off, Off, Off, Off},
        {"end of turn",
         [this] {
             S().Phase = 14;
             F().EndButtonClick(nullptr);
         },
         Keep, Keep, Off, Off, Keep, Keep},
    };
    // The order must match the order of the fields gathered in the expected array below, as the
    // two are paired by index.
    TTimer* TForm1::*timers[] = {&TForm1::ComputerRollTimer,    &TForm1::ComputerBuyTimer,
                                 &TForm1::ComputerLayTimer,     &TForm1::ComputerEndTurnTimer,
                                 &TForm1::ComputerUnbuyTimer,   &TForm1::ComputerUnbuy2Timer};
    for (const Row& row : rows) {
        for (bool before : {false, true}) {
            SCOPED_TRACE(std::string(row.Moment) + (before ? ", timers on" : ", timers off"));
            for (auto timer : timers) (F().*timer)->Enabled = before;
            row.Run();
            const S3 expected[] = {row.Roll, row.Buy, row.Lay, row.EndTurn, row.Unbuy, row.Unbuy2};
            for (int i = 0; i < 6; ++i) {
                // With the timers on beforehand, Keep expects on and Off expects off; with them
                // off beforehand, both expect off and only On differs.
                const bool want = expected[i] == Keep ? before : expected[i] == On;
                EXPECT_EQ((F().*timers[i])->Enabled(), want) << "timer " << i;
            }
        }
    }
}

TEST_F(TurnsTest, TheBuyStepShowsEndTurnToAPersonOnly) {
    F().ShowRollControls();  // End Turn hidden, the number rolled shown
    S().IsComputer[1] = true;
    S().Phase = varnix::Player2Buy;
    // A part in hand with its first cell chosen is left over on purpose, to show that the buy step
    // drops both.
    F().PartInHand = LEAF;
    F().FirstCellSelected = true;
    F().NextTimerTimer(nullptr);
    EXPECT_TRUE(F().BuyingAllowed);
    EXPECT_EQ(F().PartInHand, 0);
    EXPECT_FALSE(F().FirstCellSelected);
    EXPECT_FALSE(F().EndButton->Visible);
    EXPECT_TRUE(F().DiceLabel->Visible);

    // Brings back the roll layout, so that the second half proves the swap from the number rolled
    // to the End Turn button for a person.
    F().ShowRollControls();
    S().Phase = varnix::Player1Buy;
    F().EndButton->Enabled = false;
    F().NextTimerTimer(nullptr);
    EXPECT_TRUE(F().EndButton->Visible);
    EXPECT_TRUE(F().EndButton->Enabled);
    EXPECT_FALSE(F().DiceLabel->Visible);
    EXPECT_FALSE(F().NextTimer->Enabled);
}

TEST_F(TurnsTest, TheBuyPromptByStemAndTokens) {
    const struct {
        bool HasStem;
        Tokens Held;
        const char* Expected;  // null: the cannot-buy prompt; "" the buy prompt
    } cases[] = {
        {true, {WATER, WATER}, ""},
        {true, {SUN}, nullptr},
        {false, {WATER, WATER, SUN, SUN, CO2, CO2}, "first"},
        {false, {}, "first"},
    };
    for (const auto& c : cases) {
        // The STEM is looked at before the tokens: without one, the first-STEM prompt appears both
        // for a player with six tokens and for one with none.
        S().HasStem[0] = c.HasStem;
        SetTokens(S(), 1, c.Held);
        S().Phase = varnix::Player1Buy;
        F().NextTimerTimer(nullptr);
        // Null is tested first, so a String is not built from a null pointer.
        const String expected = c.Expected == nullptr      ? F().CannotBuyPrompt
                                : String(c.Expected) == "" ? F().BuyPrompt
                                                           : FirstStemText;
        EXPECT_EQ(Caption(F().InstructionPanel), Prompt(1, expected));
    }
}

// ---- End Turn

TEST_F(TurnsTest, EndTurnOutsideABuyPhaseOnlyClicksAndStopsTheComputersTimers) {
    // None of these is a buy phase. BuyingAllowed is set before each click and must survive it,
    // which shows that the hand-over is skipped while the button and the two computer timers are
    // still switched off.
    for (std::int32_t phase : {11, 12, 21, 22, 41, 42, 0}) {
        for (bool sound : {true, false}) {
            S().Phase = phase;
            F().SoundOn = sound;
            F().NextTimer->Enabled = false;
            F().EndButton->Enabled = true;
            F().ComputerEndTurnTimer->Enabled = true;
            F().ComputerLayTimer->Enabled = true;
            F().BuyingAllowed = true;
            headless::ClearSounds();
            F().EndButtonClick(nullptr);
            EXPECT_EQ(S().Phase, phase);
            EXPECT_EQ(SoundNames(), sound ? std::vector<String>{"click.wav"} : std::vector<String>{});
            EXPECT_FALSE(F().EndButton->Enabled);
            EXPECT_FALSE(F().ComputerEndTurnTimer->Enabled);
            EXPECT_FALSE(F().ComputerLayTimer->Enabled);
            EXPECT_FALSE(F().NextTimer->Enabled);
            EXPECT_TRUE(F().BuyingAllowed);
        }
    }
}

TEST_F(TurnsTest, EndTurnOfPlayerTwoGoesBackToPlayerOne) {
    S().IsComputer[1] = false;
    EnterBuyPhase(2);
    S().OpeningRound = false;
    F().EndButtonClick(nullptr);
    EXPECT_EQ(S().Phase, varnix::Player1Roll);
    EXPECT_FALSE(F().BuyingAllowed);
    // The click changes phase and borders only; the roll step itself is left to the next tick.
    EXPECT_TRUE(F().NextTimer->Enabled);
    EXPECT_EQ(F().Player1Panel->BorderStyle(), bsSingle);
    EXPECT_EQ(F().Player1Panel->BorderWidth(), 4);
    EXPECT_EQ(F().Player2Panel->BorderStyle(), bsNone);
    EXPECT_EQ(F().Player2Panel->BorderWidth(), 0);
}

// In this round End Turn leads from one buy phase straight to the other, and the flag drops only
// when player 2 ends. It has to be cleared by then, because a roll phase with the flag set runs no
// step and the game would stand still.
TEST_F(TurnsTest, TheOpeningRoundIsTwoBuyPhasesWithoutRolls) {
    S().OpeningRound = true;
    S().IsComputer[1] = false;
    EnterBuyPhase(1);
    EXPECT_TRUE(F().BuyingAllowed);
    F().EndButtonClick(nullptr);
    EXPECT_EQ(S().Phase, varnix::Player2Buy);
    EXPECT_TRUE(S().OpeningRound);
    // Buying stays open across the hand-over, and the player's name is already shown, both before
    // the buy step of player 2 has run.
    EXPECT_TRUE(F().BuyingAllowed);
    EXPECT_TRUE(F().NextTimer->Enabled);
    EXPECT_EQ(Caption(F().Info1Label), "Player 2 (Human)");
    F().NextTimerTimer(nullptr);  // player 2's buy step
    EXPECT_EQ(Caption(F().InstructionPanel), Prompt(2, F().BuyPrompt));
    F().EndButtonClick(nullptr);
    EXPECT_EQ(S().Phase, varnix::Player1Roll);
    EXPECT_FALSE(S().OpeningRound);
    EXPECT_FALSE(F().BuyingAllowed);
    F().NextTimerTimer(nullptr);
    EXPECT_EQ(Caption(F().InstructionPanel), Prompt(1, RollText));
}

TEST_F(TurnsTest, APartInHandAtEndTurnIsNotRefundedAndIsLostAtTheNextBuyStep) {
    EnterBuyPhase(1);
    F().LeafImageClick(nullptr);
    ASSERT_EQ(F().PartInHand, LEAF);
    ASSERT_TRUE(UserPressCell(F(), 5, 23));
    ASSERT_TRUE(F().FirstCellSelected);
    // Taken after the purchase, so the price is already gone. The same list after End Turn and
    // after the later buy step means that nothing is given back.
    const Tokens paid = TokensOf(S(), 1);
    F().EndButtonClick(nullptr);
    EXPECT_EQ(F().PartInHand, LEAF);
    EXPECT_TRUE(F().FirstCellSelected);
    EXPECT_EQ(TokensOf(S(), 1), paid);
    // Jumps over the rolls of player 2. The hand is shared by both players, so the buy step of
    // player 2 also discards the part that player 1 bought.
    S().Phase = varnix::Player2Buy;
    F().NextTimerTimer(nullptr);
    EXPECT_EQ(F().PartInHand, 0);
    EXPECT_FALSE(F().FirstCellSelected);
    EXPECT_EQ(TokensOf(S(), 1), paid);
}

}  // namespace
