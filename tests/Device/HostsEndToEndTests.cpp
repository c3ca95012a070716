#include "Support/LocalHTTPSServer.h"

#include <Foundation/FileSystem.h>
#include <Foundation/FormEncoding.h>
#include <Foundation/PropertyList.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace {

class HostsEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamsio-e2e-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        platform::setDeviceRoot(m_root);
        ASSERT_EQ(device("init >/dev/null 2>&1"), 0);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::string command(const std::string& arguments) const
    {
        return std::string(TAMSIO_DEVICE_TOOL) + " --root " + m_root.string() + " " + arguments;
    }
    int device(const std::string& arguments) const { return std::system(command(arguments).c_str()); }

    // Waits (up to 20 s) until a host's output in the root shows `text`, so that a notification is
    // posted only once the host observes it, however slow the machine.
    bool waitForOutput(const std::string& devicePath, const std::string& text) const
    {
        for (int i = 0; i < 400; ++i) {
            if (platform::readFile(devicePath).value_or("").find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::filesystem::path m_root;
};

TEST_F(HostsEndToEndTest, EnablingInSettingsThenRespringLoadsTheTweakWhichReadsTheBattery)
{
    testing_support::LocalHTTPSServer server;
    ASSERT_TRUE(server.isRunning());
    std::filesystem::copy_file(server.caCertificate(), m_root / ".device/test-ca.pem");
    ASSERT_EQ(device("device set extraTrustedCertificate=/.device/test-ca.pem systemVersion=12.4 >/dev/null"), 0);
    std::filesystem::remove(m_root / "Library/MobileSubstrate/DynamicLibraries/tamsio.config.plist");
    platform::writePropertyListAtomically("/Library/MobileSubstrate/DynamicLibraries/tamsio.config.plist",
        platform::Dictionary { { "APIHost", server.host() } });

    // SpringBoard starts with the tweak disabled; switching it on takes effect at the relaunch, which
    // the tweak's relaunch observer answers whether it was enabled or not.
    std::string output = (m_root / "springboard.out").string();
    std::FILE* springBoard = ::popen((command("springboard") + " > " + output + " 2>&1").c_str(), "w");
    ASSERT_TRUE(springBoard);
    std::fputs("serve 10\nhooks\nbattery-event\nsnapshot\nserve 2\nquit\n", springBoard);
    std::fflush(springBoard);
    EXPECT_TRUE(waitForOutput("/springboard.out", "SpringBoard: launched"));

    ASSERT_EQ(device("settings >/dev/null <<'EOF'\nset enabled true\nquit\nEOF"), 0);
    auto settings = platform::readDictionary("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist");
    ASSERT_TRUE(settings);
    EXPECT_EQ((*settings)["enabled"], platform::Value(true));

    EXPECT_EQ(device("notify com.kvr.tamsio/respring"), 0);
    ::pclose(springBoard);

    // The output lies in the root, where device paths lead.
    std::string text = platform::readFile("/springboard.out").value_or("");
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
    std::string output = (m_root / "springboard.out").string();
    std::FILE* springBoard = ::popen((command("springboard") + " > " + output + " 2>&1").c_str(), "w");
    ASSERT_TRUE(springBoard);
    std::fputs("serve 3\nquit\n", springBoard);
    std::fflush(springBoard);
    EXPECT_TRUE(waitForOutput("/springboard.out", "SpringBoard: launched"));
    EXPECT_EQ(device("notify com.kelvanoria.Tamsio"), 0);
    ::pclose(springBoard);

    EXPECT_EQ(platform::readFile("/.device/opened-urls.log").value_or(""), "prefs:root=Tamsio\n");
    EXPECT_TRUE(waitForOutput("/.device/settings-host.log", "Settings: Tamsio"))
        << platform::readFile("/.device/settings-host.log").value_or("");
}

}

namespace {

TEST_F(HostsEndToEndTest, TheEnabledTweakShowsItsItemsAndSymbolAndRecordsTheDayOnLock)
{
    // The system's own percentage would be 40; the tweak's is 1393 of 2444 mAh, 57 %.
    ASSERT_EQ(device("device set systemVersion=12.4 >/dev/null"), 0);
    ASSERT_EQ(device("battery set IsCharging=true CurrentCapacity=40 >/dev/null"), 0);
    // Uploads go nowhere: the host is refused at once.
    platform::writePropertyListAtomically("/Library/MobileSubstrate/DynamicLibraries/tamsio.config.plist",
        platform::Dictionary { { "APIHost", "127.0.0.1:1" } });
    platform::writePropertyListAtomically("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
        platform::Dictionary { { "enabled", true }, { "statusType21", 2 }, { "statusType22", 4 }, { "iUnit", 1 },
            { "hideBatterySymbol2", 1 }, { "showChargingIndicator", 1 } });

    std::string output = (m_root / "springboard.out").string();
    ASSERT_EQ(
        device("springboard > " + output + " 2>&1 <<'EOF'\nbattery-event\npost\nsnapshot\nlock\nsnapshot\nquit\nEOF"),
        0);
    std::string text = platform::readFile("/springboard.out").value_or("");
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
    ASSERT_EQ(device("device set systemVersion=12.4 locale=en_US >/dev/null"), 0);
    ASSERT_EQ(device("battery set IsCharging=true >/dev/null"), 0);
    platform::writePropertyListAtomically("/Library/MobileSubstrate/DynamicLibraries/tamsio.config.plist",
        platform::Dictionary { { "APIHost", "127.0.0.1:1" } });
    platform::writePropertyListAtomically("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
        platform::Dictionary { { "enabled", true }, { "statusType21", 2 }, { "statusType22", 4 }, { "iUnit", 1 } });

    std::string output = (m_root / "springboard.out").string();
    std::FILE* springBoard = ::popen((command("springboard") + " > " + output + " 2>&1").c_str(), "w");
    ASSERT_TRUE(springBoard);
    std::fputs("battery-event\npost\nsnapshot\n", springBoard);
    std::fflush(springBoard);
    EXPECT_TRUE(waitForOutput("/springboard.out", "\"1393mAh 29.5°C\""));

    ASSERT_EQ(device("device set locale=de_DE"), 0);
    // One turn of the run loop delivers the notification; then the next post.
    std::fputs("serve 0.01\npost\nsnapshot\nquit\n", springBoard);
    EXPECT_EQ(::pclose(springBoard), 0);

    std::string text = platform::readFile("/springboard.out").value_or("");
    size_t before = text.find("status bar: 57% \"1393mAh 29.5°C\"");
    ASSERT_NE(before, std::string::npos) << text;
    EXPECT_NE(text.find("status bar: 57% \"1393mAh 29,5°C\"", before), std::string::npos) << text;
}

}
