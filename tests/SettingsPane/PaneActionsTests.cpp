/*
 * Tests the tweak's settings pane by building a tamsioSettingsController on the PaneFixture's
 * device and driving it through its rows. Rows are looked up by key with row(), read with
 * valueOfSpecifier, changed with setValueOfSpecifier and pressed with pressSpecifier. Alerts are
 * inspected through presentedAlerts, whose actions' handlers the tests call directly to walk
 * nested prompts. Side effects are checked in device files: opened-urls.log holds one opened
 * address per line, and the mail compose log holds one JSON record per sheet. Darwin notifications
 * are counted by global callbacks, and a battery registry plist is written per serial case.
 */
#include "PaneTestFixture.h"

#include <Base/Json.h>
#include <Base/PropertyList.h>
#include <Base/RunLoop.h>

#include <set>
#include <sstream>

namespace {

using pane_tests::PaneFixture;

// Device-side path: writeFile takes it as is, while removal needs hostPath to map it onto the host
// file system.
constexpr const char* kRegistry = "/.device/registry/IOPMPowerSource.plist";

// A missing file reads as empty and gives no lines; getline also returns a last line that has no
// newline.
std::vector<std::string> lines(const std::string& devicePath)
{
    std::vector<std::string> result;
    std::istringstream text(platform::readFile(devicePath).value_or(""));
    for (std::string line; std::getline(text, line);)
        result.push_back(line);
    return result;
}

std::vector<std::string> titles(const PSAlert& alert)
{
    std::vector<std::string> result;
    for (auto& action : alert.actions)
        result.push_back(action.title);
    return result;
}

class PaneActionsTest : public PaneFixture {
protected:
    // Each line of the log is taken as one address the pane opened, in order; a missing log means
    // nothing was opened.
    std::vector<std::string> openedAddresses() { return lines("/.device/opened-urls.log"); }
};

TEST_F(PaneActionsTest, VersionRowAlwaysShowsTheVersion)
{
    tamsioSettingsController controller;
    auto version = row(controller, "version");
    ASSERT_TRUE(version);
    EXPECT_EQ(controller.valueOfSpecifier(*version), platform::Value("1.8.0~beta"));
    // The version row must not follow device model or system version changes made after the
    // controller exists.
    setDeviceSettings(platform::Dictionary { { "model", "iPad7,3" }, { "systemVersion", "9.0" } });
    EXPECT_EQ(controller.valueOfSpecifier(*version), platform::Value("1.8.0~beta"));
}

struct SerialCase {
    const char* name;
    // Raw bytes of the registry entry; null for no entry at all.
    const char* registry;
    // Exact row value expected, either the serial text or "Not found".
    const char* shown;
};

class SerialRowTest : public PaneFixture, public ::testing::WithParamInterface<SerialCase> { };

TEST_P(SerialRowTest, ShowsTheRegistrySerialOrNotFound)
{
    // Removed first so that a null case really has no entry, whatever an earlier case or the
    // fixture left behind.
    std::filesystem::remove(platform::hostPath(kRegistry));
    if (GetParam().registry)
        writeFile(kRegistry, GetParam().registry);
    tamsioSettingsController controller;
    auto serial = row(controller, "serial");
    ASSERT_TRUE(serial);
    EXPECT_EQ(controller.valueOfSpecifier(*serial), platform::Value(GetParam().shown));
}

// Wraps the Serial entry in a plist that also holds CycleCount, so an empty argument yields a
// valid plist with no Serial key.
std::string registryWith(const std::string& serialEntry)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>CycleCount</key><integer>120</integer>"
        + serialEntry + "</dict></plist>";
}

// Kept at namespace scope because SerialCase stores raw c_str pointers; strings local to the
// instantiation would leave them dangling.
const std::string kWithSerial = registryWith("<key>Serial</key><string>C0183450ABCDEFGH1</string>");
const std::string kWithoutSerial = registryWith("");
const std::string kNumericSerial = registryWith("<key>Serial</key><integer>42</integer>");
const std::string kEmptySerial = registryWith("<key>Serial</key><string></string>");

