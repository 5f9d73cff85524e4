// Buying a part by clicking its image on the side panel, and giving the
// part in hand back by clicking its image again. The five image handlers
// are one routine; the table below holds what differs between them.
#include "app/VarnixU.h"

#include "engine/rules/Prices.h"

namespace {

struct PartImageRow {
    std::int32_t Kind;
    TImage* TForm1::*Image;
    TabfWav* TForm1::*PurchaseSound;
    // LEAF, TRUNK and FRUIT cannot be bought during the opening round.
    bool BlockedInOpeningRound;
    // How the purchase tells that the computer bought: by the player's kind
    // (LEAF), or by the computer's purchase timer running (the others).
    bool ComputerByPlayerKind;
};

constexpr PartImageRow PartImages[] = {
    {varnix::LEAF, &TForm1::LeafImage, &TForm1::BuyWav, true, true},
    {varnix::STEM, &TForm1::StemImage, &TForm1::BuyWav, false, false},
    {varnix::ROOT, &TForm1::RootImage, &TForm1::BuyWav, false, false},
    {varnix::TRUNK, &TForm1::TrunkImage, &TForm1::BuyWav, true, false},
    {varnix::FRUIT, &TForm1::FruitImage, &TForm1::BuyFruitWav, true, false},
};

const PartImageRow* RowOf(std::int32_t kind) {
    for (const PartImageRow& row : PartImages) {
        if (row.Kind == kind) return &row;
    }
    return nullptr;
}

const char* const FirstStemPrompt =
    "Grow your FIRST STEM by clicking on the GROUND on the HEX GRID.";

}  // namespace

void TForm1::LeafImageClick(TObject*) { PartImageClick(varnix::LEAF); }
void TForm1::StemImageClick(TObject*) { PartImageClick(varnix::STEM); }
void TForm1::RootImageClick(TObject*) { PartImageClick(varnix::ROOT); }
void TForm1::TrunkImageClick(TObject*) { PartImageClick(varnix::TRUNK); }
void TForm1::FruitImageClick(TObject*) { PartImageClick(varnix::FRUIT); }

void TForm1::PartImageClick(std::int32_t kind) {
    int p = 0;
    if (GameState.Phase == varnix::Player1Buy) {
        p = 1;
    } else if (GameState.Phase == varnix::Player2Buy) {
        p = 2;
    } else {
        return;
    }
    const PartImageRow* row = RowOf(kind);
    if (row == nullptr) return;
    const bool isComputer = GameState.IsComputer[p - 1];

    if (BuyingAllowed && PartInHand == kind) {
        // Give-back: what the purchase took comes back, token by token.
        for (std::int32_t token : PaidForPartInHand) {
            AddResource(p, token);
        }
        CancelPurchase(p);
        RefreshPartImages(p);
        // Nothing is left in hand for the computer to give back.
        ComputerUnbuyTimer->Enabled = false;
        if (isComputer) {
            ComputerUnbuy2Timer->Enabled = false;
            ComputerBuyTimer->Enabled = true;
        } else if (SoundOn) {
            UnBuyWav->Play();
        }
        return;
    }

    if (!BuyingAllowed || PartInHand != 0 || FirstCellSelected) return;
    if (row->BlockedInOpeningRound && GameState.OpeningRound) return;

    if (!varnix::CanBuy(GameState, p, kind)) {
        if (!isComputer && SoundOn) CantBuyWav->Play();
        return;
    }
    if (SoundOn) (this->*row->PurchaseSound)->Play();
    PartInHand = kind;
    if (kind == varnix::STEM && !GameState.HasStem[p - 1]) {
        SetPlayerInstruction(p, FirstStemPrompt);
    } else {
        SetPlayerInstruction(p, FirstClickPrompts[kind - 1]);
    }
    // The whole price is paid now, token by token; a kind the player does
    // not hold is not taken, and so is not given back either.
    PaidForPartInHand.clear();
    for (std::int32_t token : varnix::PriceOf(kind)) {
        if (RemoveResource(p, token)) PaidForPartInHand.push_back(token);
    }
    (this->*row->Image)->Picture->Bitmap = PartGreenBitmaps[kind - 1].get();

    const bool computerBuys = row->ComputerByPlayerKind ? isComputer : bool(ComputerBuyTimer->Enabled);
    if (computerBuys) {
        ComputerBuyTimer->Enabled = false;
        ComputerLayTimer->Enabled = true;
        // Ten seconds from now the computer gives back a part that it has
        // found no place for; each purchase starts that wait anew.
        ComputerUnbuyTimer->Enabled = false;
        ComputerUnbuyTimer->Enabled = true;
    }
}

void TForm1::CancelPurchase(int p) {
    EmptyHand();
    SetPlayerInstruction(p, varnix::CanBuyAny(GameState, p) ? BuyPrompt : CannotBuyPrompt);
}

void TForm1::EmptyHand() {
    FirstCellSelected = false;
    PartInHand = 0;
    PaidForPartInHand.clear();
}
