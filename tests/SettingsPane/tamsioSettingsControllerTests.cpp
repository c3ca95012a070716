/*
 * Checks how the settings controller keeps its property-list file and its row list. Opening a
 * controller writes the file anew: it fills in defaults, repairs the status-type values and keeps
 * keys it does not know. Each later store and read goes back to the file rather than to a copy
 * held in memory. Rows that name the settings notification post it over the Darwin center, except
 * for the symbol keys, and an observer registered in SetUp counts those posts. Further tests cover
 * the charging-indicator row that follows hideBatterySymbol2, the donation alert, translation from
 * the bundle's strings, and the properties every keyed row must carry.
 */
#include <Support/DeviceFixture.h>

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/RunLoop.h>
#include <Darwin/NotifyCenter.h>
#include <tamsioSettingsController.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// The Darwin notification name that rows carry as PostNotification; the test observer counts
// deliveries of it.
constexpr const char* kSettingsChanged = "com.kelvanoria.TamsioSettings.preferences";

// Posts seen since the last SetUp. It is a global because the C callback is registered with no
// observer object.
int s_posts = 0;
void countPost(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) { ++s_posts; }

class SettingsPaneTest : public testing_support::DeviceFixture {
protected:
    void SetUp() override
    {
        // Copies the pane's bundle into the simulated device before any controller is made, since
        // controllers load their rows from it.
        DeviceFixture::SetUp();
        std::filesystem::create_directories(platform::hostPath("/Library/PreferenceBundles"));
        std::filesystem::copy(std::string(TAMSIO_RESOURCES_DIR) + "/SettingsPane/tamsioSettings.bundle",
            platform::hostPath(kTamsioSettingsBundle), std::filesystem::copy_options::recursive);
        s_posts = 0;
        // Deliver-immediately means a post is counted as soon as the run loop hands it over, with
        // no holding back while suspended.
        CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr, countPost,
            kSettingsChanged, nullptr, CFNotificationSuspensionBehaviorDeliverImmediately);
    }

    // A missing or unreadable file reads as a default Value, so the comparisons against expected
    // dictionaries fail cleanly.
    platform::Value settingsFile() { return platform::readDictionary(kSettingsFilePath).value_or(platform::Value()); }
    void writeSettings(const platform::Value& settings) { writePlist(kSettingsFilePath, settings); }
    // Returns the first row whose key property matches, or null when none does; callers that
    // dereference the result assume the row exists.
    PSSpecifierRef rowWithKey(tamsioSettingsController& controller, const std::string& key)
    {
        for (auto& row : controller.specifiers()) {
            if (row->propertyForKey("key").stringValue() == key)
                return row;
        }
        return nullptr;
    }
    // Returns the keys of all rows in order. Rows without a key give an empty string, so counting
    // one key stays exact.
    std::vector<std::string> rowKeys(tamsioSettingsController& controller)
    {
        std::vector<std::string> keys;
        for (auto& row : controller.specifiers())
            keys.push_back(row->propertyForKey("key").stringValue());
        return keys;
    }
    int postsAfterDelivery()
    {
        // Deliveries arrive through the run loop, so the loop is drained before the count is read.
        runUntilIdle();
        return s_posts;
    }
};

TEST_F(SettingsPaneTest, FirstOpeningWritesExactlyTheDefaults)
{
    tamsioSettingsController controller;
    // The exact dictionary written at first opening; any missing or extra key fails the
    // comparison.
    platform::Value expected = platform::Dictionary { { "enabled", false }, { "statusType", 0 }, { "statusType2", -1 },
        { "statusType21", 0 }, { "statusType22", -1 }, { "showChargingIndicator", false },
        { "hideBatterySymbol", false }, { "hideBatterySymbol2", false }, { "iUnit", 2 }, { "xAverage", 0 } };
    EXPECT_EQ(settingsFile(), expected);
    // The controller also records the device model, which is this string on the fixture's default
    // device.
    EXPECT_EQ(deviceString, "iPhone10,3");
}

TEST_F(SettingsPaneTest, MetricLocaleGetsCelsius)
{
    // With a German locale the unit defaults to 1 instead of 2.
    setDeviceSettings(platform::Dictionary { { "locale", "de_DE" } });
    tamsioSettingsController controller;
    EXPECT_EQ(settingsFile()["iUnit"], platform::Value(1));
}

