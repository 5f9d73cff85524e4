// Buying parts by their images and giving them back: the five handlers as
// one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/EngineTesting.h"

namespace {

using namespace enginetest;
using varnix::CO2;
using varnix::FRUIT;
using varnix::LEAF;
using varnix::MINERAL;
using varnix::ROOT;
using varnix::STEM;
using varnix::SUN;
using varnix::TRUNK;
using varnix::WATER;

// One row for each part. The pointers to members let a single loop call any of the five handlers
// and reach its image, so a new part needs only a new row here to join the tests that loop over
// the table.
struct Member {
    const char* Name;
    void (TForm1::*Click)(TObject*);
    std::int32_t Kind;
    // Points to the form's member and not to an image, so the table can be built before a form
    // exists. The image is looked up on the form when it is needed.
    TImage* TForm1::*Image;
    const char* Sound;
    bool BlockedInOpeningRound;
};

// Pictures() returns its copies in this order, and the loops pair row i with copy i. The form's
// own arrays are indexed by Kind - 1 instead, so the tests do not need the rows to be sorted by
// kind.
const Member Members[] = {
    {"LEAF", &TForm1::LeafImageClick, LEAF, &TForm1::LeafImage, "buy.wav", true},
    {"STEM", &TForm1::StemImageClick, STEM, &TForm1::StemImage, "buy.wav", false},
    {"ROOT", &TForm1::RootImageClick, ROOT, &TForm1::RootImage, "buy.wav", false},
    {"TRUNK", &TForm1::TrunkImageClick, TRUNK, &TForm1::TrunkImage, "buy.wav", true},
    {"FRUIT", &TForm1::FruitImageClick, FRUIT, &TForm1::FruitImage, "buyfruit.wav", true},
};

// Enough of every kind for any part, in an order where the first token of
// each kind is not at the front.
const Tokens Rich = {CO2, MINERAL, SUN, WATER, CO2, SUN, MINERAL, WATER, CO2, CO2,
                     SUN, MINERAL, WATER, CO2, MINERAL, SUN};

Tokens Price(std::int32_t kind) {
    // The price is kept in a local so that begin and end come from the same object. A kind that is
    // needed twice appears twice, which makes the list's length the number of payment steps.
    const auto price = varnix::PriceOf(kind);
    return Tokens(price.begin(), price.end());
}

// The list after the price is taken, the first token of each kind first.
Tokens AfterPayment(Tokens held, std::int32_t kind) {
    // Works on its own copy of the held list, so the caller's tokens stay as they were. Each price
    // entry removes the first match and the rest keep their order. An entry without a match is
    // skipped: {WATER, CO2, WATER} paying for a LEAF loses both WATER, has no SUN to give and
    // becomes {CO2}.
    for (std::int32_t token : Price(kind)) {
        auto at = std::find(held.begin(), held.end(), token);
        if (at != held.end()) held.erase(at);
    }
    return held;
}

class BuyingTest : public EngineTest {
protected:
    // Calls the handler directly with no sender. The same click buys when the hand is empty and
    // gives back when this part is in hand, so the tests call it twice for a round trip.
    void Click(const Member& m) { (F().*m.Click)(nullptr); }
    TImage* ImageOf(const Member& m) const { return F().*m.Image; }

    // Copies of the five images' pictures.
    std::vector<std::unique_ptr<TBitmap>> Pictures() const {
        std::vector<std::unique_ptr<TBitmap>> copies;
        for (const Member& m : Members) {
            // Assign copies the bitmap's content, so a later click that changes the image leaves
            // the copy alone. Holding on to the image's own bitmap would compare it with itself.
            auto copy = std::make_unique<TBitmap>();
            copy->Assign(ImageOf(m)->Picture->Bitmap);
            copies.push_back(std::move(copy));
        }
        return copies;
    }

