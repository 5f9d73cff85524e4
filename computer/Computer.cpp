// The computer player. It has no game logic of its own beyond its choice of
// purchases and its search for a place to lay: four timers press the same
// controls that a person uses. The roll tick and the end-turn tick run the
// click action of "Roll!" and "End Turn" (which runs the handler whatever
// the button's Enabled and Visible state), the purchase tick calls the
// part-image handlers and the lay tick sends simulated left-button presses
// to the board. The turn machine, the die, buying and laying switch the
// timers on and off; each tick makes one step and returns.
//
// A fifth timer, ComputerUnbuyTimer, is the way out of a part that fits
// nowhere: each purchase made for the computer starts it anew, laying the
// part or giving it back stops it, and when ten seconds pass with the part
// still in hand the computer gives the part back, stops laying and ends
// its turn.
// ComputerUnbuy2Timer belongs to the same group and is switched off with
// the others, but nothing switches it on.

#include <cmath>
#include <cstdint>
#include <limits>

#include "app/VarnixU.h"
#include "engine/rules/Prices.h"
#include "engine/rules/Random.h"

namespace {

// A press point, computed wide and held within the int range, so that a
// stored first-click point at the very edge of the range cannot overflow.
int PressCoordinate(std::int64_t value) {
    constexpr std::int64_t lo = std::numeric_limits<int>::min();
    constexpr std::int64_t hi = std::numeric_limits<int>::max();
    return int(value < lo ? lo : (value > hi ? hi : value));
}

// The player whose buy phase it is, or 0 outside the buy phases.
int Buyer(std::int32_t phase) {
    if (phase == varnix::Player1Buy) return 1;
    if (phase == varnix::Player2Buy) return 2;
    return 0;
}

// Presses per tick of the searches over the board.
constexpr int SearchPresses = 32;
constexpr int FruitSearchPresses = 128;

}  // namespace

void TForm1::ComputerRollTimerTimer(TObject*) {
    if (ComputerPaused) return;
    RollButton->Click();
}

void TForm1::ComputerEndTurnTimerTimer(TObject*) {
    if (ComputerPaused) return;
    EndButton->Click();
}

bool TForm1::FruitWorthBuying(int p) {
    const std::int32_t freeEnds = CountFreeOpenStems(p, false);
    const std::int32_t fruits = CountFruit(p, false);
    switch (freeEnds) {
    case 0: return false;
    case 1: return fruits >= 11;
    case 2: return fruits >= 10;
    case 3: return fruits >= 8;
    case 4: return fruits >= 6;
    default: return freeEnds >= 5;  // a count is never negative
    }
}

void TForm1::ComputerBuyTimerTimer(TObject*) {
    if (ComputerPaused) return;

    const int p = Buyer(GameState.Phase);
    if (p == 0) return;

    if (!varnix::CanBuyAny(GameState, p)) {
        StopBuying();
        return;
    }
    // One tick in a hundred ends the turn, whatever is still affordable.
    if (varnix::RandomModulo(100) == 0) {
        StopBuying();
        return;
    }
    if (varnix::CanBuyFruit(GameState, p) && FruitWorthBuying(p)) {
        FruitImageClick(this);
        return;
    }
    switch (varnix::RandomModulo(5)) {
    case 0:
        // A LEAF only while there are more open STEM ends than LEAFs.
        if (CountLeaves(p, false) < CountOpenStems(p, false)) LeafImageClick(this);
        break;
    case 1:
        StemImageClick(this);
        break;
    case 2:
        RootImageClick(this);
        break;
    case 3:
        // The TRUNK draw: both counts count the player's STEMs, so the
        // comparison never holds and no TRUNK is bought.
        if (2 * CountStems2(p, false) < CountStems(p, false)) TrunkImageClick(this);
        break;
    case 4:
        if (FruitWorthBuying(p)) FruitImageClick(this);
        break;
    default:
        break;
    }
}

void TForm1::StopBuying() {
    ComputerBuyTimer->Enabled = false;
    ComputerEndTurnTimer->Enabled = true;
}

