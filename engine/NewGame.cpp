// A new game: the initial position, the options dialog and player 1's
// first roll prompt.
#include <cstdint>

#include "app/VarnixU.h"

namespace {

// Product before division, truncated toward zero. The product is formed
// in 64 bits so that no window size can overflow it; a zero divisor (a
// board picture that does not exist) gives 0 instead of a fault.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t divisor) {
    if (divisor == 0) return 0;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(a) * b / divisor);
}

}  // namespace

void TForm1::NewGame() {
    // The game being replaced stops before the new one is written, so
    // that nothing of it (the last frame of a roll under way, say) moves
    // the new game on: the die, the computer, buying and the part in
    // hand; "Roll!" is disabled.
    StopPlay();

    // 1.
    GameState.Modified = false;
    GameState.OpeningRound = false;
    GameState.Phase = varnix::Player1Roll;
    GameState.RollNumber = 1;
    GameState.IsComputer[0] = false;
    GameState.IsComputer[1] = true;

    // 2. The lay areas: a rectangle around each player's start on the
    // ground line, in the window's client pixels.
    {
        const std::int32_t infoWidth = InfoPanel->Width;
        const std::int32_t advertHeight = AdvertPanel->Height;
        const std::int32_t bigHeight = BigPanel1->Height;
        const std::int32_t instructionHeight = InstructionPanel->Height;
        const std::int32_t playerHeight = PlayerPanel->Height;
        const std::int32_t boardWidth = static_cast<std::int32_t>(ClientWidth) - infoWidth;
        const std::int32_t boardHeight = static_cast<std::int32_t>(ClientHeight) - advertHeight -
                                         bigHeight - instructionHeight - playerHeight;
        // The y of the top of the ground half-row's cells on the board
        // picture (609 with the standard grid).
        const std::int32_t groundOnPicture =
            Grid.CellHeight / 5 + (Grid.GroundRow * Grid.CellHeight) / 2;
        const std::int32_t pictureHeight = BoardBitmap ? std::int32_t(BoardBitmap->Height) : 0;
        const std::int32_t groundY = MulDiv(boardHeight, groundOnPicture, pictureHeight) +
                                     advertHeight + bigHeight + instructionHeight;

        std::int32_t* area1 = GameState.LayArea[0];
        area1[varnix::AreaLeft] = boardWidth / 6 + infoWidth;
        area1[varnix::AreaRight] = (2 * boardWidth) / 6 + infoWidth;
        area1[varnix::AreaTop] = groundY - 100;
        area1[varnix::AreaBottom] = groundY + 100;

        std::int32_t* area2 = GameState.LayArea[1];
        area2[varnix::AreaLeft] = (4 * boardWidth) / 6 + infoWidth;
        area2[varnix::AreaRight] = (5 * boardWidth) / 6 + infoWidth;
        area2[varnix::AreaTop] = groundY - 100;
        area2[varnix::AreaBottom] = groundY + 100;
    }

    // 3. No parts for the moment; the ten tokens of each player.
    for (int p = 1; p <= 2; ++p) {
        const int i = varnix::PlayerIndex(p);
        GameState.PartCount[i] = 0;
        varnix::SetInitialTokens(GameState, p);
        GameState.HasStem[i] = false;
        GameState.HasLeaf[i] = false;
        GameState.HasTrunk[i] = false;
    }

    // 4.
    ShowDiceFace(-1);

    // 5. Nothing flashing, undimmed (nothing in hand or selected and no
    // buying since the start).
    FlashCol = -1;
    FlashRow = -1;
    DimLevel = 1;

    // 6. An empty, undimmed board and each player's ten tokens counted.
    DrawBoard();

    // 7. The game has no file yet.
    FileName = "";

    // 8, 9. "Roll!" was disabled and the computer stopped at the start.

    // 10. The initial STEM and ROOT of each player.
    for (int p = 1; p <= 2; ++p) {
        const int i = varnix::PlayerIndex(p);
        GameState.Parts[i][0] = varnix::InitialStem(p, Grid.GroundRow);
        GameState.Parts[i][1] = varnix::InitialRoot(p, Grid.GroundRow);
        GameState.PartCount[i] = 2;
    }

    // 11.
    GameState.HasStem[0] = true;
    GameState.HasStem[1] = true;

    // 12.
    DrawBoard();

    // 13. Who plays each side; when the dialog closes one step of the turn
    // machine runs: player 1's roll step.
    Preferences1Click(this);

    // 14, 15. Player 1 is marked, and the part images that player 1 can
    // afford glow (the LEAF alone) until the roll controls set them plain.
    ShowPlayerTurn(1);
    RefreshPartImages(1);
}

void TForm1::StopPlay() {
    DiceAnimTimer->Enabled = false;
    Rolling = false;
    SwitchOffComputerTimers();
    NextTimer->Enabled = false;
    BuyingAllowed = false;
    EmptyHand();
    FirstCol = 0;
    FirstRow = 0;
    RollButton->Enabled = false;
    EndButton->Visible = false;
    // "New Game!" goes with a won game; a loaded one that is won again
    // gets it back from the win announcement.
    NewButton->Visible = false;
}
