// The link panels: the click sound and the page each one opens.
#include <gtest/gtest.h>

#include "engine/rules/Random.h"
#include "support/Harness.h"
#include "support/SavedGames.h"

namespace {

// One link panel with the caption and page expected of it. Panel is a pointer to member because
// the cases are registered before any Harness has made a form; the test applies it to the live
// form with f.*c.Panel.
struct LinkCase {
    const char* Name;
    TPanel* TForm1::*Panel;
    const char* Caption;
    const char* Page;
};

// googletest finds this overload by argument-dependent lookup, so a failing case is reported by
// its name rather than as raw bytes.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.Name; }

class WebLinkTest : public ::testing::TestWithParam<LinkCase> {
protected:
    Harness h;
};

TEST_P(WebLinkTest, PlaysTheClickAndOpensThePage) {
    const LinkCase& c = GetParam();
    // Every sound switched off in the options.
    h.Start({false, true, /*AllSound=*/false, /*WeatherSound=*/false});
    TForm1& f = h.Form();
    ASSERT_FALSE(f.SoundOn);
    TPanel* panel = f.*c.Panel;
    EXPECT_EQ(String(panel->Caption()), c.Caption);
    const auto before = savedgames::RecordBytes(h.State());
    // Drops anything recorded so far, so that the count of two below covers the clicks alone.
    headless::ClearSounds();

    // Two clicks, since one would not show that a panel can open its page again.
    ASSERT_TRUE(headless::UserClick(panel));
    ASSERT_TRUE(headless::UserClick(panel));

    const String address = String(SiteAddress) + "/" + c.Page + "?id=varnixprog";
    ASSERT_EQ(headless::PagesOpened().size(), 2u);
    EXPECT_EQ(headless::PagesOpened()[0], address);
    EXPECT_EQ(headless::PagesOpened()[1], address);
    // SoundOn was asserted false above, so these entries show that the click sound does not depend
    // on that setting.
    ASSERT_EQ(headless::Sounds().size(), 2u);
    for (const auto& sound : headless::Sounds()) {
        EXPECT_EQ(sound.FileName, f.ClickWav->FileName);
        EXPECT_TRUE(sound.Async);
    }
    EXPECT_EQ(savedgames::RecordBytes(h.State()), before);
}

INSTANTIATE_TEST_SUITE_P(Links, WebLinkTest,
                         ::testing::Values(LinkCase{"Instructions", &TForm1::AdvertPanel1, "Instructions",
                                                    "varnix.htm"},
                                           LinkCase{"Tunes", &TForm1::AdvertPanel3, "Tunes", "tunes.htm"},
                                           LinkCase{"Games", &TForm1::AdvertPanel4, "Games", "games.htm"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(WebLinks, AClickWhileTheComputerPlaysChangesNothingInTheGame) {
    Harness h;
    h.Start({true, true});
    varnix::SeedRandom(5);
    headless::Advance(3000);
    TForm1& f = h.Form();
    const auto before = savedgames::RecordBytes(h.State());
    const bool paused = f.ComputerPaused;
    // Calls the handler directly, so this covers its effect in mid-game and not the route of a
    // mouse click.
    f.AdvertPanel4Click(f.AdvertPanel4);
    EXPECT_EQ(savedgames::RecordBytes(h.State()), before);
    EXPECT_EQ(f.ComputerPaused, paused);
    EXPECT_EQ(headless::PagesOpened().size(), 1u);
}

}  // namespace
