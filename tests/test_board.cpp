// The board picture: cells by band with the fade, the selected first cell
// and the flash; parts by kind, player 2's over player 1's; the mineral
// picture; damaged part lists and missing pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "app/VarnixU.h"
#include "engine/rules/GameState.h"
#include "engine/rules/Grid.h"
#include "support/DisplaySupport.h"
#include "toolkit/Headless.h"

namespace {

using display_test::AddPart;
using display_test::BoardPixel;
using display_test::ClearBoard;
using display_test::Rgb;

varnix::CellPoint Centre(std::int32_t c, std::int32_t r) {
    return varnix::CellCentre(varnix::StandardGrid, c, r);
}
varnix::CellPoint TopLeft(std::int32_t c, std::int32_t r) {
    return varnix::CellTopLeft(varnix::StandardGrid, c, r);
}

// A point inside the cell, 16 pixels left of its centre: clear of its
// outline and of a part's line through the centre.
std::string CellFill(const TForm1& form, std::int32_t c, std::int32_t r) {
    const varnix::CellPoint centre = Centre(c, r);
    return BoardPixel(form, centre.X - 16, centre.Y);
}
// The middle of the cell's top edge, which no earlier cell overdraws.
std::string CellPen(const TForm1& form, std::int32_t c, std::int32_t r) {
    const varnix::CellPoint topLeft = TopLeft(c, r);
    return BoardPixel(form, topLeft.X + 24, topLeft.Y);
}

// ---------------------------------------------------------------------------

struct DimCase {
    int Red, Green, Blue, D;
    int WantRed, WantGreen, WantBlue;
};

TEST(DimColour, DividesEachChannelAndClamps) {
    const DimCase cases[] = {
        {12, 200, 77, 1, 12, 200, 77},      // unchanged at d = 1
        {255, 255, 255, 129, 51, 51, 51},   // divided by 5 at the end of the fade
        {200, 100, 50, 5, 177, 88, 44},
        {255, 0, 0, 0, 255, 0, 0},          // 263 clamped to 255
        {64, 64, 224, 129, 12, 12, 44},     // the sky pen, faded
    };
    for (const DimCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Red) + "," + std::to_string(c.Green) + "," +
                     std::to_string(c.Blue) + " d=" + std::to_string(c.D));
        EXPECT_EQ(Rgb(TForm1::DimColour(c.Red, c.Green, c.Blue, c.D)),
                  Rgb(RGB(c.WantRed, c.WantGreen, c.WantBlue)));
    }
}

TEST(DimColour, DivisorThatIsNotPositiveLeavesTheColour) {
    for (int d : {-31, -32, -1000, INT32_MIN}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(Rgb(TForm1::DimColour(200, 100, 50, d)), Rgb(RGB(200, 100, 50)));
    }
    // A very large d darkens to black instead of overflowing.
    EXPECT_EQ(Rgb(TForm1::DimColour(255, 255, 255, INT32_MAX)), Rgb(RGB(0, 0, 0)));
}

// ---------------------------------------------------------------------------

class BoardTest : public display_test::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (HasFatalFailure()) return;
        ClearBoard(*form);
    }
};

TEST_F(BoardTest, UnoccupiedCornerCell) {
    form->DrawBoard();
    EXPECT_EQ(BoardPixel(*form, 36, 33), "(128, 131, 255)");  // fill, at the centre
    EXPECT_EQ(BoardPixel(*form, 36, 9), "(64, 64, 224)");     // pen, on the top edge
    // Outside the corners (28, 9) and (12, 33): the notch and the margin
    // stay white.
    EXPECT_EQ(BoardPixel(*form, 15, 13), "(255, 255, 255)");
    EXPECT_EQ(BoardPixel(*form, 5, 33), "(255, 255, 255)");
    EXPECT_EQ(BoardPixel(*form, 1325, 1035), "(255, 255, 255)");
}

