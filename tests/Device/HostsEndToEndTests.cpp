#include "Support/DeviceProcess.h"
#include "Support/LocalHTTPSServer.h"

#include <Base/FileSystem.h>
#include <Base/FormEncoding.h>
#include <Base/PropertyList.h>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

using testing_support::Errors;
using testing_support::RunningProgram;

// SpringBoard runs beside the test while other programs of the device post to it: the test waits for
// its output to show that it observes, however slow the machine, before it posts.
using HostsEndToEndTest = testing_support::DeviceProcessTest;

// Waits (up to 20 s) until the device file at `devicePath`, which another program of the device
// writes, shows `text`.
bool waitForFile(const std::string& devicePath, const std::string& text)
{
    for (int i = 0; i < 400; ++i) {
        if (platform::readFile(devicePath).value_or("").find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST_F(HostsEndToEndTest, EnablingInSettingsThenRespringLoadsTheTweakWhichReadsTheBattery)
{
    testing_support::LocalHTTPSServer server;
    ASSERT_TRUE(server.isRunning());
    std::filesystem::copy_file(server.caCertificate(), root() / ".device/test-ca.pem");
    ASSERT_EQ(run({ "device", "set", "extraTrustedCertificate=/.device/test-ca.pem", "systemVersion=12.4" }).status, 0);
    std::filesystem::remove(root() / "Library/MobileSubstrate/DynamicLibraries/tamsio.config.plist");
    EXPECT_TRUE(platform::writePropertyListAtomically("/Library/MobileSubstrate/DynamicLibraries/tamsio.config.plist",
        platform::Dictionary { { "APIHost", server.host() } }));

    // SpringBoard starts with the tweak disabled; switching it on takes effect at the relaunch, which
    // the tweak's relaunch observer answers whether it was enabled or not.
    RunningProgram springBoard(commandLine({ "springboard" }));
    ASSERT_TRUE(springBoard.started());
    springBoard.type("serve 10\nhooks\nbattery-event\nsnapshot\nserve 2\nquit\n");
    EXPECT_TRUE(springBoard.waitForOutput("SpringBoard: launched"));

    ASSERT_EQ(run({ "settings" }, "set enabled true\nquit\n").status, 0);
    auto settings = platform::readDictionary("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist");
    ASSERT_TRUE(settings);
    EXPECT_EQ((*settings)["enabled"], platform::Value(true));

    EXPECT_EQ(run({ "notify", "com.kvr.tamsio/respring" }).status, 0);
    springBoard.finish();

    std::string text = springBoard.output();
    size_t relaunched = text.find("SpringBoard: relaunching");
    ASSERT_NE(relaunched, std::string::npos) << text;
    EXPECT_NE(text.find("SpringBoard: launched", relaunched), std::string::npos) << text;
    EXPECT_GT(text.find("hook SpringBoard batteryStatusDidChange:"), relaunched) << text;
    EXPECT_NE(text.find("hook SpringBoard batteryStatusDidChange:"), std::string::npos) << text;
    EXPECT_NE(text.find("status bar: 57%"), std::string::npos) << text;

    // The reading of the battery event ended with the run's one upload of the registry entry.
    for (int i = 0; i < 100 && server.requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    auto fields = platform::formFieldsOfBody(requests[0].body);
    ASSERT_EQ(fields.size(), 4u) << requests[0].body;
    EXPECT_EQ(fields[1].second, "12.4");
    EXPECT_NE(fields[3].second.find("AppleRawCurrentCapacity=1393"), std::string::npos) << requests[0].body;
}

}

namespace {

TEST_F(HostsEndToEndTest, SettingsPaneRequestFromAnotherProcessOpensTheSettingsHostOnThePane)
{
    RunningProgram springBoard(commandLine({ "springboard" }));
    ASSERT_TRUE(springBoard.started());
    springBoard.type("serve 3\nquit\n");
    EXPECT_TRUE(springBoard.waitForOutput("SpringBoard: launched"));
    EXPECT_EQ(run({ "notify", "com.kelvanoria.Tamsio" }).status, 0);
    springBoard.finish();

    EXPECT_EQ(platform::readFile("/.device/opened-urls.log").value_or(""), "prefs:root=Tamsio\n");
    EXPECT_TRUE(waitForFile("/.device/settings-host.log", "Settings: Tamsio"))
        << platform::readFile("/.device/settings-host.log").value_or("");
}

}

namespace {

// The settings host's log is a file of the device: a FIFO there (with nobody reading) neither keeps
// SpringBoard waiting for the settings host nor takes its place.
TEST_F(HostsEndToEndTest, AFifoAtTheSettingsHostsLogDoesNotHoldSpringBoard)
{
    auto log = platform::hostPath("/.device/settings-host.log");
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    RunningProgram springBoard(commandLine({ "springboard" }));
    ASSERT_TRUE(springBoard.started());
    springBoard.type("serve 3\nquit\n");
    EXPECT_TRUE(springBoard.waitForOutput("SpringBoard: launched"));
    EXPECT_EQ(run({ "notify", "com.kelvanoria.Tamsio" }).status, 0);
    EXPECT_EQ(springBoard.finish(), 0) << springBoard.output();
    EXPECT_NE(springBoard.output().find("SpringBoard: opening Settings on Tamsio"), std::string::npos)
        << springBoard.output();
    struct stat status { };
    ASSERT_EQ(::lstat(log.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(HostsEndToEndTest, TheEnabledTweakShowsItsItemsAndSymbolAndRecordsTheDayOnLock)
{
    // The system's own percentage would be 40; the tweak's is 1393 of 2444 mAh, 57 %.
    ASSERT_EQ(run({ "device", "set", "systemVersion=12.4" }).status, 0);
    ASSERT_EQ(run({ "battery", "set", "IsCharging=true", "CurrentCapacity=40" }).status, 0);
    // Uploads go nowhere: the host is refused at once.
    EXPECT_TRUE(platform::writePropertyListAtomically("/Library/MobileSubstrate/DynamicLibraries/tamsio.config.plist",
        platform::Dictionary { { "APIHost", "127.0.0.1:1" } }));
    EXPECT_TRUE(
        platform::writePropertyListAtomically("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
            platform::Dictionary { { "enabled", true }, { "statusType21", 2 }, { "statusType22", 4 }, { "iUnit", 1 },
                { "hideBatterySymbol2", 1 }, { "showChargingIndicator", 1 } }));

    auto springBoard
        = run({ "springboard" }, "battery-event\npost\nsnapshot\nlock\nsnapshot\nquit\n", {}, Errors::InOutput);
    ASSERT_EQ(springBoard.status, 0);
    std::string text = springBoard.out;
    EXPECT_NE(text.find("status bar: 57% \"1393mAh 29.5°C\"\nbattery symbol: blank, charging accessory shown\n"
                        "lock screen: unlocked\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("lock screen: locked, charging 57%\n"), std::string::npos) << text;

    auto history = platform::readDictionary("/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.history.plist");
    ASSERT_TRUE(history) << text;
    ASSERT_EQ(history->dictionary()->size(), 1u);
    EXPECT_EQ(history->dictionary()->begin()->second,
        platform::Value(
            platform::Dictionary { { "mC", "2444.00" }, { "dC", "2716" }, { "cy", "412" }, { "count", "1" } }));
}

}

namespace {

// SpringBoard keeps the locale it read; the device's change notification makes the next post after
// its delivery use the new one.
TEST_F(HostsEndToEndTest, ALocaleChangeWhileSpringBoardRunsChangesTheDecimalSeparatorAtTheNextPost)
{
    ASSERT_EQ(run({ "device", "set", "systemVersion=12.4", "locale=en_US" }).status, 0);
    ASSERT_EQ(run({ "battery", "set", "IsCharging=true" }).status, 0);
    EXPECT_TRUE(platform::writePropertyListAtomically("/Library/MobileSubstrate/DynamicLibraries/tamsio.config.plist",
        platform::Dictionary { { "APIHost", "127.0.0.1:1" } }));
    EXPECT_TRUE(platform::writePropertyListAtomically(
        "/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
        platform::Dictionary { { "enabled", true }, { "statusType21", 2 }, { "statusType22", 4 }, { "iUnit", 1 } }));

    RunningProgram springBoard(commandLine({ "springboard" }));
    ASSERT_TRUE(springBoard.started());
    springBoard.type("battery-event\npost\nsnapshot\n");
    EXPECT_TRUE(springBoard.waitForOutput("\"1393mAh 29.5°C\""));

    ASSERT_EQ(run({ "device", "set", "locale=de_DE" }).status, 0);
    // One turn of the run loop delivers the notification; then the next post.
    springBoard.type("serve 0.01\npost\nsnapshot\nquit\n");
    EXPECT_EQ(springBoard.finish(), 0);

    std::string text = springBoard.output();
    size_t before = text.find("status bar: 57% \"1393mAh 29.5°C\"");
    ASSERT_NE(before, std::string::npos) << text;
    EXPECT_NE(text.find("status bar: 57% \"1393mAh 29,5°C\"", before), std::string::npos) << text;
}

}
