// Helpers for the tests of the main window, its panels and the board:
// a started program with its pictures and grid in place, plain board
// states, and colour and picture comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "app/VarnixU.h"
#include "engine/rules/GameState.h"
#include "engine/rules/Grid.h"
#include "support/Harness.h"
#include "toolkit/Headless.h"

namespace display_test {

// "(r, g, b)" of a plain colour, for readable failures.
inline std::string Rgb(TColor c) {
    return "(" + std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " +
           std::to_string(GetBValue(c)) + ")";
}

// The colour of one pixel of the board picture, as "(r, g, b)".
inline std::string BoardPixel(const TForm1& form, int x, int y) {
    return Rgb(form.BoardBitmap->Canvas()->Pixel(x, y));
}

inline std::unique_ptr<TBitmap> LoadPicture(const char* fileName) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromFile(fileName);
    return bitmap;
}

// A picture of one plain colour.
inline std::unique_ptr<TBitmap> SolidPicture(int width, int height, TColor colour) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Width = width;
    bitmap->Height = height;
    bitmap->Canvas()->Brush->Color = colour;
    bitmap->Canvas()->FillRect(Rect(0, 0, width, height));
    return bitmap;
}

// Whether two pictures have the same size and the same pixels.
inline bool SamePicture(const TBitmap* a, const TBitmap* b) {
    if (a == nullptr || b == nullptr || a->Empty() || b->Empty()) {
        return false;
    }
    if (a->Width != b->Width || a->Height != b->Height) {
        return false;
    }
    for (int y = 0; y < a->Height; ++y) {
        for (int x = 0; x < a->Width; ++x) {
            if (a->Canvas()->Pixel(x, y) != b->Canvas()->Pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

inline bool Shows(const TImage* image, const std::unique_ptr<TBitmap>& picture) {
    return SamePicture(image->Picture->Bitmap(), picture.get());
}

// Gives the window what its first activation gives it, where that has
// not happened: the grid, the board picture, the 28 pictures, the message
// time and the play state of a game in progress.
inline void EnsureSetUp(TForm1& form) {
    if (form.Grid.CellWidth == 0) {
        form.Grid = varnix::StandardGrid;
    }
    if (!form.BoardBitmap) {
        form.BoardBitmap = std::make_unique<TBitmap>();
        form.BoardBitmap->Width = 1333;
        form.BoardBitmap->Height = 1040;
    }
    const char* tokens[4] = {"Sun23.bmp", "Water23.bmp", "CO223.bmp", "Mineral23.bmp"};
    const char* dice[4] = {"dice_sun64.bmp", "dice_rain64.bmp", "dice_wind64.bmp",
                           "dice_sunrain64.bmp"};
    const char* diceGlow[4] = {"dice_sunglow64.bmp", "dice_rainglow64.bmp",
                               "dice_windglow64.bmp", "dice_sunrainglow64.bmp"};
    const char* partNames[5] = {"leaf", "stem", "root", "trunk", "fruit"};
    for (int i = 0; i < 4; ++i) {
        if (!form.TokenBitmaps[i]) form.TokenBitmaps[i] = LoadPicture(tokens[i]);
        if (!form.DiceBitmaps[i]) form.DiceBitmaps[i] = LoadPicture(dice[i]);
        if (!form.DiceGlowBitmaps[i]) form.DiceGlowBitmaps[i] = LoadPicture(diceGlow[i]);
    }
    for (int i = 0; i < 5; ++i) {
        const std::string name = partNames[i];
        if (!form.PartBitmaps[i]) form.PartBitmaps[i] = LoadPicture((name + "49.bmp").c_str());
        if (!form.PartGlowBitmaps[i])
            form.PartGlowBitmaps[i] = LoadPicture((name + "glow49.bmp").c_str());
        if (!form.PartGreenBitmaps[i])
            form.PartGreenBitmaps[i] = LoadPicture((name + "green49.bmp").c_str());
    }
    if (!form.MineralBitmap) form.MineralBitmap = LoadPicture("Mineral48.bmp");
    if (form.MessageTicksLimit == 0) form.MessageTicksLimit = 20;
    if (form.DimLevel == 0) form.DimLevel = 1;
}

// An empty board in play: no parts, no first cell, no flash, no fade.
inline void ClearBoard(TForm1& form) {
    form.GameState.PartCount[0] = 0;
    form.GameState.PartCount[1] = 0;
    form.FirstCellSelected = false;
    form.FlashCol = -1;
    form.FlashRow = -1;
    form.DimLevel = 1;
}

inline varnix::Part& AddPart(TForm1& form, int player, std::int32_t kind, std::int32_t sc,
                             std::int32_t sr, std::int32_t ec, std::int32_t er,
                             bool mineral = false) {
    varnix::GameState& s = form.GameState;
    const int i = player - 1;
    varnix::Part& part = s.Parts[i][s.PartCount[i]++];
    part = varnix::Part{};
    part.Kind = kind;
    part.OpenEnd = true;
    part.MineralFound = mineral;
    part.StartCol = sc;
    part.StartRow = sr;
    part.EndCol = ec;
    part.EndRow = er;
    part.Owner = player;
    return part;
}

inline void SetTokens(TForm1& form, int player, std::initializer_list<std::int32_t> tokens) {
    varnix::GameState& s = form.GameState;
    const int i = player - 1;
    s.TokenCount[i] = 0;
    for (std::int32_t t : tokens) {
        s.Tokens[i][s.TokenCount[i]++] = t;
    }
}

// The program started headless with both players set as given, and the
// window set up for drawing.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<Harness>();
        harness_->Start(Options());
        ASSERT_NE(Form1, nullptr);
        EnsureSetUp(*Form1);
        form = Form1;
    }
    void TearDown() override {
        form = nullptr;
        harness_.reset();
    }
    virtual OptionsAnswer Options() const { return {false, true}; }

    TForm1* form = nullptr;

private:
    std::unique_ptr<Harness> harness_;
};

}  // namespace display_test
