// SpringBoard and the Settings pane in a terminal, as a person sees them: the screen each draws is read
// back cell by cell through a terminal emulator, at the sizes people's terminals have.

#include <Support/DeviceProcess.h>
#include <Support/PseudoTerminal.h>
#include <Support/TestNames.h>

#include <Base/PropertyList.h>

#include <gtest/gtest.h>

namespace {

using testing_support::PseudoTerminal;
using testing_support::TerminalScreen;

struct TerminalSize {
    int columns;
    int rows;
};

std::string sizeName(const ::testing::TestParamInfo<TerminalSize>& info)
{
    return testing_support::testName(info.param.columns, "x", info.param.rows);
}

// The row of the screen that holds `text`, or -1.
int rowOf(const TerminalScreen& screen, const std::string& text)
{
    auto at = screen.find(text);
    return at ? at->second : -1;
}

// The device's frame: the cells of its top edge from the left, and the rows its left edge runs down.
// A note in words (a terminal too small) is no frame: 0 by 0.
std::pair<int, int> frameSize(const TerminalScreen& screen)
{
    auto isEdge = [&](int column, int row) {
        const std::string& text = screen.cell(column, row).text;
        return !text.empty() && text != " " && static_cast<unsigned char>(text[0]) >= 0x80;
    };
    int width = 0;
    while (width < screen.columns() && isEdge(width, 0))
        ++width;
    int height = 0;
    while (width > 0 && height < screen.rows() && isEdge(0, height))
        ++height;
    return { width, height };
}

class HostScreenTest : public testing_support::DeviceProcessTest, public ::testing::WithParamInterface<TerminalSize> {
protected:
    // The tweak on, showing charge and temperature while charging, its symbol hidden then with the
    // charging accessory kept; the device charging at the tweak's 57 % (1393 of 2444 mAh).
    void enableTheTweakOnTheCharger()
    {
        ASSERT_EQ(run({ "battery", "set", "IsCharging=true", "CurrentCapacity=40" }).status, 0);
        EXPECT_TRUE(
            platform::writePropertyListAtomically("/Library/MobileSubstrate/DynamicLibraries/tamsio.config.plist",
                platform::Dictionary { { "APIHost", "127.0.0.1:1" } }));
        EXPECT_TRUE(platform::writePropertyListAtomically(
            "/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
            platform::Dictionary { { "enabled", true }, { "statusType21", 2 }, { "statusType22", 4 }, { "iUnit", 1 },
                { "hideBatterySymbol2", 1 }, { "showChargingIndicator", 1 }, { "adDisabled", true } }));
    }

