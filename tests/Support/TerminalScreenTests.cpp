#include "Support/PseudoTerminal.h"

#include <gtest/gtest.h>

namespace {

using testing_support::PseudoTerminal;

// The emulator must read colours, places and resizes as a terminal does, or the screen tests built on
// it would pass or fail for the wrong reason.
TEST(TerminalScreen, ReadsTextColoursPlacesAndResizesAsATerminalDraws)
{
    PseudoTerminal terminal(
        { "/bin/sh", "-c",
            "printf '\\033[?1049h\\033[2;3H\\033[38;2;255;128;0mhue\\033[0m \\033[41mred\\033[0m\\n'; "
            "read line; printf 'after %s\\n' \"$line\"; printf '\\033[?1049l'; read rest" },
        20, 5);
    ASSERT_TRUE(terminal.waitForScreen("red"));
    auto screen = terminal.screen();
    EXPECT_EQ(screen.columns(), 20);
    EXPECT_EQ(screen.rows(), 5);
    EXPECT_TRUE(screen.isAlternate());
    auto place = screen.find("hue");
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(*place, std::make_pair(2, 1));
    EXPECT_EQ(screen.cell(2, 1).foreground, "ff8000");
    EXPECT_EQ(screen.cell(6, 1).background, "red");
    EXPECT_EQ(screen.cell(5, 1).background, "default");

    terminal.resize(30, 6);
    terminal.type("wide\n");
    ASSERT_TRUE(terminal.waitForScreen([](const auto& shown) { return !shown.isAlternate(); }));
    screen = terminal.screen();
    EXPECT_EQ(screen.columns(), 30);
    EXPECT_EQ(screen.rows(), 6);
    terminal.type("\n");
    EXPECT_EQ(terminal.exitStatus(), 0);
}

}
