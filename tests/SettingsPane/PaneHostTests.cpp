// The real Settings application of the device, run on a fresh device root with a script of commands.

#include <Base/FileSystem.h>
#include <Base/RunLoop.h>
#include <Darwin/NotifyCenter.h>
#include <Support/DeviceProcess.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

int s_resprings = 0;
void countRespring(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) { ++s_resprings; }

class PaneHostTest : public testing_support::DeviceProcessTest {
protected:
    void TearDown() override
    {
        platform::removeAllDarwinObservers();
        DeviceProcessTest::TearDown();
    }

    // Runs the Settings host on the root with `script` as its input and returns what it printed.
    std::string runSettings(const std::string& script, int expectedStatus = 0) const
    {
        auto outcome = run({ "settings" }, script, {}, testing_support::Errors::InOutput);
        EXPECT_EQ(outcome.status, expectedStatus);
        return outcome.out;
    }

    // The line of `rows` for the row labelled `label`, with its columns' blanks squeezed to one.
    static std::string rowLine(const std::string& out, const std::string& label)
    {
        size_t start = out.find("  " + label + " ");
        if (start == std::string::npos)
            return "<no row " + label + ">";
        std::string line = out.substr(start + 2, out.find('\n', start) - start - 2);
        std::string squeezed;
        for (char c : line) {
            if (c != ' ' || squeezed.empty() || squeezed.back() != ' ')
                squeezed += c;
        }
        return squeezed;
    }
};

TEST_F(PaneHostTest, ShowsTheHeaderVersionAndSerialAndRunsTheButtons)
{
    // Another process of the device hears the relaunch request.
    s_resprings = 0;
    CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr, countRespring,
        "com.kvr.tamsio/respring", nullptr, CFNotificationSuspensionBehaviorDeliverImmediately);
    ASSERT_EQ(run({ "device", "set", "mailAccount=true" }).status, 0);

    std::string out = runSettings("rows\npress respring\npress openFAQ\npress donate\nalert 3\nalert 7\n"
                                  "press contact\nmail send\nquit\n");

    EXPECT_NE(out.find("<Tamsio | © "), std::string::npos) << out;
    EXPECT_EQ(rowLine(out, "Version"), "Version version = 1.8.0~beta") << out;
    EXPECT_EQ(rowLine(out, "Battery serial"), "Battery serial serial = C0183450ABCDEFGH1") << out;
    EXPECT_EQ(rowLine(out, "First item"), "First item statusType = 0 (Percentage)") << out;
    for (const auto& [label, line] : std::vector<std::pair<std::string, std::string>> {
             { "Contact support", "Contact support contact [button]" }, { "FAQ", "FAQ openFAQ [button]" },
             { "Credits", "Credits openCredits [button]" }, { "More tweaks", "More tweaks openTweaks [button]" } })
        EXPECT_EQ(rowLine(out, label), line) << out;
    EXPECT_NE(
        out.find("Alert: Donate\n  Choose a currency.\n  1) Back\n  2) € (EUR)\n  3) $ (USD)\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("  7) $50\n"), std::string::npos) << out;
    // The sent mail is in the outbox, and the pane closed its sheet.
    EXPECT_NE(out.find("Mail: to support@kelvanoria.com, subject Tamsio_1.8.0~beta\nMail: sent, in "
                  + (root() / ".device/outbox/0001").string() + "\nMail: closed\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(out.find("no such"), std::string::npos) << out;

    EXPECT_EQ(platform::readFile("/.device/opened-urls.log"),
        "https://tamsio.kelvanoria.com/faq\nhttps://www.kelvanoria.com/donate?currency=USD&amount=50\n");
    EXPECT_NE(
        platform::readFile("/.device/mail-compose.log").value_or("").find("Device: iPhone10,3"), std::string::npos);
    EXPECT_TRUE(platform::RunLoop::main().runUntil([] { return s_resprings > 0; }, 10.0));
}

// The host's `press` and `alert` act on the pane's rows and alerts; the screen's, which press buttons
// on screen, are not in its table, and `mail` is the mail sheet's, there once.
TEST_F(PaneHostTest, ItsCommandsAreItsOwnAndTheMailSheetsOnce)
{
    std::string out = runSettings("help\nquit\n");
    auto count = [&out](const std::string& line) {
        size_t found = 0;
        for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count("  press "), 1u) << out;
    EXPECT_EQ(count("  press ID: press a button row\n"), 1u) << out;
    EXPECT_EQ(count("  alert N: choose action N of the alert on screen\n"), 1u) << out;
    EXPECT_EQ(count("  mail send|cancel: send or cancel the mail sheet on screen\n"), 1u) << out;
}

TEST_F(PaneHostTest, WithoutAMailAccountOrSerialThePaneSaysSo)
{
    ASSERT_EQ(run({ "device", "set", "mailAccount=false" }).status, 0);
    std::filesystem::remove(root() / ".device/registry/IOPMPowerSource.plist");

    std::string out = runSettings("rows\npress contact\nalert 1\nmail send\nquit\n", 1);

    EXPECT_EQ(rowLine(out, "Battery serial"), "Battery serial serial = Not found") << out;
    EXPECT_NE(out.find("Alert: No mail accounts are set up.\n  Please go to the Mail settings to add a new account.\n"
                       "  1) Back\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("error: line 4: mail: no mail sheet on screen"), std::string::npos) << out;
    EXPECT_FALSE(platform::fileExists("/.device/mail-compose.log"));
}

}
