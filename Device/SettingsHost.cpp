#include "SettingsHost.h"

#include "HostSupport.h"
#include "Subcommands.h"

#include <Foundation/FileSystem.h>
#include <Foundation/NSBundle.h>
#include <Foundation/RunLoop.h>
#include <Foundation/Value.h>
#include <MessageUI/MFMailComposeViewController.h>
#include <Preferences/PSListController.h>
#include <Runtime/TweakLoader.h>
#include <UIKit/HostCommands.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIKitRuntimeClasses.h>
#include <UIKit/UIScreen.h>
#include <UIKit/UIWindow.h>

#include <CLI/CLI.hpp>
#include <optional>

#include <cstdio>
#include <dlfcn.h>

namespace device {

namespace {

    std::shared_ptr<PSListController> s_pane;
    // The Settings application's window, which the pane's controller finds its scene through.
    std::shared_ptr<UIWindow> s_window;
    // Alerts already shown, and the one on screen (its index among the pane's alerts), if any.
    size_t s_alertsShown = 0;
    std::optional<size_t> s_openAlert;
    std::shared_ptr<UIViewController> s_sheetShown;

    // Prints what the last command put on screen: a new alert with its numbered actions, a new sheet.
    void showPresentations()
    {
        auto& alerts = s_pane->presentedAlerts();
        for (; s_alertsShown < alerts.size(); ++s_alertsShown) {
            auto& alert = alerts[s_alertsShown];
            std::printf("Alert: %s\n", alert.title.c_str());
            if (!alert.message.empty())
                std::printf("  %s\n", alert.message.c_str());
            for (size_t i = 0; i < alert.actions.size(); ++i)
                std::printf("  %zu) %s\n", i + 1, alert.actions[i].title.c_str());
            s_openAlert = s_alertsShown;
        }
        auto sheet = s_pane->presentedViewController();
        if (sheet && sheet != s_sheetShown) {
            if (auto mail = std::dynamic_pointer_cast<MFMailComposeViewController>(sheet)) {
                std::string to;
                for (auto& recipient : mail->toRecipients())
                    to += (to.empty() ? "" : ", ") + recipient;
                std::printf("Mail: to %s, subject %s\n", to.c_str(), mail->subject().c_str());
            }
        }
        s_sheetShown = sheet;
    }

    PSSpecifierRef findRow(const std::string& name)
    {
        for (auto& row : s_pane->specifiers()) {
            if (row->propertyForKey("key").stringValue() == name || row->identifier() == name
                || row->actionName() == name)
                return row;
        }
        return nullptr;
    }

    platform::Value parseValue(const std::string& text)
    {
        if (text == "true" || text == "YES" || text == "on")
            return true;
        if (text == "false" || text == "NO" || text == "off")
            return false;
        char* end = nullptr;
        long number = std::strtol(text.c_str(), &end, 10);
        if (end && *end == '\0' && !text.empty())
            return platform::Value(number);
        return platform::Value(text);
    }

