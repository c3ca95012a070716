#include <Support/DeviceFixture.h>

#include <Foundation/NSNotificationCenter.h>
#include <UIKit/UIDevice.h>

namespace {

struct StoredOrientation {
    const char* name;
    platform::Value stored;
    UIDeviceOrientation expected;
};

class StoredOrientationTest : public testing_support::DeviceFixture,
                              public ::testing::WithParamInterface<StoredOrientation> { };

TEST_P(StoredOrientationTest, ComesFromTheDeviceSettingsUntilTheDeviceTurns)
{
    EXPECT_EQ(UIDevice::currentDevice()->orientation(), UIDeviceOrientation::Portrait) << "no setting: upright";
    setDeviceSettings(platform::Dictionary { { "orientation", GetParam().stored } });
    EXPECT_EQ(UIDevice::currentDevice()->orientation(), GetParam().expected);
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