TEST_F(SettingsPaneTest, OpeningRepairsStatusTypesAndKeepsUnknownKeys)
{
    // The types are mixed on purpose: statusType2 is a numeric string, statusType a non-number,
    // iUnit a string and statusType22 a boolean.
    writeSettings(platform::Dictionary { { "statusType2", "5" }, { "statusType", "x" }, { "enabled", true },
        { "futureKey", "kept" }, { "iUnit", "2" }, { "statusType22", true } });
    tamsioSettingsController controller;
    auto settings = settingsFile();
    // "5" is converted to 5; "x" cannot be converted, so statusType falls back to its default of
    // 0.
    EXPECT_EQ(settings["statusType2"], platform::Value(5));
    EXPECT_EQ(settings["statusType"], platform::Value(0));
    EXPECT_EQ(settings["enabled"], platform::Value(true));
    EXPECT_EQ(settings["iUnit"], platform::Value("2")) << "only the status types are repaired";
    EXPECT_EQ(settings["futureKey"], platform::Value("kept"));
    EXPECT_EQ(settings["statusType22"], platform::Value(true)) << "a boolean is a number and stays as stored";

    // A later store keeps the unknown key and writes the stored number as given.
    controller.setValueOfSpecifier(platform::Value(7), *rowWithKey(controller, "statusType"));
    EXPECT_EQ(settingsFile()["futureKey"], platform::Value("kept"));
    EXPECT_EQ(settingsFile()["statusType"], platform::Value(7));
}

TEST_F(SettingsPaneTest, AnUnreadableFileIsReplacedWithTheDefaults)
{
    // The file is cut off mid-key so it cannot be parsed; opening then writes the defaults,
    // including -1 for statusType22.
    writeFile(kSettingsFilePath, "<plist><dict><key>enab");
    tamsioSettingsController controller;
    EXPECT_EQ(settingsFile()["statusType22"], platform::Value(-1));
}

TEST_F(SettingsPaneTest, SymbolSettingsPostNothingOtherRowsPostOnce)
{
    tamsioSettingsController controller;
    // hideBatterySymbol is stored without a post, while statusType, stored next, posts exactly
    // once.
    controller.setValueOfSpecifier(platform::Value(true), *rowWithKey(controller, "hideBatterySymbol"));
    EXPECT_EQ(postsAfterDelivery(), 0);
    EXPECT_EQ(settingsFile()["hideBatterySymbol"], platform::Value(true));
    controller.setValueOfSpecifier(platform::Value(5), *rowWithKey(controller, "statusType"));
    EXPECT_EQ(postsAfterDelivery(), 1);
}

// One row to store through: its key, whether it carries PostNotification, and whether a post is
// expected.
struct PostingCase {
    const char* name;
    const char* key;
    bool namesANotification;
    bool posts;
};

class PostingRuleTest : public SettingsPaneTest, public ::testing::WithParamInterface<PostingCase> { };

// Rows made here rather than taken from the row list, so that the rule is seen apart from what the
// list happens to hold: a symbol key stays silent even on a row that names the notification.
TEST_P(PostingRuleTest, OnlyRowsNamingTheNotificationPostAndNeverForTheSymbolKeys)
{
    tamsioSettingsController controller;
    platform::Value properties = platform::Dictionary { { "key", GetParam().key }, { "default", 0 } };
    if (GetParam().namesANotification)
        properties.set("PostNotification", kSettingsChanged);
    PSSpecifier row(properties);
    // Stores through setPreferenceValue; the file must get the value whether or not anything is
    // posted.
    controller.setPreferenceValue(platform::Value(1), row);
    EXPECT_EQ(settingsFile()[GetParam().key], platform::Value(1)) << "the value is stored either way";
    EXPECT_EQ(postsAfterDelivery(), GetParam().posts ? 1 : 0);
}