    std::shared_ptr<PSListController> loadPane(const std::string& name)
    {
        auto path = paneBundlePath(name);
        auto bundle = path ? NSBundle::bundleWithPath(*path) : nullptr;
        if (!bundle) {
            std::fprintf(stderr, "Settings: no pane named %s\n", name.c_str());
            return nullptr;
        }
        std::string executable = bundle->objectForInfoDictionaryKey("CFBundleExecutable").stringValue();
        std::string principal = bundle->objectForInfoDictionaryKey("NSPrincipalClass").stringValue();
        // Only a plain file name inside the bundle is loaded.
        if (executable.empty() || executable.find('/') != std::string::npos
            || !::dlopen(platform::hostPath(*path + "/" + executable).c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            std::fprintf(stderr, "Settings: cannot load %s\n", path->c_str());
            return nullptr;
        }
        return platform::makeListController(principal);
    }

    void registerCommands()
    {
        auto& commands = platform::HostCommands::shared();
        commands.add("rows", "rows: show the pane's rows and values",
            [](auto&) { std::fputs(s_pane->snapshot().c_str(), stdout); });
        commands.add("set", "set KEY VALUE: change a row's value", [](const std::vector<std::string>& arguments) {
            auto row = arguments.size() == 2 ? findRow(arguments[0]) : nullptr;
            if (!row) {
                std::printf("set: no such row\n");
                return;
            }
            s_pane->setValueOfSpecifier(parseValue(arguments[1]), *row);
            showPresentations();
        });
        commands.add("press", "press ID: press a button row", [](const std::vector<std::string>& arguments) {
            auto row = arguments.size() == 1 ? findRow(arguments[0]) : nullptr;
            if (!row || !s_pane->pressSpecifier(*row))
                std::printf("press: no such button\n");
            showPresentations();
        });
        commands.add(
            "alert", "alert N: choose action N of the alert on screen", [](const std::vector<std::string>& arguments) {
                if (!s_openAlert || arguments.size() != 1) {
                    std::printf("alert: no alert on screen\n");
                    return;
                }
                // Copied: the action may present the next alert, which grows the pane's list.
                PSAlert alert = s_pane->presentedAlerts()[*s_openAlert];
                char* end = nullptr;
                unsigned long number = std::strtoul(arguments[0].c_str(), &end, 10);
                if (!end || *end != '\0' || number < 1 || number > alert.actions.size()) {
                    std::printf("alert: no such action\n");
                    return;
                }
                s_openAlert.reset();
                if (auto& handler = alert.actions[number - 1].handler)
                    handler();
                showPresentations();
            });
        commands.add(
            "mail", "mail send|cancel: finish the mail sheet on screen", [](const std::vector<std::string>& arguments) {
                auto mail = std::dynamic_pointer_cast<MFMailComposeViewController>(s_pane->presentedViewController());
                if (!mail || arguments.size() != 1 || (arguments[0] != "send" && arguments[0] != "cancel")) {
                    std::printf("mail: no mail sheet on screen\n");
                    return;
                }
                mail->finishWithResult(
                    arguments[0] == "send" ? MFMailComposeResult::Sent : MFMailComposeResult::Cancelled);
                std::printf(s_pane->presentedViewController() ? "Mail: still shown\n" : "Mail: closed\n");
                s_sheetShown = s_pane->presentedViewController();
            });
        commands.add("rotate", "rotate N: turn the device to orientation N (1 portrait ... 6 face down)",
            [](const std::vector<std::string>& arguments) {
                long value = arguments.size() == 1 ? std::strtol(arguments[0].c_str(), nullptr, 10) : -1;
                if (value < 0 || value > 6) {
                    std::printf("rotate: orientation 0 to 6\n");
                    return;
                }
                platform::turnDevice(*s_pane, UIDeviceOrientation(value));
            });
        commands.add(
            "serve", "serve N: serve notifications for N real seconds", [](const std::vector<std::string>& arguments) {
                double seconds = arguments.empty() ? 1.0 : std::strtod(arguments[0].c_str(), nullptr);
                platform::RunLoop::main().runUntil([] { return false; }, seconds);
            });
    }

    int runSettings(const std::string& pane)
    {
        bool scripted = prepareHostProcess("/Applications/Preferences.app", "com.apple.Preferences");
        platform::registerUIKitRuntimeClasses();
        platform::loadTweaks("com.apple.Preferences");
        s_window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        UIApplication::sharedApplication().setKeyWindow(s_window);
        s_pane = loadPane(pane);
        if (!s_pane) {
            s_window = nullptr;
            return 1;
        }
        std::printf("Settings: %s\n", pane.c_str());
        registerCommands();
        platform::RunLoop::main().runUntilIdle();
        platform::runHostLoop(scripted);
        std::fflush(stdout);
        s_sheetShown = nullptr;
        s_pane = nullptr;
        s_window = nullptr;
        return 0;
    }

}

std::optional<std::string> paneBundlePath(const std::string& name)
{
    // The name comes from addresses other programs open, so it is only ever compared with the panes
    // that are installed, never made into a path.
    const std::string folder = "/Library/PreferenceBundles";
    for (auto& entry : platform::contentsOfDirectory(folder)) {
        const std::string suffix = ".bundle";
        if (entry.size() <= suffix.size() || entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string path = folder + "/" + entry;
        if (entry.substr(0, entry.size() - suffix.size()) == name)
            return path;
        auto bundle = NSBundle::bundleWithPath(path);
        if (bundle && bundle->objectForInfoDictionaryKey("CFBundleDisplayName").stringValue() == name)
            return path;
    }
    return std::nullopt;
}

void registerSettingsHost()
{
    registerSubcommand("settings", "run the Settings application on a pane (its commands on standard input)",
        [](CLI::App& command) -> SubcommandRunner {
            auto pane = std::make_shared<std::string>("tamsioSettings");
            command.add_option("--pane", *pane, "the pane, by its bundle's name or its listed name")
                ->capture_default_str()
                ->type_name("NAME");
            return [pane] { return runSettings(*pane); };
        });
}

}
