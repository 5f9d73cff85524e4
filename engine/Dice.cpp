// The die: a roll is 14 frames of random faces, one per tick of
// DiceAnimTimer; the last frame's face is the result and moves the turn
// machine on to the weather step.
#include "app/VarnixU.h"

#include <string>

#include "engine/rules/Random.h"

namespace {

constexpr std::int32_t FramesPerRoll = 14;
// The pause after the last frame (1,000,000 iterations).
constexpr std::int32_t AfterRollDelay = 100000000;

}  // namespace

void TForm1::RollButtonClick(TObject*) {
    DiceFrame = 0;
    DiceAnimTimer->Enabled = true;
    RollButton->Enabled = false;
    ComputerRollTimer->Enabled = false;
    Rolling = true;
    GameState.Modified = true;
}

void TForm1::DiceAnimTimerTimer(TObject*) {
    // No frame shows the face of the frame before it.
    std::int32_t face = varnix::RandomModulo(6) + 1;
    while (face == DiceFace) {
        face = varnix::RandomModulo(6) + 1;
    }
    DiceFace = face;
    DiceLabel->Caption = std::to_string(face);
    ShowDiceFace(face);
    if (SoundOn) BloopWav->Play();
    ++DiceFrame;
    if (DiceFrame < FramesPerRoll) {
        return;
    }

    DiceAnimTimer->Enabled = false;
    Rolling = false;
    const std::int32_t phase = GameState.Phase;
    if ((phase == varnix::Player1Roll && GameState.IsComputer[0]) ||
        (phase == varnix::Player2Roll && GameState.IsComputer[1])) {
        ComputerRollTimer->Enabled = true;
    }
    Delay(AfterRollDelay);
    NextTimer->Enabled = true;
    // The roll's start made the game modified; a save since then holds the
    // game before this step, so it is modified again.
    if (GameState.Phase == varnix::Player1Roll || GameState.Phase == varnix::Player2Roll) GameState.Modified = true;
    // 11 becomes 12, 21 becomes 22. A phase brought by a damaged saved game
    // at the top of the range stays as it is rather than overflow.
    if (GameState.Phase < INT32_MAX) {
        GameState.Phase = GameState.Phase + 1;
    }
}