    // A buy phase of player p with the tokens, a LEAF laid (so that the
    // leaf-first rule blocks nothing) and nothing in hand.
    void BuyPhaseWith(int p, const Tokens& tokens) {
        // Tests that loop over the parts rely on this call for a fresh start, as the last pass may
        // have left a part in hand, spent tokens and recorded sounds. Whatever a test wants
        // different in the phase, such as a timer or a part in hand, has to be set after it.
        SetTokens(S(), p, tokens);
        S().HasLeaf[p - 1] = true;
        EnterBuyPhase(p);
    }
};

TEST_F(BuyingTest, APersonBuysEachPartPayingTokenByToken) {
    for (const Member& m : Members) {
        SCOPED_TRACE(m.Name);
        BuyPhaseWith(1, Rich);
        const auto before = Pictures();
        // The counter is a running total over all purchases, so only the difference across the
        // click says anything about this one.
        const std::uint64_t iterations = F().DelayIterations;

        Click(m);

        EXPECT_EQ(F().PartInHand, m.Kind);
        EXPECT_EQ(SoundNames(), std::vector<String>{m.Sound});
        EXPECT_EQ(Caption(F().InstructionPanel), Prompt(1, F().FirstClickPrompts[m.Kind - 1]));
        EXPECT_EQ(TokensOf(S(), 1), AfterPayment(Rich, m.Kind));
        // Each entry of the price takes a pause of 500000 iterations; a price of three entries
        // adds 1500000.
        EXPECT_EQ(F().DelayIterations - iterations, 500000u * Price(m.Kind).size());
        // The bought part's image turns green; the others keep theirs.
        for (std::size_t i = 0; i < std::size(Members); ++i) {
            const TBitmap* expected = Members[i].Kind == m.Kind
                                          ? F().PartGreenBitmaps[m.Kind - 1].get()
                                          : before[i].get();
            EXPECT_TRUE(SamePicture(ImageOf(Members[i])->Picture->Bitmap, expected))
                << Members[i].Name;
        }
        // A person lays the part by hand, so the purchase must not start the computer's laying or
        // buying timers.
        EXPECT_FALSE(F().ComputerLayTimer->Enabled);
        EXPECT_FALSE(F().ComputerBuyTimer->Enabled);
    }
}

TEST_F(BuyingTest, GivingBackRefundsThePriceInOrderAndRefreshesTheImages) {
    // What player 1 sees of a give-back: the tokens, the prompt and the
    // five pictures.
    struct Shown {
        Tokens Held;
        String Prompt;
        std::vector<std::unique_ptr<TBitmap>> Pictures;
    };
    // Takes the whole snapshot in one go. It is used once from inside the sound handler and once
    // after the click, so both moments are judged by the same checks.
    auto shownNow = [this] {
        return Shown{TokensOf(S(), 1), Caption(F().InstructionPanel), Pictures()};
    };
    for (const Member& m : Members) {
        SCOPED_TRACE(m.Name);
        BuyPhaseWith(1, Rich);
        Click(m);
        // The purchase has already played its own sound. It is cleared, and the handler is
        // installed only after the purchase, so that the single record expected below belongs to
        // the give-back.
        headless::ClearSounds();
        const std::uint64_t iterations = F().DelayIterations;
        std::vector<Shown> atSound;
        headless::SetSoundHandler(
            [&](const headless::SoundRecord&) { atSound.push_back(shownNow()); });

        Click(m);
        // The handler holds a reference to atSound, which ends with this pass of the loop. It is
        // removed before the first assertion that could leave the test early.
        headless::SetSoundHandler(nullptr);

        EXPECT_EQ(F().PartInHand, 0);
        EXPECT_FALSE(F().FirstCellSelected);
        // The refund does not restore the old places: the price is appended at the end, in price
        // order. The tokens are the same as before the purchase but their order is not.
        Tokens refunded = AfterPayment(Rich, m.Kind);
        const Tokens price = Price(m.Kind);
        refunded.insert(refunded.end(), price.begin(), price.end());
        EXPECT_EQ(F().DelayIterations - iterations, 500000u * price.size());
        EXPECT_EQ(SoundNames(), std::vector<String>{"unbuy.wav"});
        // The sound comes last: when it plays, the give-back shows whole.
        ASSERT_EQ(atSound.size(), 1u);
        const Shown& sound = atSound.front();
        const Shown after = shownNow();
        // The loop goes over pointers because a Shown owns its pictures through unique_ptr and
        // cannot be copied into an initializer list.
        for (const Shown* shown : {&sound, &after}) {
            SCOPED_TRACE(shown == &after ? "after the click" : "when the sound plays");
            EXPECT_EQ(shown->Held, refunded);
            EXPECT_EQ(shown->Prompt,
                      Prompt(1, varnix::CanBuyAny(S(), 1) ? F().BuyPrompt : F().CannotBuyPrompt));
            for (std::size_t i = 0; i < std::size(Members); ++i) {
                const std::int32_t kind = Members[i].Kind;
                // Affordability is worked out from the state after the refund, so the part just
                // given back must glow again if its price can be paid once more.
                const TBitmap* expected = varnix::CanBuy(S(), 1, kind)
                                              ? F().PartGlowBitmaps[kind - 1].get()
                                              : F().PartBitmaps[kind - 1].get();
                EXPECT_TRUE(SamePicture(shown->Pictures[i].get(), expected)) << Members[i].Name;
            }
        }
    }
}

TEST_F(BuyingTest, AnUnaffordablePartIsRefusedWithTheCantBuySoundForAPersonOnly) {
    // The player's kind decides, whatever the computer's purchase timer is
    // doing.
    const struct {
        const char* Who;
        bool Computer;
        bool BuyTimer;
        bool Sound;
        bool CantBuyPlays;
    } buyers[] = {
        {"person", false, false, true, true},
        {"person, the computer's purchase timer on", false, true, true, true},
        {"person, sound off", false, false, false, false},
        {"computer", true, true, true, false},
        {"computer, its purchase timer off", true, false, true, false},
    };
    for (const auto& b : buyers) {
        for (const Member& m : Members) {
            SCOPED_TRACE(std::string(b.Who) + " " + m.Name);
            S().IsComputer[0] = b.Computer;
            F().SoundOn = b.Sound;
            BuyPhaseWith(1, {});
            // Set after the phase is entered, so that the row's value holds and not the one
            // entering left. This gives combinations such as a person's turn with the computer's
            // purchase timer running.
            F().ComputerBuyTimer->Enabled = b.BuyTimer;
            // A known text that a refusal must leave standing. Any prompt written by the handler
            // would replace it.
            F().SetInstruction("unchanged");
            const auto before = Pictures();
            const bool buyTimer = F().ComputerBuyTimer->Enabled;
            Click(m);
            EXPECT_EQ(F().PartInHand, 0);
            // Only a person with sound on hears the refusal. The row with the timer on still plays
            // it and the computer with its timer off stays silent, so the sound cannot depend on
            // the timer.
            EXPECT_EQ(SoundNames(),
                      b.CantBuyPlays ? std::vector<String>{"cantbuy.wav"} : std::vector<String>{});
            EXPECT_EQ(Caption(F().InstructionPanel), "    unchanged");
            EXPECT_TRUE(TokensOf(S(), 1).empty());
            EXPECT_EQ(F().ComputerBuyTimer->Enabled(), buyTimer);
            EXPECT_FALSE(F().ComputerLayTimer->Enabled);
            for (std::size_t i = 0; i < std::size(Members); ++i)
                EXPECT_TRUE(SamePicture(ImageOf(Members[i])->Picture->Bitmap, before[i].get()));
        }
    }
}

TEST_F(BuyingTest, AGiveBacksPromptIsChosenOnTheTokensAfterTheRefund) {
    // The ten tokens of a new game buy the LEAF alone: with the LEAF paid
    // for nothing is affordable, with its price back the LEAF is again.
    EnterBuyPhase(1);
    F().LeafImageClick(nullptr);
    ASSERT_EQ(F().PartInHand, LEAF);
    // The test needs this gap: nothing is affordable while the LEAF is paid for. Choosing the
    // prompt before the refund would therefore give CannotBuyPrompt, and the check below would
    // notice it.
    ASSERT_FALSE(varnix::CanBuyAny(S(), 1));
    F().LeafImageClick(nullptr);
    EXPECT_EQ(Caption(F().InstructionPanel), Prompt(1, F().BuyPrompt));
}

TEST_F(BuyingTest, AFruitPurchasePlaysItsSoundToTheEndBeforeTheFruitIsTaken) {
    BuyPhaseWith(1, Rich);
    const String promptBefore = Caption(F().InstructionPanel);
    struct AtSoundEnd {
        std::int64_t Now;
        std::int32_t Hand;
        Tokens Held;
        String Prompt;
    };
    std::vector<AtSoundEnd> ends;
    // Records the clock and the state at the moment the sound reports. Since that moment must be
    // start plus the sound's length, the record shows what holds at the sound's end.
    headless::SetSoundHandler([&](const headless::SoundRecord&) {
        ends.push_back({headless::Now(), F().PartInHand, TokensOf(S(), 1),
                        Caption(F().InstructionPanel)});
    });
    const std::int64_t start = headless::Now();

    F().FruitImageClick(nullptr);
    headless::SetSoundHandler(nullptr);

    ASSERT_EQ(SoundNames(), std::vector<String>{"buyfruit.wav"});
    const headless::SoundRecord& sound = headless::Sounds().front();
    // The fruit's sound is synchronous: the click handler waits for it, and payment, hand and
    // prompt change only afterwards. An asynchronous sound would let the purchase overtake it.
    EXPECT_FALSE(sound.Async);
    // With a length of 0 the start and the end would be the same moment, and the time check would
    // prove nothing.
    ASSERT_GT(sound.LengthMs, 0);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Now, start + sound.LengthMs);
    // At the sound's end nothing is in hand, nothing is paid and the prompt
    // is the one from before.
    EXPECT_EQ(ends[0].Hand, 0);
    EXPECT_EQ(ends[0].Held, Rich);
    EXPECT_EQ(ends[0].Prompt, promptBefore);
    EXPECT_EQ(F().PartInHand, FRUIT);
    EXPECT_EQ(TokensOf(S(), 1), AfterPayment(Rich, FRUIT));
    EXPECT_EQ(Caption(F().InstructionPanel), Prompt(1, F().FirstClickPrompts[FRUIT - 1]));
}

