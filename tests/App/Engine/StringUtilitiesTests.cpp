/*
 * Tests three engine helpers on DeviceFixture's simulated device. base64Decoded returns an empty
 * result for any malformed input, so an empty result can mean either empty input or refused input.
 * md5String hashes only the bytes before the first NUL and returns lowercase hex. SystemVersion
 * reads the device model at every call, takes the app version from the main bundle, and lets
 * create() replace its shared instance.
 */
#include "Support/DeviceFixture.h"

#include "Engine/StringUtilities.h"
#include "Engine/SystemVersion.h"

#include <Darwin/Sysctl.h>

TEST(Base64Decoded, DecodesTextAndRefusesWhatIsNotBase64)
{
    EXPECT_EQ(base64Decoded(""), "");
    EXPECT_EQ(base64Decoded("SU9TZXJ2aWNlTWF0Y2hpbmc="), "IOServiceMatching");
    EXPECT_EQ(base64Decoded("R3LDvMOfZSDimJU="), "Grüße ☕");
    // Four characters with no padding are accepted.
    EXPECT_EQ(base64Decoded("SU9Q"), "IOP");
    EXPECT_EQ(base64Decoded("SU9QUw=="), "IOPS");
    // Line breaks, blanks, stray characters and misplaced padding are not accepted.
    EXPECT_EQ(base64Decoded("SU9Q\nUw=="), "");
    EXPECT_EQ(base64Decoded("SU9 QUw=="), "");
    EXPECT_EQ(base64Decoded("SU=QUw=="), "");
    // Five characters are not a multiple of four, so the input is refused.
    EXPECT_EQ(base64Decoded("SU9QU"), "");
}

TEST(Md5String, GivesLowercaseHexOfTheBytesBeforeAnyNul)
{
    EXPECT_EQ(md5String(""), "d41d8cd98f00b204e9800998ecf8427e");
    // The 13-byte view has a NUL at index 5, so it hashes the same as "2.4.1".
    EXPECT_EQ(md5String("2.4.1"), md5String(std::string_view("2.4.1\0ignored", 13)));
    EXPECT_EQ(md5String("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
    std::string digest = md5String("Grüße");
    EXPECT_EQ(digest.size(), 32u);
    // Whatever the input, the digest is 32 characters of lowercase hex.
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
}

using SystemVersionTests = testing_support::DeviceFixture;

TEST_F(SystemVersionTests, PlatformIsTheDevicesModelReadAtEveryCall)
{
    auto version = SystemVersion::sharedInstance();
    // The model that DeviceFixture supplies by default.
    EXPECT_EQ(version->platform(), "iPhone10,3");
    setDeviceSettings(platform::Value(platform::Dictionary { { "model", "iPad8,1" } }));
    // The same instance reports the new model, because the model is read at each call.
    EXPECT_EQ(version->platform(), "iPad8,1");
}

TEST_F(SystemVersionTests, AppVersionIsTheBundlesShortVersionOrNull)
{
    // Before any bundle is installed, the version is null.
    EXPECT_TRUE(SystemVersion::sharedInstance()->appVersion().isNull());
    installMainBundle(
        "/Applications/T.app", platform::Value(platform::Dictionary { { "CFBundleShortVersionString", "2.4.1" } }));
    EXPECT_EQ(SystemVersion::sharedInstance()->appVersion().stringValue(), "2.4.1");
}

TEST_F(SystemVersionTests, SharedInstanceIsStableUntilANewObjectIsCreated)
{
    auto first = SystemVersion::sharedInstance();
    EXPECT_EQ(SystemVersion::sharedInstance(), first);
    auto second = SystemVersion::create();
    EXPECT_NE(second, first);
    // create() makes a new object, and that object becomes the shared instance.
    EXPECT_EQ(SystemVersion::sharedInstance(), second);
}