TEST_F(BoardTest, BandColoursByHalfRow) {
    struct Row {
        std::int32_t R;
        const char* Fill;
        const char* Pen;
    };
    const Row rows[] = {
        {0, "(128, 131, 255)", "(64, 64, 224)"},   {23, "(180, 183, 255)", "(64, 64, 224)"},
        {24, "(181, 255, 154)", "(64, 224, 64)"},  {25, "(184, 255, 157)", "(64, 224, 64)"},
        {26, "(208, 154, 101)", "(128, 72, 48)"},  {39, "(196, 125, 101)", "(128, 72, 48)"},
    };
    form->DrawBoard();
    for (const Row& row : rows) {
        SCOPED_TRACE("half-row " + std::to_string(row.R));
        EXPECT_EQ(CellFill(*form, 6, row.R), row.Fill);
        if (row.R == 39) {
            // The bottom edge of the last row has no cell below it.
            const varnix::CellPoint t = TopLeft(6, row.R);
            EXPECT_EQ(BoardPixel(*form, t.X + 24, t.Y + 48), row.Pen);
        } else if (row.R == 0) {
            EXPECT_EQ(CellPen(*form, 6, row.R), row.Pen);
        }
    }
}

TEST_F(BoardTest, FadeDimsOnlyTheUnoccupiedCells) {
    // A leaf from (2, 0) to (2, 24) occupies those two cells only; the
    // cells its line crosses stay unoccupied.
    AddPart(*form, 1, varnix::LEAF, 2, 0, 2, 24);
    AddPart(*form, 2, varnix::FRUIT, 10, 39, 10, 39);
    form->DimLevel = 129;
    form->DrawBoard();

    EXPECT_EQ(BoardPixel(*form, 36, 33), "(25, 26, 51)");
    EXPECT_EQ(BoardPixel(*form, 36, 9), "(12, 12, 44)");
    EXPECT_EQ(CellFill(*form, 4, 0), "(25, 26, 51)");

    EXPECT_EQ(CellFill(*form, 2, 0), "(128, 131, 255)");
    EXPECT_EQ(CellFill(*form, 2, 24), "(181, 255, 154)");
    EXPECT_EQ(CellFill(*form, 10, 39), "(196, 125, 101)");  // player 2's cell too

    // A cell the line crosses is not occupied: dimmed around the line,
    // while the line itself keeps its colour.
    EXPECT_EQ(CellFill(*form, 2, 10), "(30, 30, 51)");
    const varnix::CellPoint crossed = Centre(2, 10);
    EXPECT_EQ(BoardPixel(*form, crossed.X, crossed.Y), "(60, 224, 20)");
}

TEST_F(BoardTest, FirstCellAndFlashColours) {
    const std::int32_t c = 5, r = 10;
    const std::string band = (form->DrawBoard(), CellFill(*form, c, r));

    form->FirstCellSelected = true;
    form->FirstCol = c;
    form->FirstRow = r;
    form->DimLevel = 129;  // the selection is never dimmed
    form->DrawBoard();
    EXPECT_EQ(CellFill(*form, c, r), "(255, 255, 0)");
    EXPECT_EQ(CellPen(*form, c, r), "(20, 20, 20)");

    // The flash on the same cell wins over the selection.
    form->FlashCol = c;
    form->FlashRow = r;
    form->DrawBoard();
    EXPECT_EQ(CellFill(*form, c, r), "(128, 255, 64)");
    EXPECT_EQ(CellPen(*form, c, r), "(0, 0, 0)");

    // The selection shows only while FirstCellSelected is set.
    form->FlashCol = -1;
    form->FlashRow = -1;
    form->FirstCellSelected = false;
    form->DimLevel = 1;
    form->DrawBoard();
    EXPECT_EQ(CellFill(*form, c, r), band);
}

TEST_F(BoardTest, FruitIsAFilledCircleWithoutLine) {
    AddPart(*form, 1, varnix::FRUIT, 7, 14, 7, 14);
    // A damaged fruit whose end lies elsewhere still shows no line.
    AddPart(*form, 2, varnix::FRUIT, 12, 6, 12, 14);
    form->DrawBoard();

    const varnix::CellPoint centre = Centre(7, 14);
    EXPECT_EQ(BoardPixel(*form, centre.X, centre.Y), "(232, 50, 200)");
    EXPECT_EQ(BoardPixel(*form, centre.X + 4, centre.Y - 4), "(232, 50, 200)");
    EXPECT_EQ(BoardPixel(*form, centre.X, centre.Y - 10), "(255, 60, 212)");
    EXPECT_EQ(BoardPixel(*form, centre.X, centre.Y - 15), CellFill(*form, 7, 14));

    const varnix::CellPoint between = Centre(12, 10);
    EXPECT_EQ(BoardPixel(*form, between.X, between.Y), CellFill(*form, 12, 10));
}