TEST_F(BuyingTest, WithSoundOffNoHandlerPlaysAnything) {
    F().SoundOn = false;
    for (const Member& m : Members) {
        BuyPhaseWith(1, Rich);
        Click(m);
        // The second click gives the part back, so the purchase sounds and the give-back sound are
        // both covered.
        Click(m);
    }
    EXPECT_TRUE(headless::Sounds().empty());
}

TEST_F(BuyingTest, ClicksThatCannotBeServedDoNothingAtAll) {
    const struct {
        const char* Case;
        // Changes the prepared buy phase into the state under test. It receives the clicked part
        // because some rows put that same part in hand and one needs a different part.
        std::function<void(BuyingTest&, const Member&)> Arrange;
    } cases[] = {
        {"buying not allowed", [](BuyingTest& t, const Member&) { t.F().BuyingAllowed = false; }},
        {"another part in hand",
         [](BuyingTest& t, const Member& m) { t.F().PartInHand = m.Kind == LEAF ? STEM : LEAF; }},
        {"a first cell selected",
         [](BuyingTest& t, const Member&) { t.F().FirstCellSelected = true; }},
        {"a won game, part in hand", [](BuyingTest& t, const Member& m) {
             t.S().Phase = varnix::Player1Wins;
             t.F().PartInHand = m.Kind;
         }},
        {"player 2's win", [](BuyingTest& t, const Member&) { t.S().Phase = varnix::Player2Wins; }},
        {"a roll phase", [](BuyingTest& t, const Member&) { t.S().Phase = varnix::Player1Roll; }},
        {"a weather phase, part in hand", [](BuyingTest& t, const Member& m) {
             t.S().Phase = varnix::Player2Weather;
             t.F().PartInHand = m.Kind;
         }},
    };
    for (const auto& c : cases) {
        for (const Member& m : Members) {
            SCOPED_TRACE(std::string(c.Case) + " " + m.Name);
            BuyPhaseWith(1, Rich);
            // Has to follow BuyPhaseWith, which would otherwise undo the phase or the part in hand
            // that the row sets.
            c.Arrange(*this, m);
            // Some rows leave a part in hand or a cell selected, so the values are compared with
            // what was there before the click and not with zero or false.
            const std::int32_t inHand = F().PartInHand;
            const bool selected = F().FirstCellSelected;
            F().SetInstruction("unchanged");
            const auto before = Pictures();
            Click(m);
            EXPECT_EQ(F().PartInHand, inHand);
            EXPECT_EQ(F().FirstCellSelected, selected);
            EXPECT_EQ(TokensOf(S(), 1), Rich);
            // An ignored click is not a refusal: not even cantbuy.wav is played.
            EXPECT_TRUE(headless::Sounds().empty());
            EXPECT_EQ(Caption(F().InstructionPanel), "    unchanged");
            for (std::size_t i = 0; i < std::size(Members); ++i)
                EXPECT_TRUE(SamePicture(ImageOf(Members[i])->Picture->Bitmap, before[i].get()));
        }
    }
}