// Only a non-empty string under Serial is shown; a number, empty text, a missing key, no file or
// truncated XML all show "Not found".
INSTANTIATE_TEST_SUITE_P(Registry, SerialRowTest,
    ::testing::Values(SerialCase { "present", kWithSerial.c_str(), "C0183450ABCDEFGH1" },
        SerialCase { "missingKey", kWithoutSerial.c_str(), "Not found" },
        SerialCase { "notAText", kNumericSerial.c_str(), "Not found" },
        SerialCase { "emptyText", kEmptySerial.c_str(), "Not found" }, SerialCase { "noEntry", nullptr, "Not found" },
        SerialCase { "brokenEntry", "<plist><dict><key>Ser", "Not found" }),
    [](const auto& info) { return std::string(info.param.name); });

// Counters are globals because the C callbacks below get no captured state; each test resets them
// before observing.
int s_resprings = 0;
int s_settingsChanges = 0;
void countRespring(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) { ++s_resprings; }
void countSettingsChange(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef)
{
    ++s_settingsChanges;
}

TEST_F(PaneActionsTest, RelaunchButtonPostsTheRespringNotificationOnly)
{
    s_resprings = s_settingsChanges = 0;
    auto center = CFNotificationCenterGetDarwinNotifyCenter();
    CFNotificationCenterAddObserver(center, nullptr, countRespring, "com.kvr.tamsio/respring", nullptr,
        CFNotificationSuspensionBehaviorDeliverImmediately);
    CFNotificationCenterAddObserver(center, nullptr, countSettingsChange, "com.kelvanoria.TamsioSettings.preferences",
        nullptr, CFNotificationSuspensionBehaviorDeliverImmediately);
    tamsioSettingsController controller;
    auto settingsBefore = platform::readFile(kSettingsFilePath).value_or("<missing>");

    ASSERT_TRUE(controller.pressSpecifier(*row(controller, "respring")));
    // Lets queued notification deliveries run before the counts are read.
    runUntilIdle();
    EXPECT_EQ(s_resprings, 1);
    EXPECT_EQ(s_settingsChanges, 0);
    EXPECT_EQ(platform::readFile(kSettingsFilePath), settingsBefore);
    EXPECT_TRUE(controller.presentedAlerts().empty());
}

struct LinkCase {
    const char* action;
    const char* address;
};

class LinkButtonTest : public PaneFixture, public ::testing::WithParamInterface<LinkCase> { };

