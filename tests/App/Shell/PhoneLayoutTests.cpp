// The phone's screen laid out as the phone's: the advertising strip on the frame's last rows whatever
// the terminal's height, the pages above it (the wear page's gradient down to it, the About text
// scrolled to its last line), and what lies over the top of the screen.

#include "PhoneScreenFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace phone_screen;

class PhoneLayout : public PhoneScreen {
protected:
    void SetUp() override
    {
        PhoneScreen::SetUp();
        std::filesystem::remove(root() / "var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist");
    }
};

class PhoneLayoutSizes : public PhoneLayout, public ::testing::WithParamInterface<Size> { };

// The strip on the frame's last rows with its close button over its top edge, at the right, on a short
// page and on the wear page, whose gradient runs down to it rather than stopping where its text ends.
TEST_P(PhoneLayoutSizes, TheStripLiesOnTheFramesLastRowsAndTheWearGradientRunsDownToIt)
{
    auto terminal = launch(GetParam());
    ASSERT_TRUE(terminal->waitForScreen("[advertisement 320 x 50]")) << terminal->screen().text();
    for (const char* page : { "Runtime", "Wear Level", "External Batteries" }) {
        if (std::string(page) != "Runtime") {
            ASSERT_TRUE(open(*terminal, page, page)) << page << "\n" << terminal->screen().text();
        }
        auto screen = terminal->screen();
        Frame frame = frameOf(screen);
        auto strip = screen.find("[advertisement 320 x 50]");
        ASSERT_TRUE(strip) << page << "\n" << screen.text();
        EXPECT_EQ(strip->second, frame.bottom - 1) << page << "\n" << screen.text();
        auto close = screen.find("\u2715");
        ASSERT_TRUE(close) << page << "\n" << screen.text();
        EXPECT_EQ(close->second, frame.bottom - 2) << page << "\n" << screen.text();
        EXPECT_GT(close->first, (frame.left + frame.right) * 3 / 4) << page << "\n" << screen.text();
    }

    ASSERT_TRUE(open(*terminal, "Wear Level", "Wear Level"));
    auto screen = terminal->screen();
    Frame frame = frameOf(screen);
    auto bar = screen.find("Wear Level");
    ASSERT_TRUE(bar);
    // From below the navigation bar down to the close button's row the colours change row by row: the
    // last colour is the gradient's end, on one row only, not on the half of the page below the text.
    int column = frame.left + 1;
    std::string last = screen.cell(column, frame.bottom - 3).background;
    int rowsInLast = 0;
    std::set<std::string> colours;
    for (int row = bar->second + 2; row <= frame.bottom - 3; ++row) {
        colours.insert(screen.cell(column, row).background);
        rowsInLast += screen.cell(column, row).background == last ? 1 : 0;
    }
    EXPECT_LE(rowsInLast, 2) << last << "\n" << screen.text();
    EXPECT_GE(colours.size(), size_t(frame.bottom - 3 - bar->second - 2) / 2) << screen.text();
    terminal->type("quit\r");
    EXPECT_EQ(terminal->exitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, PhoneLayoutSizes, ::testing::Values(Size { 100, 30 }, Size { 200, 50 }),
    [](const auto& info) { return sizeName(info.param); });

class PhoneAboutSizes : public PhoneLayout, public ::testing::WithParamInterface<Size> { };

// The About text scrolls page by page to its end, where its last lines show above the strip.
TEST_P(PhoneAboutSizes, TheAboutTextScrollsToItsLastLine)
{
    auto terminal = launch(GetParam());
    ASSERT_TRUE(open(*terminal, "About", "TAMSIO RUZUZ")) << terminal->screen().text();
    EXPECT_TRUE(terminal->screen().contains("Thanks for the translations")) << terminal->screen().text();
    ASSERT_TRUE(pageDownToTheEnd(*terminal, 60));
    auto screen = terminal->screen();
    auto last = screen.find("have it deleted.");
    ASSERT_TRUE(last) << screen.text();
    auto strip = screen.find("[advertisement 320 x 50]");
    ASSERT_TRUE(strip) << screen.text();
    EXPECT_LT(last->second, strip->second);
    terminal->type("quit\r");
    EXPECT_EQ(terminal->exitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, PhoneAboutSizes, ::testing::Values(Size { 80, 24 }, Size { 100, 30 }),
    [](const auto& info) { return sizeName(info.param); });

// The External Batteries title stands clear of the countdown beside it, at 80 and at 100 columns.
TEST_F(PhoneLayout, TheTitleStandsClearOfTheCountdown)
{
    for (Size size : { Size { 80, 24 }, Size { 100, 30 } }) {
        auto terminal = launch(size);
        ASSERT_TRUE(open(*terminal, "External Batteries", "next reading")) << terminal->screen().text();
        auto screen = terminal->screen();
        auto title = screen.find("External Batteries");
        ASSERT_TRUE(title) << screen.text();
        std::string line = screen.line(title->second);
        auto end = line.find("External Batteries") + std::string("External Batteries").size();
        EXPECT_EQ(line.find("next reading"), line.find_first_not_of(' ', end)) << line;
        EXPECT_GE(line.find("next reading") - end, 2u) << sizeName(size) << ": " << line;
        terminal->type("quit\r");
        EXPECT_EQ(terminal->exitStatus(), 0);
    }
}

// A finger on the chart shows its pop-up on a row of its own: the plot stays where it was. The app's
// status bar shows the battery symbol beside the percentage, as SpringBoard's does.
TEST_F(PhoneLayout, TheChartStaysInPlaceWhenTouchedAndTheStatusBarShowsTheBatterySymbol)
{
    auto terminal = launch({ 100, 30 });
    ASSERT_TRUE(open(*terminal, "Chart", "Capacity")) << terminal->screen().text();
    auto untouched = terminal->screen().find("\u23bf");
    ASSERT_TRUE(untouched) << terminal->screen().text();
    EXPECT_TRUE(terminal->screen().contains("57% \u25b0\u25b0\u25b0\u25b1\u25b1")) << terminal->screen().text();
    terminal->type("touch 50\r");
    ASSERT_TRUE(terminal->waitForScreen("Capacity: ")) << terminal->screen().text();
    auto touched = terminal->screen().find("\u23bf");
    ASSERT_TRUE(touched) << terminal->screen().text();
    EXPECT_EQ(touched->second, untouched->second) << terminal->screen().text();
    terminal->type("quit\r");
    EXPECT_EQ(terminal->exitStatus(), 0);
}
}