TEST_F(BuyingTest, TheOpeningRoundBlocksLeafTrunkAndFruitButNotTheGiveBack) {
    for (const Member& m : Members) {
        SCOPED_TRACE(m.Name);
        // With plenty of tokens, only the round can be what stops a blocked part. With none, the
        // silence shows that the block comes before the affordability check, which would have
        // played cantbuy.wav.
        for (const Tokens& held : {Rich, Tokens{}}) {
            S().OpeningRound = true;
            BuyPhaseWith(1, held);
            Click(m);
            if (m.BlockedInOpeningRound) {
                EXPECT_EQ(F().PartInHand, 0);
                EXPECT_TRUE(headless::Sounds().empty());
                EXPECT_EQ(TokensOf(S(), 1), held);
            } else if (!held.empty()) {
                EXPECT_EQ(F().PartInHand, m.Kind);
            } else {
                EXPECT_EQ(SoundNames(), std::vector<String>{"cantbuy.wav"});
            }
        }
        // A part in hand from before the round began goes back all the same.
        S().OpeningRound = false;
        // The part is bought while the round flag is off, since LEAF, TRUNK and FRUIT could not be
        // bought otherwise. The flag then goes on before the second click, which must still empty
        // the hand.
        BuyPhaseWith(1, Rich);
        Click(m);
        S().OpeningRound = true;
        Click(m);
        EXPECT_EQ(F().PartInHand, 0);
        S().OpeningRound = false;
    }
}