TEST_F(BoardTest, MineralPictureOnlyAtTheEndOfAMineralRoot) {
    const TColor marker = RGB(1, 2, 3);
    form->MineralBitmap = display_test::SolidPicture(48, 48, marker);
    AddPart(*form, 1, varnix::ROOT, 9, 30, 9, 32, /*mineral*/ true);
    AddPart(*form, 1, varnix::ROOT, 11, 30, 11, 32, /*mineral*/ false);
    AddPart(*form, 2, varnix::LEAF, 13, 30, 13, 32, /*mineral*/ true);
    AddPart(*form, 2, varnix::STEM, 15, 30, 15, 32, /*mineral*/ true);
    form->DrawBoard();

    const varnix::CellPoint end = Centre(9, 32);
    for (int dx : {-10, 0, 10}) {
        for (int dy : {-10, 0, 10}) {
            EXPECT_EQ(BoardPixel(*form, end.X + dx, end.Y + dy), Rgb(marker))
                << "at offset " << dx << "," << dy;
        }
    }
    // Outside the 24-pixel square the root's line and the cell show.
    EXPECT_EQ(BoardPixel(*form, end.X, end.Y - 16), "(148, 148, 40)");
    EXPECT_EQ(BoardPixel(*form, end.X - 16, end.Y), CellFill(*form, 9, 32));

    for (std::int32_t c : {11, 13, 15}) {
        SCOPED_TRACE(c);
        const varnix::CellPoint other = Centre(c, 32);
        EXPECT_NE(BoardPixel(*form, other.X + 8, other.Y + 8), Rgb(marker));
        EXPECT_NE(BoardPixel(*form, other.X, other.Y), Rgb(marker));
    }
}