// Only statusType with the notification posts. The three symbol keys stay silent even when their
// row names the notification.
INSTANTIATE_TEST_SUITE_P(Rows, PostingRuleTest,
    ::testing::Values(PostingCase { "OptionWithNotification", "statusType", true, true },
        PostingCase { "OptionWithoutNotification", "statusType", false, false },
        PostingCase { "HideSymbolWithNotification", "hideBatterySymbol", true, false },
        PostingCase { "HideSymbolWhileChargingWithNotification", "hideBatterySymbol2", true, false },
        PostingCase { "ChargingIndicatorWithNotification", "showChargingIndicator", true, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsPaneTest, KeepsNoCopyOfTheSettingsAcrossStores)
{
    tamsioSettingsController controller;
    // The file is changed on disk between two stores; the second store must merge into what is on
    // disk.
    controller.setValueOfSpecifier(platform::Value(3), *rowWithKey(controller, "statusType"));
    platform::Value file = settingsFile();
    file.set("adDisabled", true);
    file.set("statusType2", 4);
    writeSettings(file);
    controller.setValueOfSpecifier(platform::Value(2), *rowWithKey(controller, "xAverage"));

    auto settings = settingsFile();
    EXPECT_EQ(settings["adDisabled"], platform::Value(true)) << "an outside write survives the next store";
    EXPECT_EQ(settings["statusType2"], platform::Value(4));
    EXPECT_EQ(settings["statusType"], platform::Value(3));
    EXPECT_EQ(settings["xAverage"], platform::Value(2));
}

TEST_F(SettingsPaneTest, EveryOpeningRewritesTheFileEvenWhenNothingChanged)
{
    tamsioSettingsController first;
    // Returns the inode of the settings file; a new inode shows that the file was replaced rather
    // than edited in place.
    auto inodeOf = [] {
        struct stat info { };
        EXPECT_EQ(::stat(platform::hostPath(kSettingsFilePath).c_str(), &info), 0);
        return info.st_ino;
    };
    platform::Value complete = settingsFile();
    ino_t before = inodeOf();
    tamsioSettingsController second;
    EXPECT_NE(inodeOf(), before) << "the file is written anew (atomically) at every opening";
    // The content after the second opening is identical, so the rewrite changes only which file
    // sits at the path.
    EXPECT_EQ(settingsFile(), complete);
}

TEST_F(SettingsPaneTest, ReadingTakesTheFileAfreshAndTheRowDefaultOtherwise)
{
    tamsioSettingsController controller;
    auto row = rowWithKey(controller, "xAverage");
    // The row was taken before these writes, so its value comes from the file at each call: 2
    // while the key is present, then the row's default of 0 once the key is gone.
    writeSettings(platform::Dictionary { { "xAverage", 2 } });
    EXPECT_EQ(controller.valueOfSpecifier(*row), platform::Value(2));
    writeSettings(platform::Dictionary {});
    EXPECT_EQ(controller.valueOfSpecifier(*row), platform::Value(0));
}

TEST_F(SettingsPaneTest, ChargingIndicatorRowFollowsHideBatterySymbol2)
{
    tamsioSettingsController controller;
    auto keys = rowKeys(controller);
    // The row is hidden while hideBatterySymbol2 keeps its default of false.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "showChargingIndicator"), 0);

    auto symbolRow = rowWithKey(controller, "hideBatterySymbol2");
    controller.setValueOfSpecifier(platform::Value(true), *symbolRow);
    keys = rowKeys(controller);
    // The indicator row is inserted directly after the row that brings it in.
    auto at = std::find(keys.begin(), keys.end(), "hideBatterySymbol2");
    ASSERT_NE(at, keys.end());
    ASSERT_NE(at + 1, keys.end());
    EXPECT_EQ(*(at + 1), "showChargingIndicator");
    EXPECT_EQ(controller.specifierForID("showChargingIndicator")->name(), "Keep charging indicator")
        << "the row that comes in is translated like the rest";
    // Storing true a second time must not add a second copy of the row.
    controller.setValueOfSpecifier(platform::Value(true), *symbolRow);
    keys = rowKeys(controller);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "showChargingIndicator"), 1);

    controller.setValueOfSpecifier(platform::Value(false), *symbolRow);
    keys = rowKeys(controller);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "showChargingIndicator"), 0);
    // None of these stores posted, since every key involved is a symbol key.
    EXPECT_EQ(postsAfterDelivery(), 0);

    // A pane opened while the symbol is hidden shows the row from the start.
    tamsioSettingsController reopened;
    // The file is written after the controller is made but before its rows are asked for. The row
    // still shows, so the rows follow the file as it stands when they are first listed.
    writeSettings(platform::Dictionary { { "hideBatterySymbol2", true } });
    keys = rowKeys(reopened);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "showChargingIndicator"), 1);
    EXPECT_EQ(reopened.specifierForID("showChargingIndicator")->name(), "Keep charging indicator");
}

