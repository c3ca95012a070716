#include "SettingsHost.h"

#include "HostSupport.h"
#include "Subcommands.h"

#include <Foundation/FileSystem.h>
#include <Foundation/NSBundle.h>
#include <Foundation/RunLoop.h>
#include <Foundation/Value.h>
#include <Preferences/PSListController.h>
#include <Runtime/TweakLoader.h>
#include <SpringBoard/UIKitRuntimeClasses.h>
#include <UIKit/HostCommands.h>
#include <optional>

#include <cstdio>
#include <dlfcn.h>

namespace device {

namespace {

    std::shared_ptr<PSListController> s_pane;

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
        });
        commands.add("press", "press ID: press a button row", [](const std::vector<std::string>& arguments) {
            auto row = arguments.size() == 1 ? findRow(arguments[0]) : nullptr;
            if (!row || !s_pane->pressSpecifier(*row))
                std::printf("press: no such button\n");
        });
        commands.add(
            "serve", "serve N: serve notifications for N real seconds", [](const std::vector<std::string>& arguments) {
                double seconds = arguments.empty() ? 1.0 : std::strtod(arguments[0].c_str(), nullptr);
                platform::RunLoop::main().runUntil([] { return false; }, seconds);
            });
    }

    int runSettings(std::vector<std::string> arguments)
    {
        std::string pane = "tamsioSettings";
        if (arguments.size() == 2 && arguments[0] == "--pane")
            pane = arguments[1];
        bool scripted = prepareHostProcess("/Applications/Preferences.app", "com.apple.Preferences");
        platform::registerUIKitRuntimeClasses();
        platform::loadTweaks("com.apple.Preferences");
        s_pane = loadPane(pane);
        if (!s_pane)
            return 1;
        std::printf("Settings: %s\n", pane.c_str());
        registerCommands();
        platform::RunLoop::main().runUntilIdle();
        platform::runHostLoop(scripted);
        std::fflush(stdout);
        s_pane = nullptr;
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
    registerSubcommand("settings", "settings [--pane NAME]: run the Settings application on a pane", runSettings);
}

}
