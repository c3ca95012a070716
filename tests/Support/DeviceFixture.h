#pragma once

// A fresh device for one test, as a GoogleTest fixture over the test environment: a temporary root, a
// manual clock, a fixed locale and time zone, an empty main run loop, fresh user defaults and no
// process state left from earlier tests. Tests write whatever files they need under root() and move
// work and time on with runUntilIdle() and runFor().

#include "Support/TestEnvironment.h"

#include <Base/Clock.h>
#include <Base/Value.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace testing_support {

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TestEnvironment& environment() { return *m_environment; }
    const std::filesystem::path& root() const { return m_environment->root(); }
    platform::ManualClock& clock() { return m_environment->clock(); }

    // See TestEnvironment.
    bool runUntilIdle() { return m_environment->runUntilIdle(); }
    void runFor(double seconds) { m_environment->runFor(seconds); }

    // Merges `settings` into ".device/device.plist" (locale, timeZone, model, systemVersion, ...).
    void setDeviceSettings(const platform::Value& settings);
    // Writes a property list at a device path, creating its folders.
    void writePlist(const std::string& devicePath, const platform::Value& value);
    // Writes raw bytes at a device path, creating its folders.
    void writeFile(const std::string& devicePath, const std::string& bytes);
    // Makes a bundle folder with an Info.plist and an English strings table, and makes it the main bundle.
    void installMainBundle(
        const std::string& devicePath, const platform::Value& info, const std::string& englishStrings = {});

private:
    std::unique_ptr<TestEnvironment> m_environment;
};

}
