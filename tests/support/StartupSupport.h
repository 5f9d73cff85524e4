// Test helpers for the program's start: a private copy of the picture and
// sound folder that a test may damage, a start-up with a test's own modal
// handler, and picture comparison.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/Harness.h"

// A temporary copy of the asset folder (VARNIX_ASSET_DIR, else the current
// directory). Enter() makes it the working directory; the destructor goes
// back to the directory it was made in and removes the copy.
class AssetCopy {
public:
    // With copyFiles false the folder starts empty.
    explicit AssetCopy(bool copyFiles = true);
    ~AssetCopy();
    AssetCopy(const AssetCopy&) = delete;
    AssetCopy& operator=(const AssetCopy&) = delete;

    void Remove(const std::string& name) const;
    void Write(const std::string& name, const std::string& contents) const;
    void Enter() const;
    const std::filesystem::path& Path() const { return dir_; }

    // Where the original pictures and sounds are.
    static std::filesystem::path SourceDir();

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

// Starts the program as its main does, with the test's own handler for the
// modal windows (the Harness must exist already). Returns what the
// program's main returned.
int StartWithModalHandler(headless::ModalHandler handler);

// The next options dialog of the real window, answered with OK as it
// opens: player 1 a person, player 2 the computer.
void AnswerOptionsWithOK();

// Starts the program in the real window as its main does, the options
// dialog answered with its defaults (player 1 a person, player 2 the
// computer), and runs `body` once the main window is up; then the program
// ends. A body that does not finish in time fails the test. The
// application object must exist already.
void RunRealProgram(const std::function<void(TForm1&)>& body);

// The 28 picture fields of the main window, in the order the set-up loads
// them, with their file names.
struct PictureSlot {
    std::unique_ptr<TBitmap>* Field;
    const char* FileName;
};
std::vector<PictureSlot> PicturesInLoadOrder(TForm1& form);
// The index of the first picture of each group in that order: 0, 5, 13;
// and one past the last, 28.
inline constexpr int PictureGroupStarts[] = {0, 5, 13, 28};

// Whether two pictures have the same size and pixels (null counts as an
// empty picture).
bool SamePicture(const TBitmap* a, const TBitmap* b);

// The client position of a control's top-left corner in its form.
inline TPoint ClientOrigin(TControl* control) {
    TPoint p{0, 0};
    for (TControl* c = control; c && !dynamic_cast<TForm*>(c); c = c->Parent()) {
        p.x += c->Left;
        p.y += c->Top;
    }
    return p;
}

// Gives this test program a display of its own: when a display is set and
// the Xvfb server is installed, starts a private virtual screen (1280 by
// 1024, 24 bits) and points DISPLAY at it, so that screenshots show only
// this program's windows even while other window tests run at the same
// time on the shared display. Call before the application object is
// created; the server is stopped when the program ends. Returns whether a
// display is available at all (private or the one that was set).
bool UsePrivateDisplay();
