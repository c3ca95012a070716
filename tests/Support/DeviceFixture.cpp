/*
 * Each test gets a TestEnvironment of its own, made in SetUp and dropped in TearDown, and the
 * helpers pass their calls on to it, so they work only between those two; the writing helpers turn
 * a failed write into a test failure that names the device path.
 */
#include "DeviceFixture.h"

namespace testing_support {

void DeviceFixture::SetUp() { m_environment = std::make_unique<TestEnvironment>(); }

void DeviceFixture::TearDown() { m_environment.reset(); }

void DeviceFixture::setDeviceSettings(const platform::Value& settings) { m_environment->setDeviceSettings(settings); }

void DeviceFixture::writePlist(const std::string& devicePath, const platform::Value& value)
{
    // ASSERT_TRUE returns only from this helper, not from the calling test, which goes on unless
    // it checks for a fatal failure.
    ASSERT_TRUE(m_environment->writePlist(devicePath, value)) << devicePath;
}

void DeviceFixture::writeFile(const std::string& devicePath, const std::string& bytes)
{
    ASSERT_TRUE(m_environment->writeFile(devicePath, bytes)) << devicePath;
}

void DeviceFixture::installMainBundle(
    const std::string& devicePath, const platform::Value& info, const std::string& englishStrings)
{
    ASSERT_TRUE(m_environment->installMainBundle(devicePath, info, englishStrings)) << devicePath;
}

}
