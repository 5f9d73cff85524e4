// The win announcement: while the game is won, every tick stops the
// computer player, keeps the win message up, offers "New Game!" and dims
// the free cells of the board one step further until they are faded.
#include "app/VarnixU.h"

void TForm1::WinFadeTimerTimer(TObject*) {
    const std::int32_t phase = GameState.Phase;
    if (phase != varnix::Player1Wins && phase != varnix::Player2Wins) return;
    SwitchOffComputerTimers();
    ShowBigMessage(phase == varnix::Player1Wins ? "Player 1 Wins!!" : "Player 2 Wins!!");
    EndButton->Enabled = false;
    NewButton->Visible = true;
    if (DimLevel < 128) {
        DimLevel += 4;
        DrawBoard();
    }
}

void TForm1::NewButtonClick(TObject*) {
    New1Click(this);
    NewButton->Visible = false;
}