void TForm1::ComputerUnbuyTimerTimer(TObject*) {
    if (ComputerPaused) return;
    ComputerUnbuyTimer->Enabled = false;

    // Only the computer's own part in its own buy phase goes back.
    const int p = Buyer(GameState.Phase);
    if (p == 0 || !GameState.IsComputer[p - 1] || PartInHand == 0) return;

    // As a click on the part's picture gives it back: the refund, the
    // prompt and the pictures. Then nothing more to lay and no more
    // purchases this turn. (A person's click that gives the part back
    // leaves the lay timer alone: the computer buys again after it.)
    PartImageClick(PartInHand);
    ComputerLayTimer->Enabled = false;
    StopBuying();
}

void TForm1::ComputerLayTimerTimer(TObject*) {
    if (ComputerPaused) return;

    // The measures, taken anew at every tick: the top of the board and its
    // height below that, and for the row search the left edge and width,
    // kept 100 pixels away from both sides for a player without a STEM.
    const int clientWidth = ClientWidth;
    const int clientHeight = ClientHeight;
    const int infoWidth = InfoPanel->Width;
    const int top = AdvertPanel->Height + BigPanel1->Height + InstructionPanel->Height;
    const int height = clientHeight - top;
    int left = infoWidth;
    int width = clientWidth - infoWidth;
    const int mover = GameState.Phase == varnix::Player1Buy ? 1 : 2;
    if (!GameState.HasStem[varnix::PlayerIndex(mover)]) {
        left += 100;
        width -= 200;
    }

    auto press = [this](int x, int y) { FormMouseDown(this, mbLeft, TShiftState(), x, y); };
    auto found = [this] { return FirstCellSelected || FruitLaid; };

    // The second press of a two-click part, in a 60 by 60 square around the
    // first press: mostly below and to the right of it for a ROOT, mostly
    // above and to the left for the other parts.
    if (FirstCellSelected) {
        const int back = PartInHand == varnix::ROOT ? 20 : 40;
        const int x = PressCoordinate(std::int64_t(FirstClickX) + varnix::RandomModulo(60) - back);
        const int y = PressCoordinate(std::int64_t(FirstClickY) + varnix::RandomModulo(60) - back);
        press(x, y);
        return;
    }

    // A ROOT or a FRUIT: presses drawn evenly over the whole board. A board
    // without width or height has no point to draw: no press is made then,
    // and nothing is drawn for it.
    if (PartInHand == varnix::ROOT || PartInHand == varnix::FRUIT) {
        const int presses = PartInHand == varnix::FRUIT ? FruitSearchPresses : SearchPresses;
        const int boardWidth = clientWidth - infoWidth;
        const int boardHeight = clientHeight - PlayerPanel->Height - top;
        if (boardWidth == 0 || boardHeight == 0) return;
        for (int i = 0; i < presses; ++i) {
            const int x = infoWidth + varnix::RandomModulo(boardWidth);
            const int y = top + varnix::RandomModulo(boardHeight);
            press(x, y);
            if (found()) return;
        }
        return;
    }

    // A LEAF, STEM or TRUNK (or nothing) in hand: one row per tick, at a
    // logarithmic offset from the top, so that most rows lie in the lower
    // half of the board. The row is drawn even when the search rectangle
    // has no width; its presses are then not made.
    const int r = varnix::RandomModulo(100) + 1;
    const int dy = int(std::log10(double(r)) * double(height) / std::log10(100.0));
    if (width == 0) return;
    const int y = PressCoordinate(std::int64_t(top) + dy);
    for (int i = 0; i < SearchPresses; ++i) {
        const int x = PressCoordinate(std::int64_t(left) + varnix::RandomModulo(width));
        press(x, y);
        if (found()) return;
    }
}

void TForm1::SwitchOffComputerTimers() {
    ComputerRollTimer->Enabled = false;
    ComputerBuyTimer->Enabled = false;
    ComputerLayTimer->Enabled = false;
    ComputerEndTurnTimer->Enabled = false;
    ComputerUnbuyTimer->Enabled = false;
    ComputerUnbuy2Timer->Enabled = false;
}
