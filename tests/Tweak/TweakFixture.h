#pragma once

// A device with SpringBoard's classes registered and the tweak's state as at load, for running the
// tweak's start-up in place. The process is told apart by its main bundle's identifier.

#include <Support/DeviceFixture.h>

#include <Darwin/NotifyCenter.h>
#include <Foundation/Dispatch.h>
#include <Foundation/FileSystem.h>
#include <Runtime/RuzuzSubstrate.h>
#include <SpringBoard/SpringBoardClasses.h>
#include <TweakState.h>
#include <tamsio.h>

namespace testing_support {

class TweakFixture : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        platform::resetRuntime();
        platform::registerSpringBoardClasses();
        platform::clearInstalledHooks();
        platform::removeAllDarwinObservers();
        platform::setRelaunchHandler(nullptr);
        tamsio::resetTweakState();
    }
    void TearDown() override
    {
        platform::waitForGlobalQueue();
        tamsio::resetTweakState();
        platform::removeAllDarwinObservers();
        platform::setRelaunchHandler(nullptr);
        DeviceFixture::TearDown();
    }

    void startProcess(const std::string& bundleIdentifier, const std::string& systemVersion)
    {
        setDeviceSettings(platform::Dictionary { { "systemVersion", systemVersion } });
        installMainBundle(
            "/Applications/Host.app", platform::Dictionary { { "CFBundleIdentifier", bundleIdentifier } });
    }
    void writeSettings(const platform::Value& settings) { writePlist(tamsio::kSettingsFile, settings); }
};

}
