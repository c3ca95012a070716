#pragma once

// A device with SpringBoard's classes registered and the tweak's state as at load (the test
// environment forgets what an earlier test left), for running the tweak's start-up in place. The
// process is told apart by its main bundle's identifier.

#include <Support/DeviceFixture.h>

#include <Base/FileSystem.h>
#include <Darwin/NotifyCenter.h>
#include <Foundation/Dispatch.h>
#include <Runtime/RuzuzSubstrate.h>
#include <SpringBoard/SpringBoardClasses.h>
#include <TweakState.h>
#include <tamsio.h>

namespace testing_support {

// The selector the status bar's state reaches SpringBoard by, which the tweak hooks.
inline constexpr const char* kPost = "statusBarStateAggregatorDidFinishPost:withData:actions:";

class TweakFixture : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        platform::registerSpringBoardClasses();
    }

    // Another process of the device starts: nothing of this one's state, hooks or classes is left but
    // SpringBoard's classes, which every process has.
    void startAnotherProcess()
    {
        environment().forgetProcessState();
        platform::registerSpringBoardClasses();
    }

    void startProcess(const std::string& bundleIdentifier, const std::string& systemVersion)
    {
        setDeviceSettings(platform::Dictionary { { "systemVersion", systemVersion } });
        installMainBundle(
            "/Applications/Host.app", platform::Dictionary { { "CFBundleIdentifier", bundleIdentifier } });
    }
    void writeSettings(const platform::Value& settings) { writePlist(kSettingsFilePath, settings); }
};

}
