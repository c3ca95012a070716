#pragma once

// The application object and its delegate. UIApplicationMain creates both, drives the launch and
// lifecycle calls and runs the main run loop, reading the host's commands (see HostCommands.h).
//
// The delegate's selectors that share the first part "application:" are named after their second
// part here (applicationDidFinishLaunchingWithOptions, applicationPerformFetchWithCompletionHandler)
// so that the overloads stay apart.

#include <Base/Value.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIApplication;
class UIWindow;

enum class UIStatusBarStyle { Default = 0, LightContent = 1 };
enum class UIBackgroundFetchResult { NewData = 0, NoData = 1, Failed = 2 };
enum class UIApplicationState { Active = 0, Inactive = 1, Background = 2 };
enum class UIInterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 4,
    LandscapeRight = 3,
};
enum class UIDeviceOrientation;

namespace platform {
void turnDevice(UIDeviceOrientation);
void resetDeviceOrientation();
}

constexpr double UIApplicationBackgroundFetchIntervalMinimum = 0.0;
constexpr double UIApplicationBackgroundFetchIntervalNever = 1.0e300;

class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    virtual bool applicationWillFinishLaunchingWithOptions(UIApplication&, const platform::Value&) { return true; }
    virtual bool applicationDidFinishLaunchingWithOptions(UIApplication&, const platform::Value&) { return true; }
    virtual void applicationWillResignActive(UIApplication&) { }
    virtual void applicationDidEnterBackground(UIApplication&) { }
    virtual void applicationWillEnterForeground(UIApplication&) { }
    virtual void applicationDidBecomeActive(UIApplication&) { }
    virtual void applicationWillTerminate(UIApplication&) { }
    virtual void applicationPerformFetchWithCompletionHandler(
        UIApplication&, std::function<void(UIBackgroundFetchResult)> completionHandler)
    {
        completionHandler(UIBackgroundFetchResult::NoData);
    }

    // The delegate's window, when it has one.
    virtual std::shared_ptr<UIWindow> window() const { return nullptr; }
};

class UIApplication {
public:
    static UIApplication& sharedApplication();

    std::shared_ptr<UIApplicationDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { m_delegate = std::move(delegate); }

    UIStatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(UIStatusBarStyle style) { m_statusBarStyle = style; }
    // A program that draws its own status bar (SpringBoard) hides the one the screen draws for it.
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden) { m_statusBarHidden = hidden; }
    double minimumBackgroundFetchInterval() const { return m_minimumFetchInterval; }
    void setMinimumBackgroundFetchInterval(double interval) { m_minimumFetchInterval = interval; }

    std::shared_ptr<UIWindow> keyWindow() const { return m_keyWindow.lock(); }
    // A window that becomes key also joins the program's windows.
    void setKeyWindow(const std::shared_ptr<UIWindow>& window);
    // The program's windows that are still there, in the order they first became key.
    std::vector<std::shared_ptr<UIWindow>> windows() const;

    // The orientation of the program's interface: it follows the device's turns to the upright and
    // landscape orientations (held landscape left, the interface is landscape right: the platform
    // names them from opposite sides) and keeps the last of them while the device lies flat or its
    // orientation is unknown; before any turn it is the device's orientation when that is one of
    // those, else portrait.
    UIInterfaceOrientation statusBarOrientation() const;

    // Opens an address: the device records it in ".device/opened-urls.log" of the root (one line each,
    // its control characters escaped as a terminal shows them), and a host may handle it (the settings
    // host answers "prefs:" addresses). The completion gets the outcome.
    bool canOpenURL(const std::string& url) const;
    void openURL(const std::string& url, const platform::Value& options = {},
        std::function<void(bool)> completionHandler = nullptr);
    // Lets a host take over opening of addresses with a scheme ("prefs").
    static void setURLHandler(std::string scheme, std::function<bool(const std::string&)> handler);

private:
    std::shared_ptr<UIApplicationDelegate> m_delegate;
    UIStatusBarStyle m_statusBarStyle { UIStatusBarStyle::Default };
    bool m_statusBarHidden { false };
    double m_minimumFetchInterval { UIApplicationBackgroundFetchIntervalNever };
    UIApplicationState m_state { UIApplicationState::Inactive };
    std::weak_ptr<UIWindow> m_keyWindow;
    std::vector<std::weak_ptr<UIWindow>> m_windows;
    std::optional<UIInterfaceOrientation> m_interfaceOrientation;

    friend void platform::turnDevice(UIDeviceOrientation);
    friend void platform::resetDeviceOrientation();
    // The life cycle's steps below (launch, background, foreground) move the state.
    friend class UIApplicationStateAccess;
};

namespace platform {

// Delegate classes by name, for UIApplicationMain.
void registerApplicationDelegateClass(const std::string& name, std::function<std::shared_ptr<UIApplicationDelegate>()>);

// The lifecycle steps UIApplicationMain drives; hosts and tests call them directly too.
void launchApplication(const std::string& delegateClassName);
void enterBackground();
void enterForeground();
void terminateApplication();
// Runs the delegate's background fetch and returns what it reported (nullopt if it never called back).
std::optional<UIBackgroundFetchResult> performBackgroundFetch();

}

// Sets up the process as an app of the device (main bundle, clock, tweak loader), launches the
// delegate and serves the main run loop until "quit" or the end of the script. Returns the exit code.
int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName);