TEST_P(LinkButtonTest, OpensItsPageInTheBrowser)
{
    tamsioSettingsController controller;
    auto button = row(controller, GetParam().action);
    ASSERT_TRUE(button);
    ASSERT_TRUE(controller.pressSpecifier(*button));
    // The log must hold exactly this one address, so a press opens one page and nothing else.
    EXPECT_EQ(lines("/.device/opened-urls.log"), std::vector<std::string> { GetParam().address });
    EXPECT_TRUE(controller.presentedAlerts().empty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, LinkButtonTest,
    ::testing::Values(LinkCase { "openFAQ", kFAQAddress }, LinkCase { "openCredits", kCreditsAddress },
        LinkCase { "openTweaks", kHomePageAddress }),
    [](const auto& info) { return std::string(info.param.action); });

TEST_F(PaneActionsTest, TheThreePagesAreDistinctWebAddresses)
{
    // A set drops duplicates, so a size of 3 proves the three addresses differ.
    std::set<std::string> pages { kFAQAddress, kCreditsAddress, kHomePageAddress };
    EXPECT_EQ(pages.size(), 3u);
    for (auto& page : pages)
        EXPECT_TRUE(page.starts_with("https://")) << page;
}

TEST_F(PaneActionsTest, DonationFromTheAdvertisingPromptOffersCurrenciesThenAmounts)
{
    tamsioSettingsController controller;
    // Turning adDisabled on presents one prompt, and its action at index 1 leads into the donation
    // flow.
    controller.setValueOfSpecifier(platform::Value(true), *row(controller, "adDisabled"));
    ASSERT_EQ(controller.presentedAlerts().size(), 1u);
    controller.presentedAlerts()[0].actions.at(1).handler();

    ASSERT_EQ(controller.presentedAlerts().size(), 2u);
    // Held as a copy so its handlers stay callable after later alerts are added to the pane's
    // list.
    PSAlert currencies = controller.presentedAlerts()[1];
    EXPECT_EQ(currencies.title, "Donate");
    EXPECT_EQ(currencies.message, "Choose a currency.");
    EXPECT_EQ(titles(currencies), (std::vector<std::string> { "Back", "€ (EUR)", "$ (USD)" }));
    EXPECT_EQ(currencies.actions[0].style, PSAlertAction::Style::Cancel);
    // Back carries no handler; a cancel action needs none.
    EXPECT_FALSE(currencies.actions[0].handler);
    EXPECT_EQ(currencies.actions[1].style, PSAlertAction::Style::Default);

    // The index of the currency's action in the currency alert, and the titles its amounts alert
    // must show.
    struct Currency {
        size_t action;
        std::vector<std::string> amounts;
    };
    const Currency choices[] = {
        { 1, { "Back", "1 €", "2 €", "5 €", "10 €", "20 €", "50 €" } },
        { 2, { "Back", "$1", "$2", "$5", "$10", "$20", "$50" } },
    };
    std::set<std::string> pages;
    for (auto& choice : choices) {
        // Labels any failure below with the currency's first amount, "1 €" or "$1".
        SCOPED_TRACE(choice.amounts[1]);
        size_t shown = controller.presentedAlerts().size();
        currencies.actions[choice.action].handler();
        ASSERT_EQ(controller.presentedAlerts().size(), shown + 1);
        PSAlert amounts = controller.presentedAlerts().back();
        EXPECT_EQ(amounts.title, "Donate");
        EXPECT_EQ(amounts.message, "");
        EXPECT_EQ(titles(amounts), choice.amounts);
        EXPECT_EQ(amounts.actions[0].style, PSAlertAction::Style::Cancel);
        // Index 0 is Back, so amounts start at 1. Two currencies with six amounts each make the 12
        // distinct pages and 12 log lines checked after the loop.
        for (size_t i = 1; i < amounts.actions.size(); ++i) {
            EXPECT_EQ(amounts.actions[i].style, PSAlertAction::Style::Default);
            amounts.actions[i].handler();
            auto opened = openedAddresses();
            ASSERT_FALSE(opened.empty());
            EXPECT_TRUE(opened.back().starts_with("https://")) << opened.back();
            pages.insert(opened.back());
        }
    }
    EXPECT_EQ(pages.size(), 12u) << "every amount and currency has its own payment page";
    EXPECT_EQ(openedAddresses().size(), 12u);
}

TEST_F(PaneActionsTest, DonateButtonShowsTheSameCurrencyChoice)
{
    tamsioSettingsController controller;
    ASSERT_TRUE(controller.pressSpecifier(*row(controller, "donate")));
    ASSERT_EQ(controller.presentedAlerts().size(), 1u);
    EXPECT_EQ(titles(controller.presentedAlerts()[0]), (std::vector<std::string> { "Back", "€ (EUR)", "$ (USD)" }));
    EXPECT_TRUE(openedAddresses().empty());
}

// A pane left open keeps its latest alerts only, however many it presents.
TEST_F(PaneActionsTest, ThePaneKeepsItsLatestAlertsOnly)
{
    // 100 presses: presentedAlertCount counts every alert, while presentedAlerts holds only the
    // last kAlertsKept, the newest still being the currency choice.
    tamsioSettingsController controller;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(controller.pressSpecifier(*row(controller, "donate")));
    EXPECT_EQ(controller.presentedAlertCount(), 100u);
    ASSERT_EQ(controller.presentedAlerts().size(), PSListController::kAlertsKept);
    EXPECT_EQ(titles(controller.presentedAlerts().back()), (std::vector<std::string> { "Back", "€ (EUR)", "$ (USD)" }));
}

TEST_F(PaneActionsTest, ContactWithAMailAccountComposesTheSupportMail)
{
    // The model isn't set here, so the body's Device line shows the fixture's model, while
    // Firmware comes from systemVersion 12.4.
    setDeviceSettings(platform::Dictionary { { "mailAccount", true }, { "systemVersion", "12.4" } });
    tamsioSettingsController controller;
    ASSERT_TRUE(controller.pressSpecifier(*row(controller, "contact")));
    EXPECT_TRUE(controller.presentedAlerts().empty());
    auto mail = std::dynamic_pointer_cast<MFMailComposeViewController>(controller.presentedViewController());
    ASSERT_TRUE(mail);
    // The controller is the delegate, so the sheet's finish result reaches the pane.
    EXPECT_EQ(mail->mailComposeDelegate(), &controller);
    EXPECT_EQ(mail->subject(), "Tamsio_1.8.0~beta");
    // Three empty lines come first for the user's text, then a separator and the device details.
    EXPECT_EQ(mail->messageBody(),
        "\n\n\n###############\nVersion: 1.8.0~beta\nDevice: iPhone10,3\nFirmware: 12.4\nPlease write in English.");
    EXPECT_FALSE(mail->isBodyHTML());
    EXPECT_EQ(mail->toRecipients(), std::vector<std::string> { kSupportMailAddress });

    // What the compose sheet showed is on record in the device.
    auto sheets = lines(platform::kMailComposeLogPath);
    ASSERT_EQ(sheets.size(), 1u);
    // Each log line is one JSON record of a sheet shown.
    auto record = platform::parseJson(sheets[0]);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["subject"], platform::Value("Tamsio_1.8.0~beta"));
    EXPECT_EQ((*record)["to"], platform::Value(platform::Array { platform::Value(kSupportMailAddress) }));
}

