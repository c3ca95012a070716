/*
 * Tests the status-bar hooks in a simulated process. Each test first calls start and then sets
 * battery figures in tamsio's globals. It then sends Objective-C messages to shared or new
 * instances. Finally it checks one of three things: the bytes written into a buffer pre-filled
 * with 0xAA, what platform::springBoardScreen reports, or the battery item's images and accessory.
 * Parameterized suites cover per-version data layouts, cutting of long texts and the symbol-hiding
 * settings.
 */
#include "TweakFixture.h"

#include <Darwin/Symbols.h>
#include <StatusBarHooks.h>

#include <Support/TestNames.h>
#include <cstring>
#include <dlfcn.h>

namespace {

using testing_support::kPost;
using testing_support::TweakFixture;

class StatusBarHooksTest : public TweakFixture {
protected:
    // Forces "enabled" to true over whatever the test passes. The steps run in this order so that
    // initialize runs after the settings are written and the process exists.
    void start(const std::string& bundleIdentifier, const std::string& version, platform::Dictionary settings)
    {
        settings["enabled"] = true;
        writeSettings(settings);
        startProcess(bundleIdentifier, version);
        tamsio::initialize();
    }
    // Figures of a reading: 1260 of 1482 mAh is 85 %, and at -300 mA it lasts 4 h 12 min.
    void setFigures()
    {
        tamsio::capacity = 1260;
        tamsio::maxCapacity = 1482;
        tamsio::designCapacity = 2716;
        // The current is a string, and a negative value is a discharge, from which a time left can
        // be estimated.
        tamsio::instantAmperage = "-300";
    }
};

// Byte offsets, for one system version, at which the int32 percentage and the NUL-ended text are
// expected. In every case below the text starts 8 bytes after the percentage.
struct LayoutCase {
    const char* version;
    size_t percentOffset;
    size_t textOffset;
};

class StatusBarDataTest : public StatusBarHooksTest, public ::testing::WithParamInterface<LayoutCase> { };

TEST_P(StatusBarDataTest, PercentageAndTextLandAtTheLayoutsOffsetsBeforeSpringBoardSeesThem)
{
    // statusType 5 then statusType2 0 give time left, then percentage, which is how the figures
    // become "4:12 85%".
    start("com.apple.springboard", GetParam().version, { { "statusType", 5 }, { "statusType2", 0 } });
    setFigures();
    // 0xAA marks every byte the hook must leave alone. 4096 bytes covers the largest offset plus
    // the text.
    std::vector<uint8_t> data(4096, 0xAA);
    objc_msgSend(platform::sharedInstanceOf("SBStatusBarStateProvider"), kPost,
        platform::sharedInstanceOf("SBStatusBarStateAggregator"), static_cast<void*>(data.data()), 0);

    int32_t percent;
    std::memcpy(&percent, data.data() + GetParam().percentOffset, sizeof percent);
    EXPECT_EQ(percent, 85);
    const char expected[] = "4:12 85%";
    // sizeof expected is 9, so the compare also checks the terminating NUL.
    EXPECT_EQ(std::memcmp(data.data() + GetParam().textOffset, expected, sizeof expected), 0);
    // Nothing else of the structure is touched.
    EXPECT_EQ(data[GetParam().percentOffset - 1], 0xAA);
    EXPECT_EQ(data[GetParam().textOffset + sizeof expected], 0xAA);

    auto screen = platform::springBoardScreen();
    EXPECT_EQ(screen.batteryPercent, 85);
    EXPECT_EQ(screen.batteryText, "4:12 85%");
}

INSTANTIATE_TEST_SUITE_P(Versions, StatusBarDataTest,
    ::testing::Values(LayoutCase { "7.1.2", 1540, 1548 }, LayoutCase { "9.2", 1540, 1548 },
        LayoutCase { "9.3.5", 1544, 1552 }, LayoutCase { "10.3", 1548, 1556 }, LayoutCase { "11.4", 1612, 1620 },
        LayoutCase { "12.4", 2092, 2100 }, LayoutCase { "13.3", 2100, 2108 }),
    [](const auto& info) {
        std::string name = info.param.version;
        std::replace(name.begin(), name.end(), '.', '_');
        return "iOS" + name;
    });

TEST_F(StatusBarHooksTest, ATextLongerThanTheFieldIsCutWithItsNulInside)
{
    // Type 9 on both items shows the current with its unit. A 41-character current overflows the
    // text field at the 12.4 offset 2100.
    start("com.apple.springboard", "12.4", { { "statusType", 9 }, { "statusType2", 9 } });
    setFigures();
    tamsio::instantAmperage = "-" + std::string(40, '9');
    std::vector<uint8_t> data(4096, 0xAA);
    objc_msgSend(
        platform::sharedInstanceOf("SBStatusBarStateProvider"), kPost, nullptr, static_cast<void*>(data.data()), 0);
    // The last byte of the field holds the NUL and the byte just past it keeps 0xAA, so the text
    // is cut to the width minus one.
    EXPECT_EQ(data[2100 + tamsio::kBatteryTextFieldWidth - 1], 0);
    EXPECT_EQ(data[2100 + tamsio::kBatteryTextFieldWidth], 0xAA);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(data.data()) + 2100), tamsio::kBatteryTextFieldWidth - 1);
}

