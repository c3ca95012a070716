/*
 * Checks where the simulated device's orientation comes from and what follows a turn. An
 * "orientation" device setting decides UIDevice's orientation until platform::turnDevice overrides
 * it. A turn posts UIDeviceOrientationDidChangeNotification once, with the device as its object,
 * after the new value is in place. UIApplication's status-bar orientation follows turns with the
 * two landscape sides swapped, and keeps its value while the device lies flat. Each parameterized
 * case runs through its own DeviceFixture, whose setDeviceSettings writes the settings read here.
 */
#include <Support/DeviceFixture.h>

#include <Foundation/NSNotificationCenter.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIDevice.h>

namespace {

// One case: name becomes the gtest case name through the generator below, stored is written under
// the "orientation" setting, and expected is what UIDevice must then report.
struct StoredOrientation {
    const char* name;
    platform::Value stored;
    UIDeviceOrientation expected;
};

class StoredOrientationTest : public testing_support::DeviceFixture,
                              public ::testing::WithParamInterface<StoredOrientation> { };

TEST_P(StoredOrientationTest, ComesFromTheDeviceSettingsUntilTheDeviceTurns)
{
    // Runs before any setting is written, so it checks the default rather than a parameter.
    EXPECT_EQ(UIDevice::currentDevice()->orientation(), UIDeviceOrientation::Portrait) << "no setting: upright";
    setDeviceSettings(platform::Dictionary { { "orientation", GetParam().stored } });
    EXPECT_EQ(UIDevice::currentDevice()->orientation(), GetParam().expected);
    // A turn takes precedence over the stored setting, whichever case was written.
    platform::turnDevice(UIDeviceOrientation::PortraitUpsideDown);
    EXPECT_EQ(UIDevice::currentDevice()->orientation(), UIDeviceOrientation::PortraitUpsideDown);
}

INSTANTIATE_TEST_SUITE_P(Settings, StoredOrientationTest,
    ::testing::Values(StoredOrientation { "landscape", platform::Value(3), UIDeviceOrientation::LandscapeLeft },
        StoredOrientation { "faceDown", platform::Value(6), UIDeviceOrientation::FaceDown },
        StoredOrientation { "outOfRange", platform::Value(9), UIDeviceOrientation::Unknown },
        StoredOrientation { "negative", platform::Value(-2), UIDeviceOrientation::Unknown },
        StoredOrientation { "notANumber", platform::Value("sideways"), UIDeviceOrientation::Unknown }),
    [](const auto& info) { return std::string(info.param.name); });

using UIDeviceOrientationTest = testing_support::DeviceFixture;

TEST_F(UIDeviceOrientationTest, TurningPostsOnceWithTheDeviceAndOverridesTheSetting)
{
    int posts = 0;
    const void* object = nullptr;
    int token = 0;
    // The handler runs during the post, so it sees the device state at posting time; the
    // registration is removed before the asserts so that no later turn is counted.
    auto registration = NSNotificationCenter::defaultCenter().addObserver(
        &token, UIDeviceOrientationDidChangeNotification, nullptr, [&](const NSNotification& notification) {
            ++posts;
            object = notification.object;
            EXPECT_EQ(UIDevice::currentDevice()->orientation(), UIDeviceOrientation::FaceUp) << "turned before posting";
        });
    platform::turnDevice(UIDeviceOrientation::FaceUp);
    NSNotificationCenter::defaultCenter().removeObserverToken(registration);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(object, UIDevice::currentDevice().get());
    EXPECT_EQ(UIDevice::currentDevice()->orientation(), UIDeviceOrientation::FaceUp);
}

}

namespace {

struct InterfaceTurn {
    const char* name;
    UIDeviceOrientation device;
    UIInterfaceOrientation interface;
};

class InterfaceOrientationTest : public testing_support::DeviceFixture,
                                 public ::testing::WithParamInterface<InterfaceTurn> { };

// The interface follows the device, with landscape named from the other side; lying flat keeps what
// the interface had.
TEST_P(InterfaceOrientationTest, FollowsTheDeviceAndKeepsItWhileFlat)
{
    // Starts from the parameter's orientation, then lays the device face up; the interface keeps
    // the value it had, e.g. a LandscapeLeft device gives LandscapeRight both before and after
    // FaceUp.
    platform::turnDevice(GetParam().device);
    EXPECT_EQ(UIApplication::sharedApplication().statusBarOrientation(), GetParam().interface);
    platform::turnDevice(UIDeviceOrientation::FaceUp);
    EXPECT_EQ(UIApplication::sharedApplication().statusBarOrientation(), GetParam().interface);
    platform::turnDevice(UIDeviceOrientation::Portrait);
    EXPECT_EQ(UIApplication::sharedApplication().statusBarOrientation(), UIInterfaceOrientation::Portrait);
    // Returns the device orientation to its reset state; it runs even when an EXPECT above has
    // failed, since EXPECT does not return from the test.
    platform::resetDeviceOrientation();
}

INSTANTIATE_TEST_SUITE_P(Turns, InterfaceOrientationTest,
    ::testing::Values(InterfaceTurn { "portrait", UIDeviceOrientation::Portrait, UIInterfaceOrientation::Portrait },
        InterfaceTurn {
            "upsideDown", UIDeviceOrientation::PortraitUpsideDown, UIInterfaceOrientation::PortraitUpsideDown },
        InterfaceTurn { "landscapeLeft", UIDeviceOrientation::LandscapeLeft, UIInterfaceOrientation::LandscapeRight },
        InterfaceTurn { "landscapeRight", UIDeviceOrientation::LandscapeRight, UIInterfaceOrientation::LandscapeLeft }),
    [](const auto& info) { return std::string(info.param.name); });

}
