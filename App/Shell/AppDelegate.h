#pragma once

// The app's delegate: start-up (analytics, status-bar style, temperature unit, the remote settings and
// device tables, the window with the side drawer, the battery statistics upload), background fetches,
// the return to the foreground and termination.

#include <UIKit/UIApplication.h>

#include <memory>

class NSUserDefaults;
class UIWindow;
class SideDrawerController;

class AppDelegate : public UIApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
public:
    AppDelegate() = default;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const platform::Value& launchOptions) override;
    void loadSettings();
    void setUpSocialHelper();
    // At most every four hours: asks the web service for the remote settings; an accepted answer
    // is stored, reaches the advertising manager and is followed by fetchDeviceTables. Any thread.
    void fetchRemoteSettings();
    // Asks for the device tables and stores each non-empty one. Main thread.
    void fetchDeviceTables();
    void setUpWindow();
    // At most once a day, for batteries of 5 cycles or more with a serial number: sends the model,
    // the serial's hash, cycles, health, temperature and system version. Main thread.
    void uploadBatteryStatistics();
    void setUpAdViews();
    void applicationWillResignActive(UIApplication&) override;
    void applicationDidEnterBackground(UIApplication&) override;
    void applicationWillEnterForeground(UIApplication&) override;
    void applicationDidBecomeActive(UIApplication&) override;
    void applicationWillTerminate(UIApplication&) override;
    void applicationPerformFetchWithCompletionHandler(
        UIApplication&, std::function<void(UIBackgroundFetchResult)> completionHandler) override;
    bool applicationWillFinishLaunchingWithOptions(UIApplication&, const platform::Value& launchOptions) override;

    std::shared_ptr<UIWindow> window() const override { return m_window; }
    void setWindow(std::shared_ptr<UIWindow> window) { m_window = std::move(window); }
    std::shared_ptr<NSUserDefaults> defaults() const { return m_defaults; }
    void setDefaults(std::shared_ptr<NSUserDefaults> defaults) { m_defaults = std::move(defaults); }
    std::shared_ptr<SideDrawerController> drawerController() const { return m_drawerController; }
    void setDrawerController(std::shared_ptr<SideDrawerController> controller)
    {
        m_drawerController = std::move(controller);
    }

    // Makes the delegate class known to UIApplicationMain under the name "AppDelegate".
    static void registerClass();

private:
    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<NSUserDefaults> m_defaults;
    std::shared_ptr<SideDrawerController> m_drawerController;
};
