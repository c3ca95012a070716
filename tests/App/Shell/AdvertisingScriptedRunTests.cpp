#include "Support/DeviceProcess.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

using testing_support::Errors;

class AdvertisingScriptedRun : public testing_support::DeviceProcessTest {
protected:
    // What the app prints, its errors in order among its screens, for `script` on its input.
    std::string runApp(const std::string& script) const { return run({ "app" }, script, {}, Errors::InOutput).out; }
};

TEST_F(AdvertisingScriptedRun, TheStripShowsAtTheScreensBottomWithItsCloseButton)
{
    std::string text = runApp("snapshot\n");
    auto page = text.find("Runtime");
    auto strip = text.find("[advertisement 320 x 50]");
    ASSERT_NE(strip, std::string::npos) << text;
    EXPECT_LT(page, strip) << text;
    // The close button stands over the strip's top edge at its right, the strip on the screen's last line.
    auto close = text.find("\u2715", page);
    EXPECT_LT(close, strip) << text;
    EXPECT_GT(close - text.rfind('|', close), 40u) << text;
    EXPECT_TRUE(text.substr(text.find('\n', strip) + 1).starts_with("+====")) << text;
}

// The consent dialog covers the page: the side menu beneath cannot be reached until a command answers
// the dialog; then the page and its menu are back.
TEST_F(AdvertisingScriptedRun, TheConsentDialogCoversThePageUntilItIsAnswered)
{
    ASSERT_EQ(run({ "device", "set", "adConsentRequired=true" }).status, 0);
    std::string text = runApp("snapshot\nmenu\nconsent maybe\nconsent yes\nconsent yes\nmenu\nsnapshot\n");
    auto answered = text.find("error: line 5");
    ASSERT_NE(answered, std::string::npos) << "the second answer finds no dialog:\n" << text;
    auto dialog = text.find("advertising consent");
    ASSERT_NE(dialog, std::string::npos) << text;
    EXPECT_EQ(text.find("personalised ads? (consent yes|no)"), dialog + 21) << "it says how to answer:\n" << text;
    EXPECT_EQ(text.rfind("Runtime", dialog), std::string::npos) << "the page is covered:\n" << text;
    EXPECT_NE(
        text.find("error: line 2: menu: the advertising consent dialog is open; answer it with \"consent yes|no\""),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("error: line 3: usage: consent yes|no"), std::string::npos) << text;
    EXPECT_NE(text.find("error: line 5: consent: no consent dialog on screen"), std::string::npos) << text;
    EXPECT_EQ(text.find("error: line 6"), std::string::npos) << "the menu opens once answered:\n" << text;
    EXPECT_NE(text.find("side menu", answered), std::string::npos) << text;
}

TEST_F(AdvertisingScriptedRun, TheSettingsFilesSwitchKeepsTheScreenFreeOfAdvertising)
{
    auto preferences = root() / "var/mobile/Library/Preferences";
    std::filesystem::create_directories(preferences);
    std::ofstream(preferences / "com.kelvanoria.TamsioSettings.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>adDisabled</key>\n<true/>\n</dict>\n</plist>\n";
    std::string text = runApp("snapshot\n");
    ASSERT_NE(text.find("Runtime"), std::string::npos) << text;
    EXPECT_EQ(text.find("advertisement"), std::string::npos) << text;
    EXPECT_EQ(text.find("CloseAdIcon"), std::string::npos) << text;
    EXPECT_EQ(text.find("\u2715"), std::string::npos) << "no close button either:\n" << text;
}

}
