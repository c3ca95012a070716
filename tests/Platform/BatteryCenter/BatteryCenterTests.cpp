/*
 * Tests the BatteryCenter framework as the app loads it. Each test copies the built framework to
 * its device path, writes the accessory store, and compares the app manager's accessories() with
 * what the framework's shared controller lists from its ivars. The tests cover that the first
 * reading loads the framework and registers its classes, and that every listing reads the store
 * file again. They also check that a broken list yields no devices, that a broken entry is dropped
 * and counted as a problem, and which text values setField accepts for each field.
 */
#include "App/Engine/EngineFixture.h"

#include <BatteryCenter/AccessoryStore.h>
#include <Runtime/Runtime.h>

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using platform::Value;
namespace Store = platform::AccessoryStore;

// This is the device path of the framework, and hostPath maps it into the host file system where
// the copy goes.
constexpr char kFrameworkPath[] = "/System/Library/PrivateFrameworks/BatteryCenter.framework/BatteryCenter";

// A device with the framework installed where the app looks for it.
class BatteryCenterTest : public testing_support::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        auto installed = platform::hostPath(kFrameworkPath);
        std::filesystem::create_directories(installed.parent_path());
        // A copy of its own: loading it runs its registration in this test's fresh runtime.
        std::filesystem::copy_file(TAMSIO_BATTERY_CENTER, installed);
    }

    // A failed ASSERT inside this helper returns from the helper only, and the calling test goes
    // on.
    static void writeAccessories(std::vector<Store::Accessory> accessories) { ASSERT_TRUE(Store::write(accessories)); }

    // What the framework's controller lists now, as "name/group/percent/internal/charging".
    static std::vector<std::string> listed()
    {
        id controller
            = platform::sendClassMessage(objc_getClass("BCBatteryDeviceController"), "sharedInstance").object();
        std::vector<std::string> devices;
        // connectedDevices is sent afresh on every call, so each listing shows the store as it is
        // at that moment.
        for (const id& device : platform::sendMessage(controller, "connectedDevices").objects()) {
            std::string text;
            for (const char* ivar : { "_name", "_groupName", "_percentCharge", "_internal", "_charging" })
                text += (text.empty() ? "" : "/") + device->valueForKey(ivar).description();
            devices.push_back(text);
        }
        return devices;
    }
};

TEST_F(BatteryCenterTest, TheAppsFirstReadingLoadsTheFrameworkWhichBringsItsClasses)
{
    writeAccessories({ { "Apple Watch", "Watch", 80, false, true } });
    // Calling manager() is the app's first reading, and the class lookups below rely on it having
    // loaded the framework.
    EXPECT_EQ(manager()->accessories(), (std::vector<AccessoryInfo> { { "Apple Watch", "Watch", "80" } }));

    Class controller = objc_getClass("BCBatteryDeviceController");
    ASSERT_TRUE(controller);
    EXPECT_TRUE(respondsToSelector(controller->classObject, "sharedInstance"));
    Class device = objc_getClass("BCBatteryDevice");
    ASSERT_TRUE(device);
    for (const char* ivar : { "_name", "_groupName", "_percentCharge", "_internal", "_charging" })
        EXPECT_TRUE(class_hasIvar(device, ivar)) << ivar;
    id shared = platform::sendClassMessage(controller, "sharedInstance").object();
    // Two sharedInstance calls must yield the same object.
    EXPECT_EQ(platform::sendClassMessage(controller, "sharedInstance").object(), shared) << "one shared controller";
}

TEST_F(BatteryCenterTest, EveryListingReadsTheDevicesAccessoryListAgain)
{
    writeAccessories({});
    // manager() is called only so that the framework is loaded before listed() looks up the
    // controller class.
    manager();
    EXPECT_TRUE(listed().empty());

    writeAccessories({ { "iPhone", "Internal", 57, true, false }, { "AirPods", "Headphones", 35, false, false } });
    EXPECT_EQ(listed(), (std::vector<std::string> { "iPhone/Internal/57/1/0", "AirPods/Headphones/35/0/0" }));
    manager()->refreshBatteryData();
    // The manager's list leaves out the internal device and carries the percent as text. It
    // changes only after refreshBatteryData.
    EXPECT_EQ(manager()->accessories(), (std::vector<AccessoryInfo> { { "AirPods", "Headphones", "35" } }));

    std::filesystem::remove(platform::hostPath(Store::path));
    EXPECT_TRUE(listed().empty()) << "no list, no accessories";
}

TEST_F(BatteryCenterTest, ABrokenListIsNoDevicesAndABrokenEntryIsLeftOut)
{
    manager();
    // A truncated plist cannot be read, so the whole list counts as empty.
    writeFile(std::string(Store::path), "<plist><dict><key>devices</key><array>");
    EXPECT_TRUE(listed().empty());

    writePlist(std::string(Store::path),
        Value(platform::Dictionary { { "devices",
            platform::Array { Value("not an entry"), Value(platform::Dictionary { { "group", "Watch" } }),
                Value(platform::Dictionary { { "name", "Pencil" }, { "percentCharge", "lots" } }),
                Value(platform::Dictionary { { "name", "Case" } }) } } }));
    // Of the four entries only "Case" is kept. The bare string, the entry without a name and the
    // one with a non-numeric percent are each dropped as one problem, and "Case" gets its name as
    // group and 100 as percent.
    EXPECT_EQ(listed(), (std::vector<std::string> { "Case/Case/100/0/0" }));
    auto listing = Store::read();
    EXPECT_EQ(listing.problems.size(), 3u);
}

// ----- The list's fields, as the device command sets them --------------------------------------------

struct FieldCase {
    const char* name;
    const char* field;
    const char* text;
    bool accepted;
};

class AccessoryFieldTest : public testing::TestWithParam<FieldCase> { };

TEST_P(AccessoryFieldTest, TakesOnlyValuesThatFitTheField)
{
    Store::Accessory accessory;
    auto set = Store::setField(accessory, GetParam().field, GetParam().text);
    EXPECT_EQ(set.succeeded(), GetParam().accepted);
    if (GetParam().accepted)
        EXPECT_TRUE(set.error().empty());
    else
        EXPECT_NE(set.error().find(GetParam().field), std::string::npos)
            << "the error names the field: " << set.error();
}

// percentCharge accepts only whole numbers from 0 to 100, and the boolean fields accept "YES" and
// "false" but not "maybe". An empty group is allowed, but an empty name and an unknown field are
// refused.
INSTANTIATE_TEST_SUITE_P(Fields, AccessoryFieldTest,
    testing::Values(FieldCase { "percentZero", "percentCharge", "0", true },
        FieldCase { "percentHundred", "percentCharge", "100", true },
        FieldCase { "percentAboveHundred", "percentCharge", "101", false },
        FieldCase { "percentNegative", "percentCharge", "-1", false },
        FieldCase { "percentFraction", "percentCharge", "50.5", false },
        FieldCase { "percentText", "percentCharge", "full", false },
        FieldCase { "percentEmpty", "percentCharge", "", false }, FieldCase { "chargingYes", "charging", "YES", true },
        FieldCase { "internalFalse", "internal", "false", true },
        FieldCase { "chargingMaybe", "charging", "maybe", false }, FieldCase { "emptyGroup", "group", "", true },
        FieldCase { "emptyName", "name", "", false }, FieldCase { "unknownField", "colour", "red", false }),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

}