    PseudoTerminal start(const std::string& host) const
    {
        return PseudoTerminal(commandLine({ host }), GetParam().columns, GetParam().rows);
    }
};

using SpringBoardScreenTest = HostScreenTest;

TEST_P(SpringBoardScreenTest, ShowsTheTweaksStatusBarTheLockScreenAndTheHomeScreen)
{
    enableTheTweakOnTheCharger();
    auto terminal = start("springboard");
    ASSERT_TRUE(terminal.waitForScreen("springboard> ")) << terminal.output();
    ASSERT_TRUE(terminal.waitForScreen("1393mAh 29.5°C")) << terminal.screen().text();

    // The status bar is the screen's top line: the time on the left, the tweak's items and, with the
    // symbol hidden while charging, the charging accessory alone on the right.
    auto screen = terminal.screen();
    int statusBar = rowOf(screen, "1393mAh 29.5°C");
    EXPECT_EQ(statusBar, 1) << screen.text();
    std::string line = screen.line(statusBar);
    EXPECT_NE(line.find(":"), std::string::npos) << line;
    EXPECT_NE(line.find("1393mAh 29.5°C \u21af"), std::string::npos) << line;
    EXPECT_EQ(line.find("\u25b0"), std::string::npos) << "the symbol is blank\n" << line;
    EXPECT_TRUE(screen.contains("Settings")) << "the home screen's apps\n" << screen.text();

    // Locked on the charger, the lock screen shows the tweak's percentage; unlocked, the home screen.
    terminal.type("lock\r");
    ASSERT_TRUE(terminal.waitForScreen("Charging: 57%")) << terminal.screen().text();
    screen = terminal.screen();
    EXPECT_TRUE(screen.contains("locked")) << screen.text();
    EXPECT_FALSE(screen.contains("Settings")) << screen.text();
    EXPECT_EQ(rowOf(screen, "1393mAh 29.5°C"), 1) << "the status bar stays\n" << screen.text();
    terminal.type("unlock\r");
    ASSERT_TRUE(terminal.waitForScreen([](const TerminalScreen& shown) {
        return shown.contains("Settings") && !shown.contains("Charging: 57%");
    })) << terminal.screen().text();

    // Off the charger, the next battery event brings the on-battery item and the symbol back, filled
    // to three fifths of 57 %.
    ASSERT_EQ(run({ "battery", "set", "IsCharging=false", "ExternalConnected=false" }).status, 0);
    terminal.type("battery-event\r");
    ASSERT_TRUE(terminal.waitForScreen("57% \u25b0\u25b0\u25b0\u25b1\u25b1")) << terminal.screen().text();
    screen = terminal.screen();
    EXPECT_EQ(rowOf(screen, "57% \u25b0\u25b0\u25b0\u25b1\u25b1"), 1) << screen.text();
    EXPECT_FALSE(screen.contains("1393mAh")) << screen.text();
    EXPECT_FALSE(screen.contains("\u21af")) << screen.text();

    // Its commands still answer.
    terminal.type("snapshot\r");
    EXPECT_TRUE(terminal.waitFor("lock screen: unlocked")) << terminal.output();
    terminal.type("quit\r");
    EXPECT_EQ(terminal.exitStatus(), 0) << terminal.output();
}

// SpringBoard follows the device by itself, as a phone's does: a battery set from another program sends
// it a battery event, each new minute it posts its status bar again (the tweak averages the current
// over the posts), and a row changed in the pane shows at the next post.
TEST_P(SpringBoardScreenTest, FollowsTheBatteryTheClockAndThePane)
{
    // The device's clock starts on a minute, so no minute of real time passes before the test's own waits.
    writePlist("/.device/clock.plist", platform::Dictionary { { "now", 1900000020.0 } });
    EXPECT_TRUE(platform::writePropertyListAtomically(
        "/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
        platform::Dictionary { { "enabled", true }, { "statusType", 9 }, { "xAverage", 0 }, { "adDisabled", true } }));
    auto terminal = start("springboard");
    ASSERT_TRUE(terminal.waitForScreen("springboard> ")) << terminal.output();
    ASSERT_TRUE(terminal.waitForScreen("-345mA")) << terminal.screen().text();
    EXPECT_EQ(rowOf(terminal.screen(), "-345mA"), 1) << terminal.screen().text();

    // The mean of -345 and -745 mA, with nothing typed.
    ASSERT_EQ(run({ "battery", "set", "InstantAmperage=-745" }).status, 0);
    ASSERT_TRUE(terminal.waitForScreen("-545mA")) << terminal.screen().text();
    EXPECT_EQ(rowOf(terminal.screen(), "-545mA"), 1) << terminal.screen().text();

    // Two minutes: two posts more, each a sample of -745 mA.
    terminal.type("wait 2m\r");
    ASSERT_TRUE(terminal.waitForScreen("-645mA")) << terminal.screen().text();

    // The pane's change is read at once and shows with the next minute's post.
    ASSERT_EQ(run({ "settings" }, "set statusType 2\nquit\n").status, 0);
    terminal.type("wait 1m\r");
    ASSERT_TRUE(terminal.waitForScreen("1393mAh")) << terminal.screen().text();
    EXPECT_EQ(rowOf(terminal.screen(), "1393mAh"), 1) << terminal.screen().text();
    EXPECT_FALSE(terminal.screen().contains("645mA")) << terminal.screen().text();
    terminal.type("quit\r");
    EXPECT_EQ(terminal.exitStatus(), 0) << terminal.output();
}

// A listing longer than the terminal (SpringBoard's hooks, the pane's rows) opens in a pane that shows
// it from its first line and scrolls, as help does, instead of being lost under the screen's drawing.
struct LongReply {
    const char* host;
    const char* command;
    const char* firstLine;
    const char* lastLine;
};

class LongReplyTest : public testing_support::DeviceProcessTest, public ::testing::WithParamInterface<LongReply> { };

TEST_P(LongReplyTest, OpensInAPaneFromItsFirstLine)
{
    PseudoTerminal terminal(commandLine({ GetParam().host }), 80, 24);
    ASSERT_TRUE(terminal.waitForScreen(std::string(GetParam().host) + "> ")) << terminal.output();
    terminal.type(std::string(GetParam().command) + "\r");
    // The pane, then the prompt that takes its keys.
    ASSERT_TRUE(terminal.waitFor("q or Esc closes")) << terminal.output();
    ASSERT_TRUE(terminal.waitFor(std::string(GetParam().host) + "> ")) << terminal.output();
    auto screen = terminal.screen();
    EXPECT_TRUE(screen.contains("q or Esc closes")) << screen.text();
    EXPECT_TRUE(screen.contains(GetParam().firstLine)) << screen.text();
    EXPECT_FALSE(screen.contains("too small")) << screen.text();
    terminal.type("\033[6~");
    ASSERT_TRUE(terminal.waitForScreen(GetParam().lastLine)) << terminal.screen().text();
    terminal.type("q");
    ASSERT_TRUE(terminal.waitForScreen([](const TerminalScreen& shown) { return !shown.contains("q or Esc closes"); }))
        << terminal.screen().text();
    terminal.type("quit\r");
    EXPECT_EQ(terminal.exitStatus(), 0) << terminal.output();
}

INSTANTIATE_TEST_SUITE_P(Hosts, LongReplyTest,
    ::testing::Values(LongReply { "springboard", "hooks", "add SpringBoard retrieveIOKitData:", "hook " },
        LongReply { "settings", "rows", "Enabled                     enabled", "openTweaks" }),
    [](const auto& info) { return testing_support::testName(info.param.host, info.param.command); });

// The lock screen's date is written as the device's language writes a weekday, day and month.
struct LockScreenDate {
    const char* locale;
    const char* date;
};

class LockScreenDateTest : public testing_support::DeviceProcessTest,
                           public ::testing::WithParamInterface<LockScreenDate> { };

TEST_P(LockScreenDateTest, IsWrittenInTheDevicesLanguage)
{
    // The device's today, ahead of the real clock: Sunday, 17 March 2030.
    writePlist("/.device/clock.plist", platform::Dictionary { { "now", 1900000000.0 } });
    setDeviceSettings(platform::Dictionary { { "timeZone", "UTC" }, { "locale", GetParam().locale } });
    PseudoTerminal terminal(commandLine({ "springboard" }), 100, 30);
    ASSERT_TRUE(terminal.waitForScreen("springboard> ")) << terminal.output();
    terminal.type("lock\r");
    ASSERT_TRUE(terminal.waitForScreen("locked")) << terminal.screen().text();
    EXPECT_TRUE(terminal.screen().contains(GetParam().date)) << terminal.screen().text();
    terminal.type("quit\r");
    EXPECT_EQ(terminal.exitStatus(), 0) << terminal.output();
}

INSTANTIATE_TEST_SUITE_P(Locales, LockScreenDateTest,
    ::testing::Values(LockScreenDate { "en_US", "Sunday, March 17" }, LockScreenDate { "de_DE", "Sonntag, 17. März" }),
    [](const auto& info) { return testing_support::testName(info.param.locale); });

using SettingsScreenTest = HostScreenTest;

TEST_P(SettingsScreenTest, ShowsThePanesTableFollowsItsSwitchesAndScrolls)
{
    auto terminal = start("settings");
    ASSERT_TRUE(terminal.waitForScreen("settings> ")) << terminal.output();
    ASSERT_TRUE(terminal.waitForScreen("Hide symbol on battery")) << terminal.screen().text();

    // The bar with the pane's name, the header cell, the groups' titles and footers, the rows with a
    // switch's state and a list's chosen value at the right edge.
    auto screen = terminal.screen();
    EXPECT_TRUE(screen.contains("Tamsio")) << screen.text();
    EXPECT_TRUE(screen.contains("All rights reserved")) << screen.text();
    EXPECT_TRUE(screen.contains("On battery")) << screen.text();
    EXPECT_TRUE(screen.contains("Symbol settings apply")) << screen.text();
    int row = rowOf(screen, "Hide symbol on battery");
    EXPECT_NE(screen.line(row).find("(off)"), std::string::npos) << screen.line(row);
    // The rows are set and pressed by name: they carry no numbers, which no command would take.
    std::string beforeTitle = screen.line(row).substr(0, screen.line(row).find("Hide symbol"));
    EXPECT_EQ(beforeTitle.find_first_of("0123456789"), std::string::npos) << screen.line(row);
    int firstItem = rowOf(screen, "First item");
    ASSERT_GE(firstItem, 0) << screen.text();
    EXPECT_NE(screen.line(firstItem).find("Percentage"), std::string::npos) << screen.line(firstItem);

    terminal.type("set hideBatterySymbol on\r");
    ASSERT_TRUE(terminal.waitForScreen([](const TerminalScreen& shown) {
        auto at = shown.find("Hide symbol on battery");
        return at && shown.line(at->second).find("(on)") != std::string::npos;
    })) << terminal.screen().text();
    terminal.type("set statusType 2\r");
    ASSERT_TRUE(terminal.waitForScreen([](const TerminalScreen& shown) {
        auto at = shown.find("First item");
        return at && shown.line(at->second).find("Percentage") == std::string::npos;
    })) << terminal.screen().text();

    // Scrolled down, the last rows come into view; scrolled up, the first ones again. A terminal tall
    // enough for every row has nothing to scroll.
    bool allShown = terminal.screen().contains("More tweaks");
    terminal.type("scroll down\r");
    if (allShown) {
        EXPECT_TRUE(terminal.waitFor("scroll: already at the end")) << terminal.output();
    } else {
        ASSERT_TRUE(terminal.waitForScreen("More tweaks")) << terminal.screen().text();
        EXPECT_TRUE(terminal.screen().contains("more rows above")) << terminal.screen().text();
        EXPECT_FALSE(terminal.screen().contains("All rights reserved")) << terminal.screen().text();
        terminal.type("\033[5~");
        ASSERT_TRUE(terminal.waitForScreen("All rights reserved")) << "Page Up scrolls up\n"
                                                                   << terminal.screen().text();
    }

    // The pane's own commands still answer; the listing opens in a pane, which q closes.
    terminal.type("rows\r");
    EXPECT_TRUE(terminal.waitFor("hideBatterySymbol   = ON")) << terminal.output();
    EXPECT_TRUE(terminal.waitFor("q or Esc closes")) << terminal.output();
    EXPECT_TRUE(terminal.waitFor("settings> ")) << terminal.output();
    terminal.type("q");
    terminal.type("quit\r");
    EXPECT_EQ(terminal.exitStatus(), 0) << terminal.output();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SpringBoardScreenTest, ::testing::Values(TerminalSize { 100, 30 }, TerminalSize { 200, 50 }), sizeName);
INSTANTIATE_TEST_SUITE_P(
    Sizes, SettingsScreenTest, ::testing::Values(TerminalSize { 100, 30 }, TerminalSize { 200, 50 }), sizeName);

// SpringBoard and the pane are drawn in the app's frame, as wide at every size; in a terminal too small
// for it, each says so as the app does and still takes its commands.
using FrameTest = HostScreenTest;

TEST_P(FrameTest, SpringBoardAndThePaneTakeTheAppsFrame)
{
    EXPECT_TRUE(
        platform::writePropertyListAtomically("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
            platform::Dictionary { { "adDisabled", true } }));
    std::pair<int, int> app;
    {
        auto terminal = start("app");
        ASSERT_TRUE(terminal.waitForScreen("Tamsio_Ruzuz> ")) << terminal.output();
        app = frameSize(terminal.screen());
        terminal.type("quit\r");
        EXPECT_EQ(terminal.exitStatus(), 0) << terminal.output();
    }
    for (const char* host : { "springboard", "settings" }) {
        auto terminal = start(host);
        ASSERT_TRUE(terminal.waitForScreen(std::string(host) + "> ")) << terminal.output();
        auto frame = frameSize(terminal.screen());
        EXPECT_EQ(frame.first, app.first) << host << "\n" << terminal.screen().text();
        EXPECT_EQ(frame.second > 0, app.second > 0) << host << "\n" << terminal.screen().text();
        if (app.first == 0) {
            // Too small: the commands go on all the same.
            terminal.type(std::string(host) == "springboard" ? "lock\rsnapshot\r" : "set enabled on\r");
            // The reply wraps at the terminal's width: read it with its rows joined.
            std::string reply = std::string(host) == "springboard" ? "lock screen: locked" : "The tweak is switched on";
            EXPECT_TRUE(terminal.waitForScreen([&](const auto& screen) {
                std::string joined;
                for (int row = 0; row < screen.rows(); ++row) {
                    std::string line = screen.line(row);
                    line.erase(line.find_last_not_of(' ') + 1);
                    joined += line + " ";
                }
                return joined.find(reply) != std::string::npos;
            })) << terminal.output();
        }
        terminal.type("quit\r");
        EXPECT_EQ(terminal.exitStatus(), 0) << terminal.output();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameTest,
    ::testing::Values(TerminalSize { 100, 30 }, TerminalSize { 200, 50 }, TerminalSize { 20, 10 }), sizeName);

}
