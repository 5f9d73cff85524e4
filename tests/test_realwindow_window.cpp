// The main window in the real back end, on a display (a virtual one under
// xvfb-run): where it opens, which of its overlapping controls covers
// which on the screen, and what a double-click on a part picture does.
// Each test starts the program as its main does. Screenshots go to the
// temp folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/Program.h"
#include "app/VarnixU.h"
#include "engine/rules/Prices.h"
#include "support/Harness.h"
#include "support/StartupSupport.h"
#include "toolkit/RealTest.h"

namespace {

namespace fs = std::filesystem;

void SaveScreen(const TBitmap& screen, const char* name) {
    const String path = (fs::temp_directory_path() / (std::string("varnix-realwindow-window-") + name + ".png")).string();
    if (screen.SaveToPngFile(path)) std::printf("screenshot: %s\n", path.c_str());
}

class RealMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!UsePrivateDisplay() || !realtest::DisplayAvailable())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        Application = new TApplication();
    }
    void TearDown() override { DestroyProgram(); }
};

TEST_F(RealMainWindow, OpensCentredOnTheScreenByItsRealOuterSize) {
    RunRealProgram([](TForm1& f) {
        TBitmap screen;
        ASSERT_TRUE(realtest::GrabScreen(&screen));
        const TRect frame = realtest::WindowFrame(&f);
        // The frame holds the client area and the menu bar.
        EXPECT_GE(frame.Right - frame.Left, f.ClientWidth);
        EXPECT_GT(frame.Bottom - frame.Top, f.ClientHeight);
        EXPECT_NEAR(frame.Left + frame.Right, screen.Width, 1);
        EXPECT_NEAR(frame.Top + frame.Bottom, screen.Height, 1);
    });
}

// Where the panels above the board overlap, the one made first covers the
// one made after it: BigPanel2 the last 7 pixels of BigPanel1, the
// instruction line the bottom rows of both headers.
TEST_F(RealMainWindow, OverlappingPanelsShowTheOneThatCoversTheOther) {
    RunRealProgram([](TForm1& f) {
        TBitmap screen;
        ASSERT_TRUE(realtest::GrabScreen(&screen));
        SaveScreen(screen, "1-headers");
        // A raised bevel: light top and left edges, dark bottom and right ones.
        const TColor light = ColorToRGB(clSystemColor | 20), face = ColorToRGB(clBtnFace),
                     dark = ColorToRGB(clSystemColor | 16);
        auto shown = [&](int x, int y) { return ColorToRGB(realtest::ScreenPixel(screen, &f, x, y)); };
        const int left2 = f.BigPanel2->Left, right1 = f.BigPanel1->Left + f.BigPanel1->Width - 1;
        ASSERT_EQ(right1 - left2, 6);
        const int y = f.BigPanel1->Top + 3;  // above the captions
        EXPECT_EQ(shown(left2, y), light);   // BigPanel2's left edge, not BigPanel1's face
        EXPECT_EQ(shown(right1, y), face);   // BigPanel2's face, not BigPanel1's right edge
        // The instruction line's top edge and face over the headers' last rows.
        const int top = f.InstructionPanel->Top;
        ASSERT_EQ(f.BigPanel1->Top + f.BigPanel1->Height - top, 2);
        for (int x : {f.BigPanel1->Left + 40, f.BigPanel2->Left + 40}) {
            SCOPED_TRACE(x);
            EXPECT_EQ(shown(x, top - 1), face);  // a header's face above the overlap
            EXPECT_EQ(shown(x, top), light);
            EXPECT_EQ(shown(x, top + 1), face);
            EXPECT_NE(shown(x, top + 1), dark);
        }
    });
}

// A double-click on the LEAF picture in the buy phase buys the LEAF once
// and keeps it in hand; two clicks farther apart buy it and give it back.
TEST_F(RealMainWindow, ADoubleClickOnAPartPictureBuysThePartOnce) {
    RunRealProgram([](TForm1& f) {
        varnix::GameState& s = f.GameState;
        s.TokenCount[0] = 0;
        for (int i = 0; i < 4; ++i)
            for (std::int32_t kind : {varnix::SUN, varnix::WATER, varnix::CO2, varnix::MINERAL})
                varnix::AppendToken(s, 1, kind);
        s.Phase = varnix::Player1Buy;
        f.NextTimerTimer(nullptr);
        ASSERT_TRUE(f.BuyingAllowed);
        ASSERT_TRUE(varnix::CanBuyLeaf(s, 1));
        const std::int32_t tokens = s.TokenCount[0];
        const std::int32_t price = std::int32_t(varnix::PriceOf(varnix::LEAF).size());
        const TPoint leaf = ClientOrigin(f.LeafImage);
        const TPoint at{leaf.x + f.LeafImage->Width / 2, leaf.y + f.LeafImage->Height / 2};
        const TBitmap* green = f.PartGreenBitmaps[varnix::LEAF - 1].get();

        ASSERT_TRUE(realtest::DoubleClickAt(&f, at.x, at.y));
        realtest::Pump(300);
        EXPECT_EQ(f.PartInHand, varnix::LEAF);
        EXPECT_EQ(s.TokenCount[0], tokens - price);
        TBitmap screen;
        ASSERT_TRUE(realtest::GrabScreen(&screen));
        SaveScreen(screen, "2-leaf-double-clicked");
        // The green picture shows, stretched into the image.
        const int w = f.LeafImage->Width, h = f.LeafImage->Height;
        for (int i = 1; i <= 3; ++i) {
            const int px = green->Width * i / 4, py = green->Height / 2;
            EXPECT_EQ(ColorToRGB(realtest::ScreenPixel(screen, &f, leaf.x + w * i / 4, leaf.y + h / 2)),
                      ColorToRGB(green->Canvas()->Pixel(px, py)))
                << "point " << i;
        }

        // Given back by one click, then two clicks farther apart than a
        // double-click: bought and given back.
        realtest::Pump(realtest::DoubleClickMs() + 100);
        ASSERT_TRUE(realtest::Click(f.LeafImage));
        ASSERT_EQ(f.PartInHand, 0);
        ASSERT_EQ(s.TokenCount[0], tokens);
        realtest::Pump(realtest::DoubleClickMs() + 100);
        ASSERT_TRUE(realtest::TwoClicksAt(&f, at.x, at.y, realtest::DoubleClickMs() + 150));
        realtest::Pump(300);
        EXPECT_EQ(f.PartInHand, 0);
        EXPECT_EQ(s.TokenCount[0], tokens);
    });
}

}  // namespace