TEST_F(BuyingTest, AFirstStemGetsItsOwnPrompt) {
    // This flag selects the special prompt in place of the usual first-click prompt for a STEM.
    // The table-driven tests expect the usual one, so they depend on player 1 already having a
    // stem.
    S().HasStem[0] = false;
    BuyPhaseWith(1, Rich);
    F().StemImageClick(nullptr);
    ASSERT_EQ(F().PartInHand, STEM);
    EXPECT_EQ(Caption(F().InstructionPanel),
              Prompt(1, "Grow your FIRST STEM by clicking on the GROUND on the HEX GRID."));
}

TEST_F(BuyingTest, ALeafBoughtWithTwoWaterAndNoSunCostsAndGivesBackOnlyTheWater) {
    SetTokens(S(), 1, {WATER, CO2, WATER});
    EnterBuyPhase(1);
    const std::uint64_t iterations = F().DelayIterations;
    F().LeafImageClick(nullptr);
    ASSERT_EQ(F().PartInHand, LEAF);
    EXPECT_EQ(TokensOf(S(), 1), (Tokens{CO2}));
    // The SUN that is not there still takes its pause.
    EXPECT_EQ(F().DelayIterations - iterations, 3u * 500000u);
    // The give-back returns what was taken: no SUN from nothing.
    F().LeafImageClick(nullptr);
    // The two WATER return behind the CO2. Refunding the full price would add a SUN the player did
    // not have, and repeating the round trip would create tokens.
    EXPECT_EQ(TokensOf(S(), 1), (Tokens{CO2, WATER, WATER}));
}

TEST_F(BuyingTest, AGiveBackAfterAFirstClickClearsTheSelectionAndAllowsANewPurchase) {
    EnterBuyPhase(1);
    F().LeafImageClick(nullptr);
    PressCell(F(), 5, 23);
    ASSERT_TRUE(F().FirstCellSelected);
    F().LeafImageClick(nullptr);
    EXPECT_EQ(F().PartInHand, 0);
    EXPECT_FALSE(F().FirstCellSelected);
    // A selected first cell makes the handlers ignore clicks, so this purchase succeeds only if
    // the give-back cleared the selection as well as the hand.
    F().LeafImageClick(nullptr);
    EXPECT_EQ(F().PartInHand, LEAF);
}

TEST_F(BuyingTest, PlayerTwoBuysFromItsOwnTokens) {
    S().IsComputer[1] = false;
    // Both players hold the same tokens, so charging the wrong one would not fail for lack of
    // tokens. It would show up as a change in player 1's list.
    SetTokens(S(), 1, Rich);
    BuyPhaseWith(2, Rich);
    F().RootImageClick(nullptr);
    EXPECT_EQ(F().PartInHand, ROOT);
    EXPECT_EQ(TokensOf(S(), 2), AfterPayment(Rich, ROOT));
    EXPECT_EQ(TokensOf(S(), 1), Rich);
    EXPECT_EQ(Caption(F().InstructionPanel), Prompt(2, F().FirstClickPrompts[ROOT - 1]));
}

