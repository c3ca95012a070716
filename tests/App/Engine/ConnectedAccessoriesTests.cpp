// The manager's accessory listing against accessory frameworks of different shapes, built in the
// object runtime by each test (the real framework stand-in has tests of its own).

#include "EngineFixture.h"

#include "Engine/ConnectedAccessories.h"

#include <Runtime/Runtime.h>

#include <gtest/gtest.h>

namespace {

using platform::MessageArguments;
using platform::MessageValue;

// The five instance variables the device class declares by default; connect() writes all five, and
// MissingIvarTest removes one name at a time from this list.
const std::vector<std::string> kDeviceIvars { "_name", "_groupName", "_percentCharge", "_internal", "_charging" };

// The devices that connectedDevices hands back. connect() fills it, and SetUp and TearDown clear
// it so no test sees another test's devices.
std::vector<id> s_devices;

// Body of the controller's class method sharedInstance. The first call creates a controller and
// stores it on the receiving class under "shared", and every later call returns that same stored
// instance.
MessageValue sharedController(const id& self, SEL, const MessageArguments&)
{
    if (!self->objectForKey("shared"))
        self->setObjectForKey("shared", class_createInstance(objc_getClass("BCBatteryDeviceController")));
    return self->objectForKey("shared");
}

// Body of the instance method connectedDevices. It ignores its receiver and returns s_devices as
// it stands at the call, so a test can change the list between two readings.
MessageValue connectedDevices(const id&, SEL, const MessageArguments&) { return s_devices; }

// Says which parts of the framework defineFramework builds. Every flag defaults to true, so a
// default shape is the complete framework, and each missing-part case turns off exactly one piece.
struct FrameworkShape {
    bool controllerClass { true };
    bool sharedInstance { true };
    bool connectedDevices { true };
    // Instance variables the device class declares itself; removing one makes the class lack that
    // variable.
    std::vector<std::string> deviceIvars { kDeviceIvars };
    // Instance variables the device class inherits rather than declares.
    std::vector<std::string> inheritedIvars {};
};

class ConnectedAccessoriesTest : public testing_support::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The runtime is reset after the engine fixture's setup, so each test starts without
        // classes and defines its own. TearDown resets it again before the base teardown runs.
        platform::resetRuntime();
        s_devices.clear();
    }
    void TearDown() override
    {
        s_devices.clear();
        platform::resetRuntime();
        EngineFixture::TearDown();
    }

    // Each class is defined after the class it names as its superclass. sharedInstance goes on the
    // metaclass, which makes it a class method, while connectedDevices is an instance method;
    // "@@:" is the type encoding for a method that returns an object and takes only self and _cmd.
    static void defineFramework(const FrameworkShape& shape = {})
    {
        platform::defineClass("NSObject", "");
        if (shape.controllerClass) {
            Class controller = platform::defineClass("BCBatteryDeviceController", "NSObject");
            if (shape.sharedInstance)
                class_addMethod(controller->metaclass, "sharedInstance", sharedController, "@@:");
            if (shape.connectedDevices)
                class_addMethod(controller, "connectedDevices", connectedDevices, "@@:");
        }
        platform::defineClass("BCDeviceBase", "NSObject", shape.inheritedIvars);
        platform::defineClass("BCBatteryDevice", "BCDeviceBase", shape.deviceIvars);
    }

    // Builds one device, sets all five variables with _charging always false, and appends it to
    // s_devices. Taking the charge as a platform::Value lets tests pass a number, a text or null.
    static void connect(
        const std::string& name, const std::string& group, platform::Value charge, bool internal = false)
    {
        id device = class_createInstance(objc_getClass("BCBatteryDevice"));
        device->setValueForKey("_name", name);
        device->setValueForKey("_groupName", group);
        device->setValueForKey("_percentCharge", std::move(charge));
        device->setValueForKey("_internal", internal);
        device->setValueForKey("_charging", false);
        s_devices.push_back(device);
    }

    using List = std::vector<AccessoryInfo>;
};

// In the expected list, the entry whose _internal is true and the entry whose group is "Internal
// Case" are dropped. The other entries keep the framework's order, and each charge of 85 or 35
// comes back as the text "85" or "35".
TEST_F(ConnectedAccessoriesTest, ListsTheAccessoriesInTheFrameworksOrderButNeverTheDevicesOwnBattery)
{
    defineFramework();
    connect("iPhone", "Phone", 57, true);
    connect("Apple Watch", "Watch", 85);
    connect("Smart Battery Case", "Internal Case", 40);
    connect("AirPods", "Headphones", 35);
    connect("Left", "internal", 10); // the group test is case-sensitive
    manager()->refreshAccessories();
    EXPECT_EQ(manager()->accessories(),
        (List { { "Apple Watch", "Watch", "85" }, { "AirPods", "Headphones", "35" }, { "Left", "internal", "10" } }));
}

