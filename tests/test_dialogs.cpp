// The two dialogs: "Game Options" (player kinds, sound switches, the step
// of the turn machine when it closes) and "Game Modified" (the answer and
// the keyboard focus).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/Harness.h"

namespace {

// The four leading spaces are part of the text the panel shows, and the comparisons below are
// exact, so they must stay.
const char* const FirstRollPrompt = "    Player 1: Click ROLL to roll die.";

// Wraps the caption in a String, so that a check against a literal compares the text itself and a
// failed check prints it.
String CaptionOf(TControl* control) { return String(control->Caption()); }

// Position and size, not two corners: {72, 8, 134, 29} reaches to 72 + 134 = 206 on the right and
// 8 + 29 = 37 at the bottom.
struct Bounds {
    int Left, Top, Width, Height;
};
// Uses EXPECT, not ASSERT, so one wrong edge does not hide the others. The control's name goes
// into the message because a failure is reported at a line in this helper, which is the same for
// every caller.
void ExpectBounds(TControl* c, Bounds b) {
    EXPECT_EQ(c->Left(), b.Left) << c->Name;
    EXPECT_EQ(c->Top(), b.Top) << c->Name;
    EXPECT_EQ(c->Width(), b.Width) << c->Name;
    EXPECT_EQ(c->Height(), b.Height) << c->Name;
}
// The sign of the height matters. In the VCL a negative Font Height measures the characters
// without their internal leading, a positive one measures the whole cell, so -16 and 16 are
// different sizes.
void ExpectFont(TControl* c, const char* name, int height) {
    EXPECT_EQ(String(c->Font->Name()), name) << c->Name;
    EXPECT_EQ(c->Font->Height(), height) << c->Name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Game Options: the form

TEST(OptionsDialog, IsBuiltAsDescribed) {
    Harness h;
    h.Start();
    TOptionsForm& o = *OptionsForm;
    EXPECT_EQ(CaptionOf(&o), "Game Options");
    EXPECT_EQ(o.Position(), poScreenCenter);
    EXPECT_EQ(o.BorderStyle(), bsSizeable);
    // Every control lies inside the client area.
    EXPECT_GE(o.ClientWidth(), 265);
    // Both limits are the far edges of the controls checked below: 144 + 121 = 265 for Player2, 16
    // + 249 = 265 for SoundBox, and 240 + 33 = 273 for OKButton. Moving or resizing one of these
    // means working the limits out again.
    EXPECT_GE(o.ClientHeight(), 273);

    EXPECT_EQ(CaptionOf(o.Label1), "Game Options");
    ExpectBounds(o.Label1, {72, 8, 134, 29});
    ExpectFont(o.Label1, "Comic Sans MS", -21);

    // The order of the items is a rule, not a matter of looks: index 0 is "Human" and index 1 is
    // "Computer", and the cases further down choose and check the player kinds by these indexes.
    for (TRadioGroup* group : {o.Player1, o.Player2}) {
        EXPECT_EQ(group->Parent(), &o);
        EXPECT_EQ(group->Items(), (std::vector<String>{"Human", "Computer"}));
        ExpectFont(group, "Comic Sans MS", -16);
    }
    EXPECT_EQ(CaptionOf(o.Player1), "Player 1");
    EXPECT_EQ(CaptionOf(o.Player2), "Player 2");
    ExpectBounds(o.Player1, {16, 40, 121, 89});
    ExpectBounds(o.Player2, {144, 40, 121, 89});

    EXPECT_EQ(CaptionOf(o.OKButton), "OK");
    ExpectBounds(o.OKButton, {96, 240, 89, 33});
    EXPECT_EQ(CaptionOf(o.SoundBox), "Sound");
    ExpectBounds(o.SoundBox, {16, 136, 249, 97});
    ExpectFont(o.SoundBox, "Comic Sans MS", -16);

    // "All Sound FX" above "Weather FX", both inside the group box.
    EXPECT_EQ(CaptionOf(o.AllSoundBox), "All Sound FX");
    EXPECT_EQ(CaptionOf(o.WeatherBox), "Weather FX");
    EXPECT_EQ(o.AllSoundBox->Parent(), o.SoundBox);
    EXPECT_EQ(o.WeatherBox->Parent(), o.SoundBox);
    // These positions count from the corner of SoundBox, the parent, not from the form. The lower
    // box ends at 64 + 17 = 81, inside the group box's height of 97.
    ExpectBounds(o.AllSoundBox, {16, 32, 129, 17});
    ExpectBounds(o.WeatherBox, {16, 64, 129, 17});

    // Tab order is counted separately within each parent, so it starts again at 0 inside SoundBox.
    // There "Weather FX" comes first, although it stands below "All Sound FX".
    EXPECT_EQ(o.Player1->TabOrder(), 0);
    EXPECT_EQ(o.Player2->TabOrder(), 1);
    EXPECT_EQ(o.OKButton->TabOrder(), 2);
    EXPECT_EQ(o.SoundBox->TabOrder(), 3);
    EXPECT_EQ(o.WeatherBox->TabOrder(), 0);
    EXPECT_EQ(o.AllSoundBox->TabOrder(), 1);
}

// ---------------------------------------------------------------------------
// Game Options: what the dialog shows and what it takes back

struct Settings {
    // The cases fill these structs by position, so a new or moved field shifts the meaning of
    // every row in the table.
    bool Player1Computer, Player2Computer, SoundOn, WeatherSoundOn;
};
struct Shown {
    // Indexes into the items "Human" and "Computer", so 0 and 1 stand for false and true in
    // Settings.
    int Player1Index, Player2Index;
    // The tick and the enabled state of "Weather FX" are kept apart because they vary
    // independently: the box can be usable and unticked, or greyed and still ticked.
    bool AllSoundChecked, WeatherChecked, WeatherEnabled;
};
struct OptionsCase {
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique there and hold letters, digits and underscores only.
    const char* Label;
    // Before is written straight into the main form's fields, ShownWhenOpened is compared before
    // Act touches anything, and After is compared with the same fields once the dialog has closed.
    Settings Before;
    Shown ShownWhenOpened;
    // What the user (or the program) does in the open dialog.
    std::function<void(TOptionsForm&)> Act;
    // True closes the dialog by its caption button instead of "OK". Both ways take the choices
    // over: BothHumanClosedByCaption changes Player 2 and expects the change to stick.
    bool CloseByCaption;
    Settings After;
};

class OptionsSettingsTest : public ::testing::TestWithParam<OptionsCase> {};

// Sets the main form's fields, opens the dialog through its menu item and does the user's part
// inside the modal handler. The handler runs while the menu call is still in progress, so when
// that call returns the dialog has closed and the fields can be compared.
TEST_P(OptionsSettingsTest, ShowsTheFieldsAndTakesTheChoicesBack) {
    const OptionsCase& c = GetParam();
    Harness h;
    h.Start();
    TForm1& f = h.Form();
    f.GameState.IsComputer[0] = c.Before.Player1Computer;
    f.GameState.IsComputer[1] = c.Before.Player2Computer;
    f.SoundOn = c.Before.SoundOn;
    f.WeatherSoundOn = c.Before.WeatherSoundOn;

    // A failing ASSERT inside the handler leaves just the lambda, not the test. This flag tells
    // the test body that the handler ran and got the expected form; without it a dialog that never
    // opened could pass the cases where nothing changes.
    bool opened = false;
    headless::SetModalHandler([&](TForm& form) {
        ASSERT_EQ(&form, OptionsForm);
        opened = true;
        TOptionsForm& o = *OptionsForm;
        // The computer player is held for as long as the dialog is open; the check after the menu
        // call makes sure that it is released again.
        EXPECT_TRUE(f.ComputerPaused);
        EXPECT_EQ(o.Player1->ItemIndex(), c.ShownWhenOpened.Player1Index);
        EXPECT_EQ(o.Player2->ItemIndex(), c.ShownWhenOpened.Player2Index);
        EXPECT_EQ(o.AllSoundBox->Checked(), c.ShownWhenOpened.AllSoundChecked);
        EXPECT_EQ(o.WeatherBox->Checked(), c.ShownWhenOpened.WeatherChecked);
        EXPECT_EQ(o.WeatherBox->Enabled(), c.ShownWhenOpened.WeatherEnabled);
        // Act may be null, and calling an empty std::function throws std::bad_function_call.
        if (c.Act) c.Act(o);
        if (c.CloseByCaption)
            headless::UserCloseByCaption(&o);
        else
            EXPECT_TRUE(headless::UserClick(o.OKButton));
        // Closing takes effect at once, while the handler is still running.
        EXPECT_FALSE(o.IsModalShowing());
    });
    ASSERT_TRUE(headless::UserMenu(f.Preferences1));
    ASSERT_TRUE(opened);

    EXPECT_EQ(bool(f.GameState.IsComputer[0]), c.After.Player1Computer);
    EXPECT_EQ(bool(f.GameState.IsComputer[1]), c.After.Player2Computer);
    EXPECT_EQ(f.SoundOn, c.After.SoundOn);
    EXPECT_EQ(f.WeatherSoundOn, c.After.WeatherSoundOn);
    EXPECT_FALSE(f.ComputerPaused);
    // "Weather FX" can be used exactly while "All Sound FX" is ticked.
    EXPECT_EQ(OptionsForm->WeatherBox->Enabled(), OptionsForm->AllSoundBox->Checked());
}

// Each row reads: label, fields before, what the dialog shows, the action, closed by caption or
// not, fields after. In ShowsTheCurrentKindsAndSwitches, {true, false, true, false} must appear as
// radio indexes 1 and 0, sound ticked, weather unticked but enabled, and must come back unchanged.
// Its kinds are the reverse of those in most rows, so fixed indexes in the dialog would be
// noticed.
INSTANTIATE_TEST_SUITE_P(
    OptionsDialog, OptionsSettingsTest,
    ::testing::Values(
        OptionsCase{"NothingChanged", {false, true, true, true}, {0, 1, true, true, true},
                    nullptr, false, {false, true, true, true}},
        OptionsCase{"BothComputer", {false, true, true, true}, {0, 1, true, true, true},
                    [](TOptionsForm& o) { headless::UserChooseRadio(o.Player1, 1); }, false,
                    {true, true, true, true}},
        OptionsCase{"BothHumanClosedByCaption", {false, true, true, true},
                    {0, 1, true, true, true},
                    [](TOptionsForm& o) { headless::UserChooseRadio(o.Player2, 0); }, true,
                    {false, false, true, true}},
        OptionsCase{"ShowsTheCurrentKindsAndSwitches", {true, false, true, false},
                    {1, 0, true, false, true}, nullptr, false, {true, false, true, false}},
        OptionsCase{"WeatherSoundOffAlone", {false, true, true, true}, {0, 1, true, true, true},
                    [](TOptionsForm& o) { headless::UserClick(o.WeatherBox); }, false,
                    {false, true, true, false}},
        // Unticking "All Sound FX" greys "Weather FX" but leaves its tick;
        // the weather sounds go off all the same, and the greyed box
        // ignores the user.
        OptionsCase{"AllSoundOffGreysWeatherWithItsTick", {false, true, true, true},
                    {0, 1, true, true, true},
                    [](TOptionsForm& o) {
                        headless::UserClick(o.AllSoundBox);
                        EXPECT_FALSE(o.WeatherBox->Enabled());
                        EXPECT_TRUE(o.WeatherBox->Checked());
                        // UserClick returns false when the control does not take the click, so
                        // this checks the refusal itself and the next line its lack of effect.
                        EXPECT_FALSE(headless::UserClick(o.WeatherBox));
                        EXPECT_TRUE(o.WeatherBox->Checked());
                    },
                    false, {false, true, false, false}},
        // At the next showing "Weather FX" is unticked and greyed; ticking
        // "All Sound FX" enables it and leaves it unticked.
        OptionsCase{"SoundOnAgainLeavesWeatherOff", {false, true, false, false},
                    {0, 1, false, false, false},
                    [](TOptionsForm& o) {
                        // A click toggles the box. Both switches start off in this row, so this
                        // one click turns the sound on.
                        headless::UserClick(o.AllSoundBox);
                        EXPECT_TRUE(o.WeatherBox->Enabled());
                        EXPECT_FALSE(o.WeatherBox->Checked());
                    },
                    true, {false, true, true, false}},
        // Only an index of 1 means "Computer".
        OptionsCase{"NoItemChosenCountsAsHuman", {true, true, true, true},
                    {1, 1, true, true, true},
                    [](TOptionsForm& o) { o.Player1->ItemIndex = -1; }, false,
                    {false, true, true, true}}),
    [](const ::testing::TestParamInfo<OptionsCase>& info) { return info.param.Label; });

// The sequence of the greyed case over two showings: the box is left as
// the last showing left it.
TEST(OptionsDialog, KeepsTheGreyedWeatherBoxBetweenShowings) {
    // One Harness serves both showings, since the point is what the same form object carries from
    // the first to the second.
    Harness h;
    h.Start();
    TForm1& f = h.Form();
    // The first showing ends with "Weather FX" greyed but still ticked, while the field behind it
    // is already false. A single click switches the sound off, so the test relies on the sound
    // being on after Start().
    headless::SetModalHandler([](TForm&) {
        headless::UserClick(OptionsForm->AllSoundBox);
        headless::UserClick(OptionsForm->OKButton);
    });
    headless::UserMenu(f.Preferences1);
    EXPECT_FALSE(f.SoundOn);
    EXPECT_FALSE(f.WeatherSoundOn);

    // The second showing must follow the fields and not the leftover tick, hence unticked here.
    headless::SetModalHandler([](TForm&) {
        EXPECT_FALSE(OptionsForm->AllSoundBox->Checked());
        EXPECT_FALSE(OptionsForm->WeatherBox->Checked());
        EXPECT_FALSE(OptionsForm->WeatherBox->Enabled());
        // The order matters: "Weather FX" is greyed until "All Sound FX" is ticked, and a click on
        // a greyed box is ignored. With these two lines swapped, WeatherSoundOn would stay false.
        headless::UserClick(OptionsForm->AllSoundBox);
        headless::UserClick(OptionsForm->WeatherBox);
        headless::UserClick(OptionsForm->OKButton);
    });
    headless::UserMenu(f.Preferences1);
    EXPECT_TRUE(f.SoundOn);
    EXPECT_TRUE(f.WeatherSoundOn);
}

// ---------------------------------------------------------------------------
// Game Options: the step of the turn machine when the dialog closes

struct ClosingStepCase {
    const char* Label;
    // Arrange sets up the main form before the dialog opens, Act runs inside the open dialog
    // before "OK", and Check looks at the main form after the menu call has returned.
    std::function<void(TForm1&)> Arrange;
    std::function<void(TOptionsForm&)> Act;  // null: just "OK"
    std::function<void(TForm1&)> Check;
};

class ClosingStepTest : public ::testing::TestWithParam<ClosingStepCase> {};

TEST_P(ClosingStepTest, RunsOneStepForThePhase) {
    const ClosingStepCase& c = GetParam();
    Harness h;
    h.Start();
    TForm1& f = h.Form();
    // Lets a case tell whether the closing step wrote to the panel: if Check still finds "marker",
    // nothing did. It is set before Arrange so that an arrangement which runs part of the game can
    // replace it.
    f.InstructionPanel->Caption = "marker";
    c.Arrange(f);
    headless::SetModalHandler([&](TForm&) {
        if (c.Act) c.Act(*OptionsForm);
        headless::UserClick(OptionsForm->OKButton);
    });
    // The step runs within this call, so Check can follow directly without advancing the time.
    ASSERT_TRUE(headless::UserMenu(f.Preferences1));
    c.Check(f);
    EXPECT_FALSE(f.ComputerPaused);
}

namespace {

// Player 1's buy phase, with a LEAF bought and not yet laid.
void ArrangeBuyPhaseWithLeafInHand(TForm1& f) {
    // Calls the timer's handler directly instead of waiting for a tick, so the game itself opens
    // the buy phase and sets BuyingAllowed. The LEAF is then bought by a click, which leaves real
    // payment and hand state for the dialog to undo.
    f.GameState.Phase = 14;
    f.NextTimerTimer(&f);
    ASSERT_TRUE(f.BuyingAllowed);
    ASSERT_TRUE(headless::UserClick(f.LeafImage));
    ASSERT_EQ(f.PartInHand, 1);
    // Player 1 starts with 10 tokens and the LEAF costs three, so 10 - 3 = 7. The case that gives
    // the part back expects 10 again.
    ASSERT_EQ(f.GameState.TokenCount[0], 7);  // SUN, WATER, WATER paid
}

}  // namespace

// The rows that set no phase use the state after Start(), which is Player 1's first roll. Player 2
// is a computer there and Player 1 a person, and several rows rely on that without setting it.
INSTANTIATE_TEST_SUITE_P(
    OptionsDialog, ClosingStepTest,
    ::testing::Values(
        ClosingStepCase{"FirstRollRepeatsTheRollStep",
                        [](TForm1& f) {
                            // Leaves a message, a disabled button and a pending tick behind, so
                            // that each check below can pass only if the step put that part right.
                            f.ShowBigMessage("Wind!");
                            f.RollButton->Enabled = false;
                            f.NextTimer->Enabled = true;
                        },
                        nullptr,
                        [](TForm1& f) {
                            EXPECT_EQ(CaptionOf(f.InstructionPanel), FirstRollPrompt);
                            EXPECT_EQ(CaptionOf(f.Info1Label), "Player 1 (Human)");
                            EXPECT_TRUE(f.RollButton->Enabled);
                            EXPECT_FALSE(f.NextTimer->Enabled);
                        }},
        ClosingStepCase{"LaterRollOfAComputerClearsTheMessageAndStartsItsRollTimer",
                        [](TForm1& f) {
                            // Phase 21 is Player 2's roll. As that side is a computer, the prompt
                            // appears but the button stays disabled and the roll timer starts
                            // instead.
                            f.GameState.Phase = 21;
                            f.GameState.RollNumber = 2;
                            f.RollButton->Enabled = false;
                            f.ShowBigMessage("Rain!");
                        },
                        nullptr,
                        [](TForm1& f) {
                            EXPECT_EQ(CaptionOf(f.InstructionPanel),
                                      "    Player 2: Click ROLL to roll die.");
                            // On a later roll the message is cleared to nothing, whereas the first
                            // roll puts the player and kind there.
                            EXPECT_EQ(CaptionOf(f.Info1Label), "");
                            EXPECT_FALSE(f.RollButton->Enabled);
                            EXPECT_TRUE(f.ComputerRollTimer->Enabled);
                        }},
        ClosingStepCase{"RollPhaseWhileTheDieRollsDoesNothing",
                        [](TForm1& f) {
                            f.Rolling = true;
                            f.NextTimer->Enabled = true;
                        },
                        nullptr,
                        [](TForm1& f) {
                            EXPECT_EQ(CaptionOf(f.InstructionPanel), "marker");
                            // Doing nothing refers to the roll step: the pending tick is cancelled
                            // even so.
                            EXPECT_FALSE(f.NextTimer->Enabled);
                            f.Rolling = false;
                        }},
        ClosingStepCase{"RollPhaseOfAnOpeningRoundDoesNothing",
                        [](TForm1& f) {
                            // The same phase and side as in the later-roll row above, so it is
                            // OpeningRound that keeps the prompt unwritten and the roll timer off.
                            f.GameState.Phase = 21;
                            f.GameState.OpeningRound = true;
                        },
                        nullptr,
                        [](TForm1& f) {
                            EXPECT_EQ(CaptionOf(f.InstructionPanel), "marker");
                            EXPECT_FALSE(f.ComputerRollTimer->Enabled);
                        }},
        // The pending weather step runs now, and only once: the tick that
        // was due is cancelled.
        ClosingStepCase{"WeatherPhaseRunsThePendingWeatherStepOnce",
                        [](TForm1& f) {
                            f.GameState.Phase = 12;
                            f.DiceFace = 3;  // Wind: one CO2 for the open STEM end
                            f.NextTimer->Enabled = true;
                        },
                        nullptr,
                        [](TForm1& f) {
                            EXPECT_EQ(f.GameState.Phase, 11);
                            EXPECT_EQ(f.GameState.RollNumber, 2);
                            // The starting 10 tokens plus the one CO2 make 11.
                            EXPECT_EQ(f.GameState.TokenCount[0], 11);
                            // Gives a tick that was not cancelled the time to fire; tokens and
                            // prompt must be the same afterwards.
                            headless::Advance(1000);
                            EXPECT_EQ(f.GameState.TokenCount[0], 11);
                            // The text carries no roll number, so the constant fits here too,
                            // although RollNumber is now 2.
                            EXPECT_EQ(CaptionOf(f.InstructionPanel), FirstRollPrompt);
                        }},
        // A part in hand goes back for its price; the buy phase starts
        // anew for the person.
        ClosingStepCase{"BuyPhaseGivesThePartInHandBack", ArrangeBuyPhaseWithLeafInHand, nullptr,
                        [](TForm1& f) {
                            EXPECT_EQ(f.PartInHand, 0);
                            EXPECT_FALSE(f.FirstCellSelected);
                            EXPECT_TRUE(f.BuyingAllowed);
                            // The three tokens paid come back: 7 + 3 = 10.
                            EXPECT_EQ(f.GameState.TokenCount[0], 10);
                            EXPECT_EQ(f.GameState.PartCount[0], 2);
                            EXPECT_TRUE(f.EndButton->Visible);
                            EXPECT_FALSE(f.ComputerBuyTimer->Enabled);
                            // Searching backwards from position 0 can match only at the very
                            // start, so a result of 0 means the caption begins with this text. The
                            // rest of the prompt is left open. The unsigned 0u matches the type
                            // rfind returns.
                            EXPECT_EQ(CaptionOf(f.InstructionPanel).rfind("    Player 1: ", 0),
                                      0u);
                        }},
        // Handed to the computer in its buy phase, the side starts buying.
        ClosingStepCase{"BuyPhaseHandedToTheComputerStartsItsBuying",
                        ArrangeBuyPhaseWithLeafInHand,
                        [](TOptionsForm& o) { headless::UserChooseRadio(o.Player1, 1); },
                        [](TForm1& f) {
                            // The new kind must be in force before the step runs, as the step
                            // decides by it: the same arrangement with a person leaves the buy
                            // timer off. The part in hand is given back in both cases.
                            EXPECT_TRUE(f.GameState.IsComputer[0]);
                            EXPECT_EQ(f.PartInHand, 0);
                            EXPECT_TRUE(f.ComputerBuyTimer->Enabled);
                            EXPECT_FALSE(f.ComputerLayTimer->Enabled);
                            EXPECT_FALSE(f.ComputerEndTurnTimer->Enabled);
                        }},
        ClosingStepCase{"WonGameChangesOnlyTheKinds",
                        [](TForm1& f) {
                            f.GameState.Phase = 41;
                            // Disabled beforehand so that a roll step run by mistake would show.
                            f.RollButton->Enabled = false;
                        },
                        [](TOptionsForm& o) { headless::UserChooseRadio(o.Player1, 1); },
                        [](TForm1& f) {
                            EXPECT_TRUE(f.GameState.IsComputer[0]);
                            EXPECT_EQ(f.GameState.Phase, 41);
                            EXPECT_EQ(CaptionOf(f.InstructionPanel), "marker");
                            EXPECT_FALSE(f.RollButton->Enabled);
                            EXPECT_FALSE(f.ComputerRollTimer->Enabled);
                            EXPECT_FALSE(f.ComputerBuyTimer->Enabled);
                        }}),
    [](const ::testing::TestParamInfo<ClosingStepCase>& info) { return info.param.Label; });

// ---------------------------------------------------------------------------
// Game Modified

TEST(ModifiedDialog, IsBuiltAsDescribed) {
    Harness h;
    h.Start();
    TModifiedForm& m = *ModifiedForm;
    EXPECT_EQ(CaptionOf(&m), "Game Modified");
    EXPECT_EQ(m.ClientWidth(), 306);
    EXPECT_EQ(m.ClientHeight(), 120);
    EXPECT_EQ(m.BorderStyle(), bsDialog);
    EXPECT_EQ(m.FormStyle(), fsStayOnTop);
    EXPECT_EQ(m.Position(), poDesktopCenter);
    EXPECT_EQ(CaptionOf(m.Label1), "This game has not been saved!");
    EXPECT_EQ(CaptionOf(m.Label2), "Are you sure?");
    ExpectFont(m.Label1, "Comic Sans MS", -19);
    ExpectFont(m.Label2, "Comic Sans MS", -19);
    EXPECT_EQ(m.Label1->Left(), 24);
    EXPECT_EQ(m.Label2->Left(), 96);
    EXPECT_EQ(CaptionOf(m.OKButton), "Yes");
    EXPECT_EQ(CaptionOf(m.CancelButton), "No");
    ExpectBounds(m.OKButton, {64, 80, 75, 25});
    ExpectBounds(m.CancelButton, {168, 80, 75, 25});
    // "No" is first in the tab order although it stands to the right of "Yes". The keyboard test
    // below depends on it having the focus at the first showing.
    EXPECT_EQ(m.CancelButton->TabOrder(), 0);
    EXPECT_EQ(m.OKButton->TabOrder(), 1);
    EXPECT_FALSE(m.Confirmed);
}

namespace {

// Shows the dialog as a caller does and returns its answer.
bool Ask(std::function<void(TModifiedForm&)> answer) {
    // The handler runs inside ShowModal, so the answer function must close the dialog itself. The
    // result is read from Confirmed after that; the value ShowModal returns plays no part.
    headless::SetModalHandler([&](TForm& form) {
        ASSERT_EQ(&form, ModifiedForm);
        EXPECT_FALSE(ModifiedForm->Confirmed);  // cleared at the activation
        answer(*ModifiedForm);
    });
    ModifiedForm->ShowModal();
    return ModifiedForm->Confirmed;
}

void PressYes(TModifiedForm& m) { EXPECT_TRUE(headless::UserClick(m.OKButton)); }
void PressNo(TModifiedForm& m) { EXPECT_TRUE(headless::UserClick(m.CancelButton)); }
void CloseByCaption(TModifiedForm& m) { headless::UserCloseByCaption(&m); }

}  // namespace

// All showings share one form, because an old answer could carry over only within the same object.
// Each "No" that follows a "Yes" finds Confirmed left at true, so it passes only if the activation
// cleared it.
TEST(ModifiedDialog, OnlyYesConfirmsAndNoAnswerCarriesOver) {
    Harness h;
    h.Start();
    EXPECT_TRUE(Ask(PressYes));
    EXPECT_FALSE(Ask(PressNo));
    EXPECT_TRUE(Ask(PressYes));
    // Closed by the caption button after a "Yes": the caller reads "No".
    EXPECT_FALSE(Ask(CloseByCaption));
    EXPECT_TRUE(Ask(PressYes));
    // The program setting the answer before a showing changes nothing.
    ModifiedForm->Confirmed = true;
    EXPECT_FALSE(Ask(CloseByCaption));
}

// Needs a form that has not been shown before, because the focus at opening depends on how the
// previous showing was closed.
TEST(ModifiedDialog, EnterAtOnceAnswersNoAndEscapeDoesNotClose) {
    Harness h;
    h.Start();
    TModifiedForm& m = *ModifiedForm;
    const bool answer = Ask([](TModifiedForm& d) {
        EXPECT_EQ(headless::FocusedControl(&d), d.CancelButton);
        // Escape comes first, while the dialog is still open; after Enter there would be nothing
        // left to test it on.
        headless::UserPressKey(&d, headless::Key::Escape);
        EXPECT_TRUE(d.IsModalShowing());
        // Enter presses the focused button, here "No".
        headless::UserPressKey(&d, headless::Key::Enter);
        EXPECT_FALSE(d.IsModalShowing());
    });
    EXPECT_FALSE(answer);
    EXPECT_FALSE(m.IsModalShowing());
}

// A later showing gives the focus back to the button that closed the
// dialog last time.
TEST(ModifiedDialog, ALaterShowingFocusesTheButtonThatClosedItLast) {
    // The same key gives the opposite answer to the test before: after a "Yes", the next showing
    // opens with the focus on "Yes", and Enter alone confirms. The focus survives the closing,
    // while Confirmed is cleared at each showing.
    Harness h;
    h.Start();
    EXPECT_TRUE(Ask(PressYes));
    const bool answer = Ask([](TModifiedForm& d) {
        EXPECT_EQ(headless::FocusedControl(&d), d.OKButton);
        headless::UserPressKey(&d, headless::Key::Enter);
    });
    EXPECT_TRUE(answer);
}
