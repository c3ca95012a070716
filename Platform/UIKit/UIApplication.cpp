/*
 * Implements the one application object, the registries of delegate classes and address-scheme
 * handlers, and the life-cycle steps. UIApplicationMain sets the main bundle, refuses to start
 * when a copy with the same identifier already runs, prepares the host and its commands, and loads
 * tweaks. It then launches the delegate and serves host commands until the loop ends, and finally
 * calls the terminate step. The application's state can be changed only through
 * UIApplicationStateAccess, which the launch, background and foreground steps use.
 */
#include "UIApplication.h"

#include "UIDevice.h"

#include <CommandLoop/CommandLoop.h>
#include <CommandLoop/HostCommands.h>
#include <Darwin/NotifyCenter.h>

#include <Base/ClassRegistry.h>
#include <Base/Clock.h>
#include <Base/FileSystem.h>
#include <Base/ProcessState.h>
#include <Base/RunLoop.h>
#include <Foundation/NSBundle.h>
#include <Runtime/TweakLoader.h>
#include <SimulatedDevice/DeviceSettings.h>
#include <SimulatedDevice/RunningPrograms.h>
#include <UIKit/UIKitRuntimeClasses.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <unistd.h>

namespace {

// Guards the scheme handler map in canOpenURL, openURL and setURLHandler.
std::mutex s_registryLock;
platform::ClassRegistry<UIApplicationDelegate>& delegateClasses()
{
    // Made once and never deleted, so the registry is never destroyed at exit.
    static auto* s_classes = new platform::ClassRegistry<UIApplicationDelegate>;
    return *s_classes;
}

std::map<std::string, std::function<bool(const std::string&)>>& urlHandlers()
{
    // Keyed by the scheme without its colon, as schemeOf returns it.
    static std::map<std::string, std::function<bool(const std::string&)>> s_handlers;
    return s_handlers;
}

std::string schemeOf(const std::string& url)
{
    auto colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}

}

UIApplication& UIApplication::sharedApplication()
{
    // Made once and never deleted, so the shared application outlives every static destructor.
    static auto* s_application = new UIApplication;
    return *s_application;
}

class UIApplicationStateAccess {
public:
    // Exposes the state only to the code of this file that names this class.
    static UIApplicationState get(const UIApplication& application) { return application.m_state; }
    static void set(UIApplication& application, UIApplicationState state) { application.m_state = state; }
};

namespace {

platform::ProcessStateReset s_forgetApplication([] {
    // Returns the shared application to the values its members start with: no delegate or key
    // window, inactive, default status bar shown, background fetch never.
    auto& application = UIApplication::sharedApplication();
    application.setDelegate(nullptr);
    application.setKeyWindow(nullptr);
    UIApplicationStateAccess::set(application, UIApplicationState::Inactive);
    application.setStatusBarStyle(UIStatusBarStyle::Default);
    application.setStatusBarHidden(false);
    application.setMinimumBackgroundFetchInterval(UIApplicationBackgroundFetchIntervalNever);
});

}

