#include "DeviceFixture.h"

#include <Foundation/FileSystem.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSUserDefaults.h>
#include <Foundation/PropertyList.h>
#include <Foundation/RunLoop.h>

#include <cstdlib>

namespace testing_support {

void DeviceFixture::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tamsio-test-XXXXXX").string();
    m_root = ::mkdtemp(pattern.data());
    platform::setDeviceRoot(m_root);
    std::filesystem::create_directories(m_root / "var/mobile/Library/Preferences");
    std::filesystem::create_directories(m_root / ".device/registry");
    m_clock = std::make_shared<platform::ManualClock>(1700000000.0);
    platform::Clock::setCurrent(m_clock);
    platform::RunLoop::main().claimCurrentThread();
    platform::RunLoop::main().reset();
    NSBundle::setMainBundle(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
    setDeviceSettings(platform::Dictionary {
        { "locale", "en_US" },
        { "timeZone", "UTC" },
        { "model", "iPhone10,3" },
        { "systemVersion", "13.3" },
        { "idiom", "phone" },
        { "screenWidth", 375 },
        { "screenHeight", 667 },
    });
}

void DeviceFixture::TearDown()
{
    platform::setFileStepObserverForTesting(nullptr);
    platform::RunLoop::main().reset();
    NSBundle::setMainBundle(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
    platform::Clock::setCurrent(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

void DeviceFixture::setDeviceSettings(const platform::Value& settings)
{
    platform::Value current
        = platform::readDictionary("/.device/device.plist").value_or(platform::Value(platform::Dictionary {}));
    if (auto* entries = settings.dictionary()) {
        for (auto& [key, value] : *entries)
            current.set(key, value);
    }
    writePlist("/.device/device.plist", current);
}

void DeviceFixture::writePlist(const std::string& devicePath, const platform::Value& value)
{
    std::filesystem::create_directories(platform::hostPath(devicePath).parent_path());
    ASSERT_TRUE(platform::writePropertyListAtomically(devicePath, value));
}

void DeviceFixture::writeFile(const std::string& devicePath, const std::string& bytes)
{
    std::filesystem::create_directories(platform::hostPath(devicePath).parent_path());
    ASSERT_TRUE(platform::writeFileAtomically(devicePath, bytes));
}

void DeviceFixture::installMainBundle(
    const std::string& devicePath, const platform::Value& info, const std::string& englishStrings)
{
    writePlist(devicePath + "/Info.plist", info);
    writeFile(devicePath + "/en.lproj/Localizable.strings", englishStrings);
    NSBundle::setMainBundle(std::make_shared<NSBundle>(devicePath));
    NSUserDefaults::resetStandardUserDefaults();
}

}
