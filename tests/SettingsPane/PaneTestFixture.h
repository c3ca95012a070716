#pragma once

// A device with the pane's bundle installed and a clean Darwin center, for tests of the pane.

#include <Support/DeviceFixture.h>

#include <Base/FileSystem.h>
#include <Darwin/NotifyCenter.h>
#include <UIKit/UIDevice.h>
#include <tamsioSettingsController.h>

#include <filesystem>

namespace pane_tests {

class PaneFixture : public testing_support::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        std::filesystem::create_directories(platform::hostPath("/Library/PreferenceBundles"));
        std::filesystem::copy(std::string(TAMSIO_RESOURCES_DIR) + "/SettingsPane/tamsioSettings.bundle",
            platform::hostPath(kTamsioSettingsBundle), std::filesystem::copy_options::recursive);
    }

    // The shown row whose settings key, identifier or button action is `name`.
    static PSSpecifierRef row(tamsioSettingsController& controller, const std::string& name)
    {
        for (auto& candidate : controller.specifiers()) {
            if (candidate->propertyForKey("key").stringValue() == name || candidate->identifier() == name
                || candidate->actionName() == name)
                return candidate;
        }
        return nullptr;
    }
};

}