TEST_F(SettingsPaneTest, BelowSevenTheChargingIndicatorRowNeverShows)
{
    // On system 6.1 the row stays out both at opening and after the symbol is hidden.
    setDeviceSettings(platform::Dictionary { { "systemVersion", "6.1" } });
    writeSettings(platform::Dictionary { { "hideBatterySymbol2", true } });
    tamsioSettingsController controller;
    auto keys = rowKeys(controller);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "showChargingIndicator"), 0);
    controller.setValueOfSpecifier(platform::Value(true), *rowWithKey(controller, "hideBatterySymbol2"));
    keys = rowKeys(controller);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "showChargingIndicator"), 0);
}

TEST_F(SettingsPaneTest, DisablingAdvertisingAsksForADonation)
{
    tamsioSettingsController controller;
    auto row = rowWithKey(controller, "adDisabled");
    // Storing false shows no alert; only storing true brings one up.
    controller.setValueOfSpecifier(platform::Value(false), *row);
    EXPECT_TRUE(controller.presentedAlerts().empty());
    controller.setValueOfSpecifier(platform::Value(true), *row);
    ASSERT_EQ(controller.presentedAlerts().size(), 1u);
    auto& alert = controller.presentedAlerts()[0];
    EXPECT_EQ(alert.title, "Donate");
    ASSERT_EQ(alert.actions.size(), 2u);
    EXPECT_EQ(alert.actions[0].title, "Back");
    EXPECT_EQ(alert.actions[0].style, PSAlertAction::Style::Cancel);
    EXPECT_EQ(alert.actions[1].title, "Donate");
    ASSERT_TRUE(alert.actions[1].handler);
    // Running the Donate action leaves adDisabled stored as true.
    alert.actions[1].handler();
    EXPECT_EQ(settingsFile()["adDisabled"], platform::Value(true));
}

TEST_F(SettingsPaneTest, RowsAreTranslatedFromTheBundlesStrings)
{
    tamsioSettingsController controller;
    // Builds the row list first, so the lookup by identifier runs on built rows.
    controller.specifiers();
    auto unit = controller.specifierForID("iUnit");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->name(), "Temperature unit");
    // A choice row's titles are translated by value; value 2 reads Fahrenheit.
    EXPECT_EQ(unit->titleDictionary()["2"], platform::Value("Fahrenheit"));
    EXPECT_EQ(controller.specifiers()[0]->propertyForKey("footerText").stringValue(),
        "Switching the tweak on or off takes effect after a respring.");
    // Repeated calls give equal row lists.
    EXPECT_EQ(controller.specifiers(), controller.specifiers());
}

TEST_F(SettingsPaneTest, TheRowListMeetsWhatTheReadersNeed)
{
    tamsioSettingsController controller;
    for (auto& row : controller.specifiers()) {
        std::string key = row->propertyForKey("key").stringValue();
        if (key.empty())
            continue;
        SCOPED_TRACE(key);
        EXPECT_FALSE(row->propertyForKey("default").isNull());
        // Symbol keys must carry no notification, and every other keyed row must carry exactly
        // this one.
        bool symbolKey = key == "showChargingIndicator" || key == "hideBatterySymbol" || key == "hideBatterySymbol2";
        EXPECT_EQ(row->propertyForKey("PostNotification").stringValue(), symbolKey ? "" : kSettingsChanged);
    }
    // The rows the controller finds by identifier, the hidden charging-indicator row among them.
    for (const char* key : { "hideBatterySymbol2", "iUnit" }) {
        auto row = controller.specifierForID(key);
        ASSERT_TRUE(row) << key;
        EXPECT_EQ(row->propertyForKey("key").stringValue(), key);
    }
    // The indicator row can be reached even while it is hidden from the list; it has a default but
    // no notification.
    auto indicator = controller.chargingIndicatorSpec();
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->identifier(), "showChargingIndicator");
    EXPECT_EQ(indicator->propertyForKey("key").stringValue(), "showChargingIndicator");
    EXPECT_FALSE(indicator->propertyForKey("default").isNull());
    EXPECT_TRUE(indicator->propertyForKey("PostNotification").isNull());
}

}
