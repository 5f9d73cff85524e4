// The File menu: New, Open, Save and Save As. Each command keeps the
// computer player idle while it runs; a changed game is only thrown away
// after the Game Modified question was answered "Yes".
#include "app/VarnixU.h"
#include "dialogs/ModifiedU.h"
#include "files/SavedGame.h"

#include <exception>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace {

// Asks the Game Modified question; true when the answer was "Yes".
bool ConfirmDiscard() {
    ModifiedForm->ShowModal();
    return ModifiedForm->Confirmed;
}

// Why a file was not opened, leading with what the player needs to know.
String NotOpenedMessage(const String& fileName, const varnix::SavedGameResult& result) {
    switch (result.Problem) {
    case varnix::SavedGameProblem::NotASavedGame:
        return fileName + " is not a Varnix saved game: " + result.Reason + ".";
    case varnix::SavedGameProblem::Damaged:
        return fileName + " is damaged and was not opened: " + result.Reason + ".";
    default: return "The game was not opened from " + fileName + ": " + result.Reason + ".";
    }
}

// Why a command stopped, from the exception being handled, in plain words.
// Nothing here allocates: the words stay valid while the exception is
// being handled.
const char* StoppedReason() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "there is not enough memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "something unexpected went wrong";
    }
}

// Keeps the computer player idle for as long as it lives, and then puts
// the pause back as it found it (a Save inside Save As leaves it to Save
// As to let the computer go).
class ComputerIdle {
public:
    explicit ComputerIdle(bool& paused) noexcept : paused_(paused), before_(paused) { paused_ = true; }
    ~ComputerIdle() { paused_ = before_; }
    ComputerIdle(const ComputerIdle&) = delete;
    ComputerIdle& operator=(const ComputerIdle&) = delete;

private:
    bool& paused_;
    const bool before_;
};

// Once a game is saved, the game goes on while the notice is up (a roll
// ends, its weather pays): when the guard ends, however the notice ended,
// a game that no longer matches the image written is modified again.
class ModifiedIfMovedOn {
public:
    ModifiedIfMovedOn(varnix::GameState& state, std::span<const std::uint8_t> image) noexcept
        : state_(state), image_(image) {}
    ~ModifiedIfMovedOn() {
        if (!varnix::IsImageOf(image_, state_)) state_.Modified = true;
    }
    ModifiedIfMovedOn(const ModifiedIfMovedOn&) = delete;
    ModifiedIfMovedOn& operator=(const ModifiedIfMovedOn&) = delete;

private:
    varnix::GameState& state_;
    std::span<const std::uint8_t> image_;
};

// Runs a File command with the computer player idle, and lets it go on
// every way out, however short of memory. Whatever the command throws
// (running out of memory too) ends here in the message box
// "<stopped>: <why>.", never in the message loop. The command may change
// `stopped` as it goes, to say what a failure from then on means.
template <typename Command>
void AsFileCommand(TForm1& form, const char* stopped, Command&& command) {
    const ComputerIdle idle(form.ComputerPaused);
    try {
        command(stopped);
    } catch (...) {
        const char* reason = StoppedReason();
        try {
            ShowMessage(std::string(stopped) + ": " + reason + ".");
        } catch (...) {
            // Not even the box could be shown; the game goes on as it is.
        }
    }
}

}  // namespace

void TForm1::New1Click(TObject*) {
    AsFileCommand(*this, "Starting a new game did not finish", [this](const char*&) {
        if (GameState.Modified && !ConfirmDiscard()) return;
        NewGame();
    });
}

void TForm1::SaveAs1Click(TObject*) {
    AsFileCommand(*this, "Saving the game did not finish", [this](const char*&) {
        if (!SaveDlg->Execute()) return;
        FileName = SaveDlg->FileName;
        Save1Click(this);
    });
}

void TForm1::Save1Click(TObject*) {
    if (FileName.empty()) {
        SaveAs1Click(this);
        return;
    }
    AsFileCommand(*this, "Saving the game did not finish", [this](const char*& stopped) {
        // The game counts as saved only once the whole file is on disk; a
        // failed save leaves the file that was there as it was, or says
        // what it holds (see WriteFileCarefully for how).
        const std::vector<std::uint8_t> image = varnix::EncodeSavedGame(GameState);
        varnix::SavedGameResult saved = varnix::WriteSavedGame(FileName, image);
        if (saved.Ok) {
            // Saved, whatever the notice does.
            GameState.Modified = false;
            stopped = "The game was saved, but the notice could not be shown";
            const ModifiedIfMovedOn movedOn(GameState, image);
            ShowMessage("Saved as: " + FileName);
        } else {
            ShowMessage("The game was not saved to " + FileName + ": " + saved.Reason + ".");
        }
    });
}

void TForm1::Open1Click(TObject*) {
    AsFileCommand(*this, "Opening a game did not finish", [this](const char*&) {
        if (GameState.Modified && !ConfirmDiscard()) return;
        bool opened = false;
        if (OpenDlg->Execute()) {
            String chosen = OpenDlg->FileName;
            // The file is read and checked whole before the game is touched;
            // a refused file leaves the game, its file name and Modified as
            // they were.
            varnix::SavedGameResult loaded = varnix::LoadSavedGame(chosen, GameState);
            if (loaded.Ok) {
                FileName = chosen;
                // Nothing of the replaced game plays on in the loaded one.
                StopPlay();
            } else {
                ShowMessage(NotOpenedMessage(chosen, loaded));
            }
            opened = loaded.Ok;
        }
        DimLevel = 1;
        DrawBoard();
        ShowPlayerTurn(GameState.Phase < 20 ? 1 : 2);
        if (GameState.Phase == varnix::Player1Buy) RefreshPartImages(1);
        if (GameState.Phase == varnix::Player2Buy) RefreshPartImages(2);
        // The loaded game goes on from where it stands: one step of the
        // turn machine for its phase, as when the options dialog closes.
        if (opened) NextTimerTimer(this);
    });
}