TEST_F(BoardTest, PartColoursAndPlayerTwoOnTop) {
    struct Case {
        std::int32_t First, Second;
        const char* Want;
    };
    const Case cases[] = {
        {varnix::LEAF, varnix::STEM, "(212, 40, 20)"},
        {varnix::STEM, varnix::LEAF, "(60, 224, 20)"},
        {varnix::STEM, varnix::ROOT, "(148, 148, 40)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.First) + " then " + std::to_string(c.Second));
        ClearBoard(*form);
        // Player 2's part is entered first, so only the drawing order
        // can put it on top.
        AddPart(*form, 2, c.Second, 12, 20, 12, 18);
        AddPart(*form, 1, c.First, 12, 20, 12, 18);
        form->DrawBoard();
        const varnix::CellPoint mid = Centre(12, 19);  // between the two centres
        EXPECT_EQ(BoardPixel(*form, Centre(12, 20).X, mid.Y), c.Want);
    }
}

TEST_F(BoardTest, TrunkWidthAndColourByPlayer) {
    AddPart(*form, 1, varnix::TRUNK, 15, 10, 15, 6);
    AddPart(*form, 2, varnix::TRUNK, 17, 10, 17, 6);
    AddPart(*form, 1, varnix::STEM, 3, 10, 3, 6);
    form->DrawBoard();
    const std::int32_t y = Centre(15, 8).Y;
    EXPECT_EQ(BoardPixel(*form, Centre(15, 8).X, y), "(192, 30, 13)");
    EXPECT_EQ(BoardPixel(*form, Centre(15, 8).X + 10, y), "(192, 30, 13)");
    EXPECT_EQ(BoardPixel(*form, Centre(17, 8).X - 10, y), "(110, 110, 20)");
    // A stem's line is 10 wide: 10 pixels off its middle the cell shows.
    EXPECT_EQ(BoardPixel(*form, Centre(3, 8).X + 3, y), "(212, 40, 20)");
    EXPECT_EQ(BoardPixel(*form, Centre(3, 8).X + 10, y), CellFill(*form, 3, 8));
}

TEST_F(BoardTest, EveryDrawingStartsFromScratch) {
    AddPart(*form, 1, varnix::STEM, 8, 20, 8, 18);
    form->DrawBoard();
    const varnix::CellPoint mid = Centre(8, 20);
    ASSERT_EQ(BoardPixel(*form, mid.X, mid.Y), "(212, 40, 20)");
    ClearBoard(*form);
    form->DrawBoard();
    EXPECT_EQ(BoardPixel(*form, mid.X, mid.Y), BoardPixel(*form, mid.X - 16, mid.Y));
}

TEST_F(BoardTest, DamagedPartListsDrawWhatTheyCan) {
    // Kinds outside 1..5 draw nothing; counts outside the lists are limited
    // to them (the sanitizers catch a walk past a list).
    AddPart(*form, 1, 0, 4, 4, 4, 8);
    AddPart(*form, 1, 6, 4, 4, 4, 8);
    AddPart(*form, 1, -1, 4, 4, 4, 8);
    AddPart(*form, 1, 1 << 30, 4, 4, 4, 8);
    AddPart(*form, 1, varnix::STEM, 6, 4, 6, 8);
    form->GameState.PartCount[0] = 1 << 30;
    form->GameState.PartCount[1] = -5;
    form->DrawBoard();
    const varnix::CellPoint damaged = Centre(4, 6);
    EXPECT_EQ(BoardPixel(*form, damaged.X, damaged.Y), CellFill(*form, 4, 6));
    const varnix::CellPoint stem = Centre(6, 6);
    EXPECT_EQ(BoardPixel(*form, stem.X, stem.Y), "(212, 40, 20)");

    // Parts far outside the grid are drawn (or clipped) without harm.
    ClearBoard(*form);
    AddPart(*form, 2, varnix::ROOT, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, true);
    AddPart(*form, 2, varnix::FRUIT, -3, 41, -3, 41);
    form->DrawBoard();
}

TEST_F(BoardTest, MissingPicturesDrawNothingAndDoNotStopTheCounters) {
    AddPart(*form, 1, varnix::ROOT, 9, 30, 9, 32, /*mineral*/ true);
    form->MineralBitmap.reset();
    form->DrawBoard();  // the root's line without its picture
    const varnix::CellPoint end = Centre(9, 32);
    EXPECT_EQ(BoardPixel(*form, end.X, end.Y - 16), "(148, 148, 40)");

    display_test::SetTokens(*form, 1, {varnix::SUN, varnix::SUN, varnix::WATER});
    form->BoardBitmap.reset();
    form->DrawBoard();
    form->FormPaint(form);
    form->Refresh();
    EXPECT_EQ(String(form->Sun1Label->Caption()), "2");
    EXPECT_EQ(String(form->Rain1Label->Caption()), "1");
}

TEST_F(BoardTest, WindowShowsThePictureStretchedIntoTheBoardRectangle) {
    const TColor marker = RGB(3, 2, 1);
    form->BoardBitmap = display_test::SolidPicture(1333, 1040, marker);
    const struct {
        int Width, Height;
    } sizes[] = {{942, 570}, {985, 624}, {600, 400}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
        headless::UserResizeClient(form, size.Width, size.Height);
        form->Refresh();
        TCanvas* window = form->Canvas();
        // Inside: from the side panel's edge and below the strip, the two
        // headers and the instruction line (25 + 25 + 25), to one pixel
        // short of the right edge, down to the bottom.
        const int right = size.Width - 2;
        const int bottom = size.Height - 1;
        for (auto [x, y] : {std::pair{249, 75}, {right, 75}, {249, bottom}, {right, bottom},
                            {(249 + right) / 2, (75 + bottom) / 2}}) {
            EXPECT_EQ(Rgb(window->Pixel(x, y)), Rgb(marker)) << "at " << x << "," << y;
        }
        for (auto [x, y] : {std::pair{248, 200}, {400, 74}, {size.Width - 1, 200}}) {
            EXPECT_NE(Rgb(window->Pixel(x, y)), Rgb(marker)) << "at " << x << "," << y;
        }
    }

    // Without a board picture the rectangle shows nothing of an earlier one.
    form->BoardBitmap.reset();
    form->Refresh();
    EXPECT_NE(Rgb(form->Canvas()->Pixel(400, 300)), Rgb(marker));
}

}  // namespace
