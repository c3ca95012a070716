// The app in a terminal: a pseudo-terminal stands in for the owner's, so the screen, the keys and the
// typed commands are exercised exactly as scripts/run offers them.

#include <Support/DeviceProcess.h>
#include <Support/PseudoTerminal.h>

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using testing_support::PseudoTerminal;

class AppTerminal : public testing_support::DeviceProcessTest {
protected:
    std::vector<std::string> app() const { return commandLine({ "app" }); }
};

constexpr const char* kAlternateScreen = "\033[?1049h";
constexpr const char* kMainScreen = "\033[?1049l";

TEST_F(AppTerminal, ShowsTheScreenWithItsFiguresAndFollowsKeysAndTypedCommands)
{
    PseudoTerminal terminal(app());
    ASSERT_TRUE(terminal.waitFor(kAlternateScreen)) << "the scrollback keeps what was there\n" << terminal.output();
    ASSERT_TRUE(terminal.waitFor("Runtime")) << terminal.output();
    ASSERT_TRUE(terminal.waitFor("STANDBY")) << terminal.output();
    ASSERT_TRUE(terminal.waitFor("Tamsio_Ruzuz> ")) << terminal.output();

    terminal.type("\t");
    EXPECT_TRUE(terminal.waitFor("EXTERNAL BATTERIES")) << "the side menu\n" << terminal.output();
    terminal.type("\t");
    EXPECT_TRUE(terminal.waitFor("Runtime")) << "Tab closes the menu again\n" << terminal.output();
    terminal.type("\033[C");
    EXPECT_TRUE(terminal.waitFor("Raw Data")) << terminal.output();

    terminal.type("help\r");
    EXPECT_TRUE(terminal.waitFor("help\r\n")) << "the typed line is echoed\n" << terminal.output();
    EXPECT_TRUE(terminal.waitFor("keys (while nothing is typed):")) << terminal.output();
    // The help lies over the screen until q closes it.
    terminal.type("q");
    terminal.type("choose nope\r");
    EXPECT_TRUE(terminal.waitFor("error: choose: the menu is closed")) << terminal.output();
    terminal.type("quit\r");
    EXPECT_EQ(terminal.exitStatus(), 0);
    EXPECT_TRUE(terminal.waitFor(kMainScreen)) << terminal.output();
    EXPECT_TRUE(terminal.isInLineMode());
}

// An accessory's name is text from outside the app: the screen-clearing sequence in it shows as text
// on the screen, and the terminal is never told to clear itself.
TEST_F(AppTerminal, AnAccessoryNameHoldingAnEscapeSequenceShowsAsText)
{
    ASSERT_EQ(run({ "accessories", "add", "Pad\033[2JCase", "percentCharge=40" }).status, 0);
    turnAdvertisingOff();
    PseudoTerminal terminal(app());
    ASSERT_TRUE(terminal.waitFor("Tamsio_Ruzuz> ")) << terminal.output();
    terminal.type("menu\r");
    ASSERT_TRUE(terminal.waitFor("EXTERNAL BATTERIES")) << terminal.output();
    terminal.type("choose External Batteries\r");
    EXPECT_TRUE(terminal.waitFor("Pad\\x1b[2JCase")) << terminal.output();
    EXPECT_EQ(terminal.output().find("Pad\033[2JCase"), std::string::npos) << terminal.output();
    terminal.type("quit\r");
    EXPECT_EQ(terminal.exitStatus(), 0) << terminal.output();
}

// Ended by a signal, the app still leaves the alternate screen and gives the terminal its settings back.
TEST_F(AppTerminal, ATerminatedAppRestoresTheTerminal)
{
    PseudoTerminal terminal(app());
    ASSERT_TRUE(terminal.waitFor("Tamsio_Ruzuz> ")) << terminal.output();
    terminal.signal(SIGTERM);
    EXPECT_EQ(terminal.exitStatus(), 128 + SIGTERM);
    EXPECT_TRUE(terminal.waitFor(kMainScreen)) << terminal.output();
    EXPECT_TRUE(terminal.isInLineMode());
}

}