void UIApplication::setKeyWindow(const std::shared_ptr<UIWindow>& window)
{
    // A null window clears the key window but leaves the list of windows as it was.
    m_keyWindow = window;
    if (!window)
        return;
    // Windows that have gone are pruned first. A window already listed keeps its place, so
    // windows() stays in the order of first becoming key.
    std::erase_if(m_windows, [](const std::weak_ptr<UIWindow>& kept) { return kept.expired(); });
    for (auto& kept : m_windows) {
        if (kept.lock() == window)
            return;
    }
    m_windows.push_back(window);
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const
{
    std::vector<std::shared_ptr<UIWindow>> result;
    for (auto& kept : m_windows) {
        // Windows released since they became key are left out.
        if (auto window = kept.lock())
            result.push_back(std::move(window));
    }
    return result;
}

UIInterfaceOrientation UIApplication::statusBarOrientation() const
{
    // An orientation stored by turnDevice takes precedence over the device's.
    if (m_interfaceOrientation)
        return *m_interfaceOrientation;
    long device = static_cast<long>(UIDevice::currentDevice()->orientation());
    // The device's value is reused by number: 3 becomes LandscapeRight (3). 0, or anything above
    // 4, gives Portrait.
    return device >= 1 && device <= 4 ? UIInterfaceOrientation(device) : UIInterfaceOrientation::Portrait;
}

bool UIApplication::canOpenURL(const std::string& url) const
{
    std::string scheme = schemeOf(url);
    // These three schemes are always answered yes. The comparison is case-sensitive, so "HTTP:"
    // does not match here.
    if (scheme == "http" || scheme == "https" || scheme == "mailto")
        return true;
    {
        std::lock_guard guard(s_registryLock);
        // A scheme a host registered counts as openable, whatever its handler would later answer.
        if (urlHandlers().count(scheme) > 0)
            return true;
    }
    // The apps installed on the device answer the schemes the device's settings list.
    platform::Value schemes = platform::DeviceSettings::value("urlSchemes");
    // The loop ends at once when the setting is not an array.
    for (size_t index = 0; schemes.isArray() && index < schemes.count(); ++index) {
        if (schemes[index].stringValue() == scheme)
            return true;
    }
    return false;
}

void UIApplication::openURL(const std::string& url, const platform::Value&, std::function<void(bool)> completionHandler)
{
    // One line per address, whatever it holds (a served address may carry line breaks or escape
    // sequences): the log keeps each within its line.
    platform::appendToLog("/.device/opened-urls.log", url + "\n");
    std::function<bool(const std::string&)> handler;
    {
        // The handler is copied out under the lock and called after it is released. A handler that
        // calls canOpenURL or setURLHandler would otherwise block on this same mutex.
        std::lock_guard guard(s_registryLock);
        auto it = urlHandlers().find(schemeOf(url));
        if (it != urlHandlers().end())
            handler = it->second;
    }
    // Without a host handler, the outcome is just whether some app of the device takes the scheme.
    bool opened = handler ? handler(url) : canOpenURL(url);
    // The page or app that opens is not simulated: the owner reads what it would have been. A host
    // that takes the address over shows what it does itself.
    if (!handler)
        platform::HostCommands::shared().say(opened
                ? "Opened " + url
                : "Could not open " + url + ": no app of the device takes \"" + schemeOf(url) + ":\" addresses");
    // The completion runs before openURL returns.
    if (completionHandler)
        completionHandler(opened);
}

void UIApplication::setURLHandler(std::string scheme, std::function<bool(const std::string&)> handler)
{
    std::lock_guard guard(s_registryLock);
    // A later call for the same scheme replaces the earlier handler.
    urlHandlers()[std::move(scheme)] = std::move(handler);
}

namespace platform {

void registerApplicationDelegateClass(
    const std::string& name, std::function<std::shared_ptr<UIApplicationDelegate>()> factory)
{
    delegateClasses().add(name, std::move(factory));
}

void launchApplication(const std::string& delegateClassName)
{
    auto& application = UIApplication::sharedApplication();
    application.setDelegate(delegateClasses().make(delegateClassName));
    auto delegate = application.delegate();
    // When no delegate comes from the registry, launching stops here and the state stays inactive.
    if (!delegate)
        return;
    // Both launch calls get the same empty options. The state becomes Active only after both have
    // run, just before didBecomeActive.
    platform::Value options;
    delegate->applicationWillFinishLaunchingWithOptions(application, options);
    delegate->applicationDidFinishLaunchingWithOptions(application, options);
    UIApplicationStateAccess::set(application, UIApplicationState::Active);
    delegate->applicationDidBecomeActive(application);
}

void enterBackground()
{
    auto& application = UIApplication::sharedApplication();
    auto delegate = application.delegate();
    // A second "background" while in the background does nothing, so the delegate is not told
    // twice.
    if (!delegate || UIApplicationStateAccess::get(application) == UIApplicationState::Background)
        return;
    delegate->applicationWillResignActive(application);
    // The state is already Background when applicationDidEnterBackground runs.
    UIApplicationStateAccess::set(application, UIApplicationState::Background);
    delegate->applicationDidEnterBackground(application);
    // The system then suspends the app: its timers stand still until it comes back.
    RunLoop::main().setSuspended(true);
}

void enterForeground()
{
    auto& application = UIApplication::sharedApplication();
    auto delegate = application.delegate();
    // Only an app in the background comes back; "foreground" on an active app does nothing.
    if (!delegate || UIApplicationStateAccess::get(application) != UIApplicationState::Background)
        return;
    // The run loop resumes before the delegate hears of the return.
    RunLoop::main().setSuspended(false);
    delegate->applicationWillEnterForeground(application);
    UIApplicationStateAccess::set(application, UIApplicationState::Active);
    delegate->applicationDidBecomeActive(application);
}

void terminateApplication()
{
    auto& application = UIApplication::sharedApplication();
    // Termination only tells the delegate; the state is left as it was.
    if (auto delegate = application.delegate())
        delegate->applicationWillTerminate(application);
}

std::optional<UIBackgroundFetchResult> performBackgroundFetch()
{
    auto& application = UIApplication::sharedApplication();
    auto delegate = application.delegate();
    if (!delegate)
        return std::nullopt;
    std::optional<UIBackgroundFetchResult> result;
    // The result is reported only when the delegate calls the handler before returning; otherwise
    // it is nullopt. The default delegate reports NoData.
    delegate->applicationPerformFetchWithCompletionHandler(application, [&](UIBackgroundFetchResult r) { result = r; });
    return result;
}

}

namespace {

// The commands of an application's life: a background fetch, the background and the foreground.
void installApplicationCommands()
{
    auto& commands = platform::HostCommands::shared();
    commands.add("fetch", "fetch: perform a background fetch",
        [](const std::vector<std::string>&) {
            auto result = platform::performBackgroundFetch();
            // The enum is turned into the words the host prints, with "none" when the delegate
            // never answered.
            const char* text = !result                        ? "none"
                : *result == UIBackgroundFetchResult::NewData ? "newData"
                : *result == UIBackgroundFetchResult::NoData  ? "noData"
                                                              : "failed";
            platform::HostCommands::shared().say(std::string("fetch result: ") + text);
        },
        { 0, 0 });
    commands.add("foreground", "foreground: bring the app back to the foreground",
        [](const std::vector<std::string>&) { platform::enterForeground(); }, { 0, 0 });
    commands.add("background", "background: send the app to the background",
        [](const std::vector<std::string>&) { platform::enterBackground(); }, { 0, 0 });
}

}

int UIApplicationMain(int argc, char** argv, const char*, const char* delegateClassName)
{
    // The executable's file name, without its directory; "app" when argv is empty.
    std::string executable = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "app";
    const char* bundlePath = std::getenv("TAMSIO_BUNDLE_PATH");
    // An empty variable counts as unset. Example: executable "Notes" gives
    // "/Applications/Notes.app".
    std::string path = bundlePath && *bundlePath ? bundlePath : "/Applications/" + executable + ".app";
    NSBundle::setMainBundle(std::make_shared<NSBundle>(path));

    // A phone runs one copy of an app; a second one here would write the same files beside the first.
    std::string identifier = NSBundle::mainBundle()->bundleIdentifier();
    // The bundle identifier names the running copy, or the executable name when the bundle has
    // none. A copy already running makes this process exit with 1 before anything launches.
    if (auto running
        = platform::claimRunningProgram(identifier.empty() ? executable : identifier, platform::ProgramCopies::One)) {
        std::fprintf(stderr,
            "error: %s already runs on this device (process %ld); the device runs one copy of an app\n",
            executable.c_str(), long(*running));
        return 1;
    }

    // Whether the run is scripted is passed on to runHostLoop.
    bool scripted = platform::prepareHostRun();
    platform::observeDeviceSettingsChanges();
    installApplicationCommands();

    // Tweaks load into every UIKit program before it launches, as on the phone.
    platform::registerUIKitRuntimeClasses();
    // Tweaks load before the launch below, so they are in place when the delegate's launch calls
    // run.
    platform::loadTweaks(NSBundle::mainBundle()->bundleIdentifier());

    // A null delegate class name becomes the empty name.
    platform::launchApplication(delegateClassName ? delegateClassName : "");
    // Work queued during launch runs before the first host command is read.
    platform::RunLoop::main().runPending();
    platform::HostCommands::shared().afterCommand();
    int status = platform::runHostLoop(scripted, executable);
    // The delegate hears of termination once the host loop has ended, and output is flushed before
    // the status is returned.
    platform::terminateApplication();
    std::fflush(stdout);
    return status;
}
