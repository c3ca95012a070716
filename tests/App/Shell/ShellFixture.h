#pragma once

// The app's window as start-up builds it, on a device with the app's real bundle resources: the
// side drawer with the page container in the centre and the side menu on the left.

#include "App/Engine/EngineFixture.h"

#include "Screens/SocialMediaHelper.h"
#include "Screens/UINavigationControllerIndex.h"
#include "Shell/AdManager.h"
#include "Shell/AppDelegate.h"
#include "Shell/BatteryPageViewController.h"
#include "Shell/SideMenuViewController.h"

#include <AdMediationKit/AdMediationKit.h>
#include <AdNetworkKit/AdNetworkKit.h>
#include <Analytics/AnalyticsKit.h>
#include <Screen/Snapshot.h>
#include <SideDrawer/SideDrawerController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIWindow.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

class ShellFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        std::ifstream strings(TAMSIO_RESOURCES_DIR "/App/Tamsio_Ruzuz.app/en.lproj/Localizable.strings");
        std::stringstream text;
        text << strings.rdbuf();
        installMainBundle(kAppBundlePath,
            platform::Value(platform::Dictionary {
                { "CFBundleIdentifier", "com.kelvanoria.Tamsio" },
                { "CFBundleShortVersionString", "2.4.1" },
            }),
            text.str());
        // The bundle's pictures (the menu button, the close-ad icon, the browsing rows' icons).
        for (auto& entry : std::filesystem::directory_iterator(TAMSIO_RESOURCES_DIR "/App/Tamsio_Ruzuz.app")) {
            if (entry.path().extension() == ".png")
                std::filesystem::copy_file(entry.path(),
                    root() / "Applications/Tamsio_Ruzuz.app" / entry.path().filename(),
                    std::filesystem::copy_options::overwrite_existing);
        }
        m_delegate = std::make_shared<AppDelegate>();
        UIApplication::sharedApplication().setDelegate(m_delegate);
    }

    void TearDown() override
    {
        m_delegate.reset();
        EngineFixture::TearDown();
    }

    void launchWindow() { m_delegate->setUpWindow(); }

    std::shared_ptr<SideDrawerController> drawer() const { return m_delegate->drawerController(); }
    std::shared_ptr<BatteryPageViewController> container() const { return BatteryPageViewController::sharedInstance(); }
    std::shared_ptr<SideMenuViewController> menu() const { return SideMenuViewController::sharedInstance(); }
    // The BatteryPage number of the page the container shows; 0 when it shows none.
    long shownPage() const
    {
        auto& shown = container()->pageController()->viewControllers();
        auto navigationController
            = shown.empty() ? nullptr : std::dynamic_pointer_cast<UINavigationController>(shown.front());
        return navigationController ? long(controllerIndex(*navigationController)) : 0;
    }
    std::shared_ptr<UIViewController> shownRoot() const
    {
        return std::static_pointer_cast<UINavigationController>(
            container()->pageController()->viewControllers().front())
            ->topViewController();
    }
    std::string snapshot() const { return platform::Snapshot::renderKeyWindow(); }

    std::shared_ptr<AppDelegate> m_delegate;
};

}