TEST_F(PaneActionsTest, AnyEndOfTheMailSheetDismissesIt)
{
    setDeviceSettings(platform::Dictionary { { "mailAccount", true } });
    tamsioSettingsController controller;
    // Each of the four results opens a fresh sheet through contact(); every one must leave no
    // presented view, so the log ends with four records.
    for (auto result : { MFMailComposeResult::Sent, MFMailComposeResult::Cancelled, MFMailComposeResult::Saved,
             MFMailComposeResult::Failed }) {
        controller.contact();
        auto mail = std::dynamic_pointer_cast<MFMailComposeViewController>(controller.presentedViewController());
        ASSERT_TRUE(mail);
        mail->finishWithResult(result);
        EXPECT_FALSE(controller.presentedViewController()) << int(result);
        EXPECT_FALSE(mail->isAppearing());
    }
    EXPECT_EQ(lines(platform::kMailComposeLogPath).size(), 4u);
}

TEST_F(PaneActionsTest, ContactWithoutAMailAccountSaysSoAndComposesNothing)
{
    // Without a mail account, only a one-action alert appears: no compose record is written and no
    // address is opened.
    setDeviceSettings(platform::Dictionary { { "mailAccount", false } });
    tamsioSettingsController controller;
    ASSERT_TRUE(controller.pressSpecifier(*row(controller, "contact")));
    EXPECT_FALSE(controller.presentedViewController());
    ASSERT_EQ(controller.presentedAlerts().size(), 1u);
    auto& alert = controller.presentedAlerts()[0];
    EXPECT_EQ(alert.title, "No mail accounts are set up.");
    EXPECT_EQ(alert.message, "Please go to the Mail settings to add a new account.");
    ASSERT_EQ(alert.actions.size(), 1u);
    EXPECT_EQ(alert.actions[0].title, "Back");
    EXPECT_EQ(alert.actions[0].style, PSAlertAction::Style::Cancel);
    EXPECT_FALSE(platform::fileExists(platform::kMailComposeLogPath));
    EXPECT_TRUE(openedAddresses().empty());
}

}