TEST_F(ConnectedAccessoriesTest, EveryReadingListsAgainSoDisconnectedAccessoriesLeaveAnEmptyList)
{
    defineFramework();
    connect("Apple Watch", "Watch", 85);
    connect("AirPods", "Headphones", 35);
    // This is the test's first manager() call, so the manager is created here and its first
    // reading fills the list without a refresh.
    EXPECT_EQ(manager()->accessories(), (List { { "Apple Watch", "Watch", "85" }, { "AirPods", "Headphones", "35" } }))
        << "the first reading lists them";

    s_devices.clear();
    // refreshBatteryData relists accessories too. With no devices left, the list is set but empty,
    // not unset.
    manager()->refreshBatteryData();
    ASSERT_TRUE(manager()->accessories());
    EXPECT_TRUE(manager()->accessories()->empty());
}

// A text charge passes through unchanged, 99.5 becomes "99.5", and a null charge becomes "(null)".
TEST_F(ConnectedAccessoriesTest, FiguresAreTheirTextsAsTheFrameworkHoldsThem)
{
    defineFramework();
    connect("Case", "Battery Case", "85");
    connect("Pencil", "Stylus", 99.5);
    connect("Odd", "Stylus", platform::Value());
    manager()->refreshAccessories();
    EXPECT_EQ(manager()->accessories(),
        (List { { "Case", "Battery Case", "85" }, { "Pencil", "Stylus", "99.5" }, { "Odd", "Stylus", "(null)" } }));
}

struct MissingCase {
    const char* name;
    // When false, defineBroken defines no classes at all, so the reading finds no framework.
    bool framework;
    FrameworkShape shape;
};

class MissingFrameworkPartTest : public ConnectedAccessoriesTest, public testing::WithParamInterface<MissingCase> {
protected:
    // Builds the framework in the case's shape, or builds nothing when the case has no framework.
    void defineBroken()
    {
        if (GetParam().framework)
            defineFramework(GetParam().shape);
    }
};

TEST_P(MissingFrameworkPartTest, NeverListedStaysNil)
{
    defineBroken();
    manager()->refreshAccessories();
    // Each missing part leaves the list unset rather than empty, which is how a reading that never
    // listed differs from one that found no devices.
    EXPECT_FALSE(manager()->accessories());
}

TEST_P(MissingFrameworkPartTest, AnEarlierListStaysAsItWas)
{
    defineFramework();
    connect("Apple Watch", "Watch", 85);
    manager()->refreshAccessories();
    // Dropping every class here means the second reading sees only the broken framework the case
    // describes.
    platform::resetRuntime();
    defineBroken();
    manager()->refreshAccessories();
    // The failed second reading keeps the first list instead of clearing it.
    EXPECT_EQ(manager()->accessories(), (List { { "Apple Watch", "Watch", "85" } }));
}

// The case's name becomes the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Frameworks, MissingFrameworkPartTest,
    testing::Values(MissingCase { "noFramework", false, {} },
        MissingCase { "noControllerClass", true, { .controllerClass = false } },
        MissingCase { "noSharedInstance", true, { .sharedInstance = false } },
        MissingCase { "noConnectedDevices", true, { .connectedDevices = false } }),
    [](const testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

class MissingIvarTest : public ConnectedAccessoriesTest, public testing::WithParamInterface<std::string> { };

TEST_P(MissingIvarTest, ADeviceClassWithoutOneOfTheFiveSkipsEveryDevice)
{
    FrameworkShape shape;
    std::erase(shape.deviceIvars, GetParam());
    defineFramework(shape);
    connect("Apple Watch", "Watch", 85);
    connect("AirPods", "Headphones", 35);
    manager()->refreshAccessories();
    // Unlike a missing framework part, a missing variable still gives a set list; it only lacks
    // every device.
    ASSERT_TRUE(manager()->accessories());
    EXPECT_TRUE(manager()->accessories()->empty());
}

INSTANTIATE_TEST_SUITE_P(Ivars, MissingIvarTest, testing::ValuesIn(kDeviceIvars),
    [](const testing::TestParamInfo<std::string>& info) { return info.param.substr(1); });

TEST_F(ConnectedAccessoriesTest, OnlyTheDeviceClassesOwnInstanceVariablesCount)
{
    // _name is declared on the base class, so the device class inherits it but does not declare it
    // itself.
    defineFramework(
        { .deviceIvars = { "_groupName", "_percentCharge", "_internal", "_charging" }, .inheritedIvars = { "_name" } });
    EXPECT_EQ(ivarNamesOfClass(objc_getClass("BCBatteryDevice")),
        (std::vector<std::string> { "_groupName", "_percentCharge", "_internal", "_charging" }));
    // A null class yields an empty list of variable names.
    EXPECT_TRUE(ivarNamesOfClass(nullptr).empty());
    connect("Apple Watch", "Watch", 85);
    manager()->refreshAccessories();
    ASSERT_TRUE(manager()->accessories());
    // Because only declared variables count, the device class lacks _name, and the connected
    // device is skipped.
    EXPECT_TRUE(manager()->accessories()->empty());
}

}
