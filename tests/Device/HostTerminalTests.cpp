// The device's hosts in a terminal: a pseudo-terminal stands in for the owner's, so the prompt, the
// echo of what is typed, the line editing and the replies are seen exactly as a person sees them.

#include <Support/DeviceProcess.h>
#include <Support/PseudoTerminal.h>

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using testing_support::PseudoTerminal;

class HostTerminalTest : public testing_support::DeviceProcessTest {
protected:
    std::vector<std::string> host(const std::string& name) const { return commandLine({ name }); }
};

struct InteractiveHost {
    const char* name;
    const char* prompt;
    // A command of the host and what it answers.
    const char* command;
    const char* answer;
};

class InteractiveHostTest : public HostTerminalTest, public ::testing::WithParamInterface<InteractiveHost> { };

TEST_P(InteractiveHostTest, PromptsEchoesAndAnswersHelpAndErrors)
{
    PseudoTerminal terminal(host(GetParam().name));
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor(GetParam().prompt)) << terminal.output();

    terminal.type("help\r");
    EXPECT_TRUE(terminal.waitFor("help\r\n")) << "the typed line is echoed\n" << terminal.output();
    EXPECT_TRUE(terminal.waitFor("commands:")) << terminal.output();
    EXPECT_TRUE(terminal.waitFor("  quit: end the program")) << terminal.output();
    EXPECT_TRUE(terminal.waitFor(GetParam().prompt)) << terminal.output();
    // A host that draws a screen shows the help in a pane over it, which q closes.
    terminal.type("q");

    terminal.type(std::string(GetParam().command) + "\r");
    EXPECT_TRUE(terminal.waitFor(GetParam().answer)) << terminal.output();

    terminal.type("bogus\r");
    EXPECT_TRUE(terminal.waitFor("error: unknown command \"bogus\"")) << terminal.output();
    EXPECT_TRUE(terminal.waitFor(GetParam().prompt)) << terminal.output();

    terminal.type("quit\r");
    EXPECT_EQ(terminal.exitStatus(), 0) << terminal.output();
}

INSTANTIATE_TEST_SUITE_P(Hosts, InteractiveHostTest,
    ::testing::Values(InteractiveHost { "springboard", "springboard> ", "snapshot", "lock screen: unlocked" },
        InteractiveHost { "settings", "settings> ", "set statusType 99", "error: set: \"99\" is not a choice" }),
    [](const auto& info) { return std::string(info.param.name); });

// Delete removes the character under the cursor, Ctrl-U what is before the cursor, a multi-byte
// character goes as a whole, and the up key brings back the last line.
TEST_F(HostTerminalTest, LineEditingHandlesDeleteCtrlUMultiByteCharactersAndHistory)
{
    PseudoTerminal terminal(host("settings"));
    ASSERT_TRUE(terminal.waitFor("settings> ")) << terminal.output();

    // "rowsx", the cursor moved back over the x, Delete: "rows".
    terminal.type("rowsx\033[D\033[3~\r");
    EXPECT_TRUE(terminal.waitFor("Battery serial")) << terminal.output();
    // The listing opens in a pane, which q closes once the prompt takes keys again.
    EXPECT_TRUE(terminal.waitFor("q or Esc closes")) << terminal.output();
    EXPECT_TRUE(terminal.waitFor("settings> ")) << terminal.output();
    terminal.type("q");
    // "set enablé", Ctrl-U clears it, then the real command.
    terminal.type("set enabl\xC3\xA9\x15set enabled on\r");
    EXPECT_TRUE(terminal.waitFor("settings> ")) << terminal.output();
    // "é" then one backspace takes the whole two-byte character: "set statusType 1".
    terminal.type("set statusType 1\xC3\xA9\x7f\r");
    EXPECT_TRUE(terminal.waitFor("settings> ")) << terminal.output();
    // The up key twice brings back "set enabled on"... and once more "rows".
    terminal.type("\033[A\033[A\033[A\r");
    EXPECT_TRUE(terminal.waitFor("Battery serial")) << terminal.output();
    EXPECT_TRUE(terminal.waitFor("q or Esc closes")) << terminal.output();
    EXPECT_TRUE(terminal.waitFor("settings> ")) << terminal.output();
    terminal.type("q");
    terminal.type("quit\r");
    EXPECT_EQ(terminal.exitStatus(), 0) << terminal.output();
    EXPECT_EQ(terminal.output().find("unknown command"), std::string::npos) << terminal.output();
    EXPECT_EQ(terminal.output().find("error:"), std::string::npos) << terminal.output();

    std::string settings;
    {
        std::FILE* file
            = std::fopen((root() / "var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist").c_str(), "r");
        ASSERT_TRUE(file);
        char buffer[4096];
        settings.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
        std::fclose(file);
    }
    EXPECT_NE(settings.find("<key>enabled</key>\n\t<true/>"), std::string::npos) << settings;
    EXPECT_NE(settings.find("<key>statusType</key>\n\t<integer>1</integer>"), std::string::npos) << settings;
}

// Ctrl-C clears the typed line and, twice on an empty line, ends the host, which gives the terminal back
// as it was (single keys and no echo undone); so does a signal that ends it.
TEST_F(HostTerminalTest, AnInterruptedHostGivesTheTerminalBack)
{
    {
        PseudoTerminal terminal(host("springboard"));
        ASSERT_TRUE(terminal.waitFor("springboard> ")) << terminal.output();
        terminal.type("lo");
        ASSERT_TRUE(terminal.waitFor("lo")) << terminal.output();
        EXPECT_FALSE(terminal.isInLineMode()) << "the line editor takes single keys";
        terminal.type("\003");
        ASSERT_TRUE(terminal.waitForScreen([](const testing_support::TerminalScreen& screen) {
            return screen.text().find("springboard> lo") == std::string::npos;
        })) << terminal.screen().text();
        terminal.type("\003");
        ASSERT_TRUE(terminal.waitFor("Ctrl-C again ends the program")) << terminal.output();
        terminal.type("\003");
        EXPECT_EQ(terminal.exitStatus(), 0);
        EXPECT_TRUE(terminal.isInLineMode());
    }
    PseudoTerminal terminal(host("springboard"));
    ASSERT_TRUE(terminal.waitFor("springboard> ")) << terminal.output();
    terminal.type("lo");
    ASSERT_TRUE(terminal.waitFor("lo")) << terminal.output();
    terminal.signal(SIGTERM);
    EXPECT_EQ(terminal.exitStatus(), 128 + SIGTERM);
    EXPECT_TRUE(terminal.isInLineMode());
}

}