struct CutCase {
    const char* name;
    std::string text;
    size_t kept; // bytes of the text that land in the field
};

class TextCutTest : public ::testing::TestWithParam<CutCase> { };

// The field holds 63 bytes and a NUL; a character that does not fit whole is left out whole, so
// SpringBoard never gets half a "°".
TEST_P(TextCutTest, ALongTextIsCutOnACharacterBoundaryWithItsNulInsideTheField)
{
    // Calls the writer directly with the iOS 13 field layout, with no process or hook involved.
    constexpr tamsio::StatusBarDataFields fields = tamsio::SCD_Struct_IOS13::fields;
    std::vector<uint8_t> data(4096, 0xAA);
    tamsio::writeStatusBarData(data.data(), fields, 85, GetParam().text);
    std::string written(reinterpret_cast<const char*>(data.data()) + fields.batteryText);
    EXPECT_EQ(written, GetParam().text.substr(0, GetParam().kept));
    EXPECT_LT(written.size(), tamsio::kBatteryTextFieldWidth);
    EXPECT_EQ(data[fields.batteryText + tamsio::kBatteryTextFieldWidth], 0xAA) << "nothing is written past the field";
}

// Worked cuts for 63 usable bytes. 61 ones plus the 2-byte "°" fill 63 and stay. 62 ones plus "°C"
// leave 1 byte for a 2-byte character, so 62 stay. 61 plus a 3-byte character, or 60 plus a 4-byte
// one, would reach 64, so only the ones stay.
INSTANTIATE_TEST_SUITE_P(Texts, TextCutTest,
    ::testing::Values(CutCase { "DegreeSignThatFitsWhole", std::string(61, '1') + "\u00b0", 63 },
        CutCase { "DegreeSignAcrossTheEnd", std::string(62, '1') + "\u00b0C", 62 },
        CutCase { "ThreeByteCharacterAcrossTheEnd", std::string(61, '1') + "\u2026", 61 },
        CutCase { "FourByteCharacterAcrossTheEnd", std::string(60, '1') + "\U0001F50B", 60 },
        CutCase { "PlainTextCutAtTheEnd", std::string(70, '1'), 63 }, CutCase { "ShortText", "4:12 85%", 8 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusBarHooksTest, SpringBoardsOwnPostCarriesTheTweaksText)
{
    // Types 2 and 4 with iUnit 2 give the charge with its unit and a Fahrenheit temperature: 30 ×
    // 9 / 5 + 32 = 86.0.
    start("com.apple.springboard", "13.3", { { "statusType", 2 }, { "statusType2", 4 }, { "iUnit", 2 } });
    setFigures();
    tamsio::temperatureOrig = 30;
    // SpringBoard's own update message, not a kPost call from the test, must carry the tweak's
    // text to the screen.
    objc_msgSend(platform::sharedInstanceOf("SBStatusBarStateAggregator"), "_updateBatteryItems");
    auto screen = platform::springBoardScreen();
    EXPECT_EQ(screen.batteryPercent, 85);
    EXPECT_EQ(screen.batteryText, "1260mAh 86.0°F");
}

// blank is whether the item's image has zero width; accessoryUpdated is whether
// _updateAccessoryImage counts one update.
struct SymbolCase {
    const char* name;
    int hideBatterySymbol;
    int hideBatterySymbol2;
    int showChargingIndicator;
    int charging;
    bool blank;
    bool accessoryUpdated;
};

class BatterySymbolTest : public StatusBarHooksTest, public ::testing::WithParamInterface<SymbolCase> { };

TEST_P(BatterySymbolTest, SymbolAndAccessoryFollowTheSettings)
{
    auto& c = GetParam();
    start("com.apple.springboard", "12.4",
        { { "hideBatterySymbol", c.hideBatterySymbol }, { "hideBatterySymbol2", c.hideBatterySymbol2 },
            { "showChargingIndicator", c.showChargingIndicator } });
    tamsio::chargerConnected = c.charging;
    auto item = class_createInstance(objc_getClass("UIStatusBarBatteryItemView"));
    item->setValueForKey("charging", c.charging != 0);

    objc_msgSend(item, "_updateAccessoryImage");
    EXPECT_EQ(item->valueForKey("accessoryUpdates").intValue(), c.accessoryUpdated ? 1 : 0);
    // The accessory shows only when the update ran and the device is charging.
    EXPECT_EQ(item->valueForKey("accessoryShown").boolValue(), c.accessoryUpdated && c.charging);

    auto set = objc_msgSend(item, "contentsImage").object();
    ASSERT_TRUE(set);
    auto image = objc_msgSend(set, "image").object();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->valueForKey("width").doubleValue() == 0, c.blank);
    if (c.blank) {
        EXPECT_EQ(image->valueForKey("height").doubleValue(), 20);
        EXPECT_EQ(image->valueForKey("scale").doubleValue(), 2.0) << "the screen's scale";
        EXPECT_FALSE(image->valueForKey("opaque").boolValue());
        EXPECT_EQ(objc_msgSend(set, "shadowImage").object(), image);
    }
}

// The symbol is blank when the setting for the current state is on: hideBatterySymbol on battery,
// hideBatterySymbol2 while charging. The accessory update is skipped whenever hideBatterySymbol2
// is 1 and showChargingIndicator is 0, even on battery, as HiddenWhileChargingShownOnBattery
// shows.
INSTANTIATE_TEST_SUITE_P(Settings, BatterySymbolTest,
    ::testing::Values(SymbolCase { "AllOffOnBattery", 0, 0, 0, 0, false, true },
        SymbolCase { "AllOffCharging", 0, 0, 0, 1, false, true },
        SymbolCase { "HiddenWhileChargingWithoutIndicator", 0, 1, 0, 1, true, false },
        SymbolCase { "HiddenWhileChargingWithIndicator", 0, 1, 1, 1, true, true },
        SymbolCase { "HiddenWhileChargingShownOnBattery", 0, 1, 0, 0, false, false },
        SymbolCase { "HiddenOnBattery", 1, 0, 0, 0, true, true },
        SymbolCase { "HiddenOnBatteryShownCharging", 1, 0, 0, 1, false, true },
        SymbolCase { "HiddenAlways", 1, 1, 0, 1, true, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusBarHooksTest, InAnAppOnlyHideBatterySymbolDecidesTheSymbol)
{
    // In an app a charging item with hideBatterySymbol 1 is still blank. In SpringBoard, by
    // contrast, HiddenOnBatteryShownCharging keeps the symbol.
    start("com.example.app", "12.4", { { "hideBatterySymbol", 1 } });
    auto item = class_createInstance(objc_getClass("UIStatusBarBatteryItemView"));
    item->setValueForKey("charging", true);
    auto image = objc_msgSend(objc_msgSend(item, "contentsImage").object(), "image").object();
    EXPECT_EQ(image->valueForKey("width").doubleValue(), 0);

    // A second start needs a fresh process. Version 6.1.3 goes through contentsImageForStyle:,
    // which yields a plain UIImage rather than an image set.
    startAnotherProcess();
    start("com.example.app", "6.1.3", { { "hideBatterySymbol", 1 } });
    item = class_createInstance(objc_getClass("UIStatusBarBatteryItemView"));
    auto plain = objc_msgSend(item, "contentsImageForStyle:", 0).object();
    EXPECT_EQ(object_getClassName(plain), std::string("UIImage")) << "a plain image before iOS 7";
    EXPECT_EQ(plain->valueForKey("width").doubleValue(), 0);
}

TEST_F(StatusBarHooksTest, WithoutUIKitsDrawingFunctionsTheSymbolStaysAsUIKitDrawsIt)
{
    start("com.apple.springboard", "12.4", { { "hideBatterySymbol", 1 } });
    // Every other name is still resolved through dlsym, so only the blank image cannot be drawn.
    platform::setSymbolLookup([](const std::string& name) -> void* {
        return name == "UIGraphicsBeginImageContextWithOptions" ? nullptr : ::dlsym(RTLD_DEFAULT, name.c_str());
    });
    auto item = class_createInstance(objc_getClass("UIStatusBarBatteryItemView"));
    // Without the drawing function no blank set is made, and contentsImage keeps UIKit's own
    // 25-wide image despite hideBatterySymbol 1.
    EXPECT_TRUE(objc_msgSend(item, "createBlankImageSet").isNil());
    auto image = objc_msgSend(objc_msgSend(item, "contentsImage").object(), "image").object();
    EXPECT_EQ(image->valueForKey("width").doubleValue(), 25);
}

class BatteryViewTest : public StatusBarHooksTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(BatteryViewTest, FromElevenTheBatteryViewShowsItsPercentageAndNeverTheBolt)
{
    start(GetParam(), "11.0", {});
    auto view = class_createInstance(objc_getClass("_UIBatteryView"));
    // The view is told to hide its percentage while charging; the hooks must still show the
    // percentage and hide the bolt.
    view->setValueForKey("showsPercentage", false);
    view->setValueForKey("charging", true);
    EXPECT_TRUE(objc_msgSend(view, "_currentlyShowsPercentage").boolValue());
    EXPECT_FALSE(objc_msgSend(view, "_shouldShowBolt").boolValue());
}

INSTANTIATE_TEST_SUITE_P(Processes, BatteryViewTest, ::testing::Values("com.apple.springboard", "com.example.app"),
    [](const auto& info) { return testing_support::testName(info.param); });

}