TEST_F(BuyingTest, ThePurchaseIsHandedToTheComputersLayingTimer) {
    // The LEAF tells the computer by the player's kind, the others by the
    // computer's purchase timer running: they differ for a person's click
    // during the computer's buy phase.
    for (const Member& m : Members) {
        for (bool buyTimerRunning : {true, false}) {
            SCOPED_TRACE(std::string(m.Name) + (buyTimerRunning ? ", timer on" : ", timer off"));
            S().IsComputer[1] = true;
            SetTokens(S(), 1, {});
            BuyPhaseWith(2, Rich);
            // The timers are set after the phase is entered, so their starting states are known.
            // Both laying and unbuying start switched off, and finding them on afterwards must be
            // the click's doing.
            F().ComputerBuyTimer->Enabled = buyTimerRunning;
            F().ComputerLayTimer->Enabled = false;
            F().ComputerUnbuyTimer->Enabled = false;
            Click(m);
            ASSERT_EQ(F().PartInHand, m.Kind);
            EXPECT_EQ(TokensOf(S(), 2), AfterPayment(Rich, m.Kind));
            // The purchase sound plays for the computer too.
            EXPECT_EQ(SoundNames(), std::vector<String>{m.Sound});
            // For LEAF the player's kind is enough, so it is handed over in both passes. A ROOT
            // bought with the purchase timer off is paid for and in hand, but the laying timer
            // does not start.
            const bool handedOver = m.Kind == LEAF || buyTimerRunning;
            EXPECT_EQ(F().ComputerLayTimer->Enabled(), handedOver);
            EXPECT_EQ(F().ComputerUnbuyTimer->Enabled(), handedOver);
            EXPECT_EQ(F().ComputerBuyTimer->Enabled(), handedOver ? false : buyTimerRunning);
        }
    }
}

TEST_F(BuyingTest, APersonGivingBackTheComputersPartSendsTheComputerBackToChoosing) {
    for (const Member& m : Members) {
        SCOPED_TRACE(m.Name);
        S().IsComputer[1] = true;
        BuyPhaseWith(2, Rich);
        Click(m);
        F().ComputerUnbuy2Timer->Enabled = true;
        F().ComputerBuyTimer->Enabled = false;
        F().ComputerLayTimer->Enabled = true;
        // The purchase must really have been handed to the computer, or the check that the
        // give-back stops this timer would prove nothing.
        ASSERT_TRUE(F().ComputerUnbuyTimer->Enabled);
        headless::ClearSounds();
        Click(m);
        EXPECT_EQ(F().PartInHand, 0);
        EXPECT_FALSE(F().ComputerUnbuyTimer->Enabled);
        EXPECT_FALSE(F().ComputerUnbuy2Timer->Enabled);
        // The purchase timer was switched off by hand above, so it can only be running because the
        // give-back restarted it. The laying timer is left as it was.
        EXPECT_TRUE(F().ComputerBuyTimer->Enabled);
        EXPECT_TRUE(F().ComputerLayTimer->Enabled);
        // The tokens come back as they do for a person, but a give-back on the computer's turn
        // plays no unbuy.wav.
        EXPECT_TRUE(headless::Sounds().empty());
        Tokens refunded = AfterPayment(Rich, m.Kind);
        const Tokens price = Price(m.Kind);
        refunded.insert(refunded.end(), price.begin(), price.end());
        EXPECT_EQ(TokensOf(S(), 2), refunded);
    }
}

TEST_F(BuyingTest, CancelPurchaseClearsTheHandAndPromptsByAffordability) {
    // The hand is filled directly, with no purchase behind it. Player 2 then has no tokens and
    // gets CannotBuyPrompt, so the STEM's price is not counted as returned: CancelPurchase leaves
    // the refund to its caller.
    F().PartInHand = STEM;
    F().FirstCellSelected = true;
    SetTokens(S(), 2, {});
    F().CancelPurchase(2);
    EXPECT_EQ(F().PartInHand, 0);
    EXPECT_FALSE(F().FirstCellSelected);
    EXPECT_EQ(Caption(F().InstructionPanel), Prompt(2, F().CannotBuyPrompt));
    // Two WATER are enough for a LEAF, so the prompt changes to BuyPrompt. The hand is already
    // empty here, and the call still writes the prompt.
    SetTokens(S(), 1, {WATER, WATER});
    F().CancelPurchase(1);
    EXPECT_EQ(Caption(F().InstructionPanel), Prompt(1, F().BuyPrompt));
}

}  // namespace
