// The instruction line, the big messages over the board, the die faces,
// the roll controls, the active player's marks, the part images and the
// resource counters. None of this changes the game state.
#include <limits>
#include <string>

#include "app/VarnixU.h"
#include "engine/rules/Prices.h"

void TForm1::SetInstruction(const String& text) {
    InstructionPanel->Caption = "    " + text;
}

void TForm1::SetPlayerInstruction(int player, const String& text) {
    InstructionPanel->Caption = "    Player " + std::to_string(player) + ": " + text;
}

// Both labels take the text and stand centred over the area right of the
// side panel, the white copy 8 pixels left of and above the black one.
// They are repainted at once, since the caller may go on to wait without
// handling paint messages.
void TForm1::ShowBigMessage(const String& text) {
    Info1Label->Caption = text;
    Info2Label->Caption = text;
    Info1Label->Visible = true;
    Info2Label->Visible = true;
    const int infoWidth = InfoPanel->Width;
    const int centre = infoWidth + (ClientWidth - infoWidth) / 2;
    Info1Label->Left = centre - Info1Label->Width / 2 + 4;
    Info2Label->Left = centre - Info2Label->Width / 2 - 4;
    Info1Label->Refresh();
    Info2Label->Refresh();
    MessageTicks = 0;
}

// Every 100 ms: a big message hides once more than MessageTicksLimit
// ticks have passed since it was shown.
void TForm1::DisappearTimerTimer(TObject*) {
    if (MessageTicks < std::numeric_limits<std::int32_t>::max()) {
        ++MessageTicks;
    }
    if (MessageTicks > MessageTicksLimit) {
        Info1Label->Visible = false;
        Info2Label->Visible = false;
    }
}

// Each die shows the plain picture of its weather, the die of `face` its
// lit one (no die for a face outside 1..6); then all six repaint at once.
void TForm1::ShowDiceFace(std::int32_t face) {
    TImage* const dice[6] = {Dice1Image, Dice2Image, Dice3Image,
                             Dice4Image, Dice5Image, Dice6Image};
    for (int i = 0; i < 6; ++i) {
        const std::int32_t thisFace = i + 1;
        const std::int32_t weather = varnix::WeatherOfFace(thisFace);
        TBitmap* picture = thisFace == face ? DiceGlowBitmaps[weather].get()
                                            : DiceBitmaps[weather].get();
        dice[i]->Picture->Bitmap = picture;
    }
    for (TImage* die : dice) {
        die->Refresh();
    }
}

// The roll phase's side panel: plain part images, the number rolled in
// place of "End Turn", and "Roll!" enabled for a person's roll only.
void TForm1::ShowRollControls() {
    LeafImage->Picture->Bitmap = PartBitmaps[varnix::LEAF - 1].get();
    StemImage->Picture->Bitmap = PartBitmaps[varnix::STEM - 1].get();
    RootImage->Picture->Bitmap = PartBitmaps[varnix::ROOT - 1].get();
    TrunkImage->Picture->Bitmap = PartBitmaps[varnix::TRUNK - 1].get();
    FruitImage->Picture->Bitmap = PartBitmaps[varnix::FRUIT - 1].get();
    EndButton->Visible = false;
    DiceLabel->Visible = true;
    const bool computerRolls =
        (GameState.Phase == varnix::Player1Roll && GameState.IsComputer[0]) ||
        (GameState.Phase == varnix::Player2Roll && GameState.IsComputer[1]);
    RollButton->Enabled = !computerRolls;
}

// Borders the active player's panel, greys the other player's header and
// names the player and its kind in a big message.
void TForm1::ShowPlayerTurn(int player) {
    if (player != 1 && player != 2) {
        return;
    }
    const bool first = player == 1;
    Player1Panel->BorderStyle = first ? bsSingle : bsNone;
    Player1Panel->BorderWidth = first ? 4 : 0;
    Player2Panel->BorderStyle = first ? bsNone : bsSingle;
    Player2Panel->BorderWidth = first ? 0 : 4;
    BigPanel1->Font->Color = first ? clWindowText : clGrayText;
    BigPanel2->Font->Color = first ? clGrayText : clWindowText;
    const bool computer = GameState.IsComputer[player - 1];
    ShowBigMessage("Player " + std::to_string(player) +
                   (computer ? " (Computer)" : " (Human)"));
}

// Lights the image of each part the player can afford now, shows the
// others plain, and repaints the whole window at once.
void TForm1::RefreshPartImages(int player) {
    struct Entry {
        TImage* Image;
        bool (*CanBuy)(const varnix::GameState&, int);
        std::int32_t Kind;
    };
    const Entry entries[5] = {
        {LeafImage, varnix::CanBuyLeaf, varnix::LEAF},
        {StemImage, varnix::CanBuyStem, varnix::STEM},
        {RootImage, varnix::CanBuyRoot, varnix::ROOT},
        {TrunkImage, varnix::CanBuyTrunk, varnix::TRUNK},
        {FruitImage, varnix::CanBuyFruit, varnix::FRUIT},
    };
    for (const Entry& entry : entries) {
        const int index = entry.Kind - 1;
        entry.Image->Picture->Bitmap = entry.CanBuy(GameState, player)
                                           ? PartGlowBitmaps[index].get()
                                           : PartBitmaps[index].get();
    }
    Refresh();
}

// Writes the eight counters from the token lists (a value outside 1..4
// counts nowhere) and repaints each at once. The walk stays inside each
// list whatever its count holds.
void TForm1::UpdateResourceLabels() {
    TLabel* const counters[2][4] = {
        {Sun1Label, Rain1Label, CO21Label, Mineral1Label},
        {Sun2Label, Rain2Label, CO22Label, Mineral2Label},
    };
    for (int player = 1; player <= 2; ++player) {
        std::int32_t counts[4] = {0, 0, 0, 0};
        const std::int32_t* tokens = GameState.Tokens[player - 1];
        const std::int32_t used = varnix::UsedTokens(GameState, player);
        for (std::int32_t i = 0; i < used; ++i) {
            const std::int32_t kind = tokens[i];
            if (kind >= varnix::SUN && kind <= varnix::MINERAL) {
                ++counts[kind - 1];
            }
        }
        for (int k = 0; k < 4; ++k) {
            counters[player - 1][k]->Caption = std::to_string(counts[k]);
        }
        for (TLabel* counter : counters[player - 1]) {
            counter->Refresh();
        }
    }
}
