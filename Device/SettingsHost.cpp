#include "SettingsHost.h"

#include "HostSupport.h"
#include "SettingsScreen.h"
#include "Subcommands.h"

#include <Base/FileSystem.h>
#include <Base/RunLoop.h>
#include <Base/TrustedPath.h>
#include <Base/Value.h>
#include <CommandLoop/CommandArguments.h>
#include <CommandLoop/CommandLoop.h>
#include <CommandLoop/HostCommands.h>
#include <CommandLoop/TextWidth.h>
#include <Darwin/NotifyCenter.h>
#include <DarwinNotifications.h>
#include <Foundation/NSBundle.h>
#include <MessageUI/MFMailComposeViewController.h>
#include <PackageLayout.h>
#include <Preferences/PSListController.h>
#include <Runtime/TweakLoader.h>
#include <Screen/Snapshot.h>
#include <SettingsFile.h>
#include <SimulatedDevice/RunningPrograms.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIKitRuntimeClasses.h>
#include <UIKit/UIScreen.h>
#include <UIKit/UIWindow.h>

#include <CLI/CLI.hpp>
#include <optional>

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>

namespace device {

namespace {

    std::shared_ptr<PSListController> s_pane;
    // The Settings application's window, which the pane's controller finds its scene through.
    std::shared_ptr<UIWindow> s_paneWindow;
    // Alerts already shown, and the one on screen (its number among all the pane presented), if any.
    size_t s_alertsShown = 0;
    std::optional<size_t> s_openAlert;
    std::shared_ptr<UIViewController> s_sheetShown;

    platform::HostCommands& commands() { return platform::HostCommands::shared(); }

    // The pane keeps only its latest alerts: the number among all of its oldest kept.
    size_t firstAlertKept() { return s_pane->presentedAlertCount() - s_pane->presentedAlerts().size(); }

    // The alert of that number, while the pane keeps it.
    const PSAlert* presentedAlert(size_t number)
    {
        size_t first = firstAlertKept();
        return number >= first && number < s_pane->presentedAlertCount() ? &s_pane->presentedAlerts()[number - first]
                                                                         : nullptr;
    }

    // Prints what the last command put on screen: a new alert with its numbered actions, a new sheet.
    void showPresentations()
    {
        for (s_alertsShown = std::max(s_alertsShown, firstAlertKept()); s_alertsShown < s_pane->presentedAlertCount();
             ++s_alertsShown) {
            auto& alert = *presentedAlert(s_alertsShown);
            std::string text = "Alert: " + alert.title;
            if (!alert.message.empty())
                text += "\n  " + alert.message;
            for (size_t i = 0; i < alert.actions.size(); ++i)
                text += "\n  " + std::to_string(i + 1) + ") " + alert.actions[i].title;
            commands().say(text);
            s_openAlert = s_alertsShown;
        }
        auto sheet = s_pane->presentedViewController();
        if (sheet && sheet != s_sheetShown) {
            if (auto mail = std::dynamic_pointer_cast<MFMailComposeViewController>(sheet)) {
                std::string to;
                for (auto& recipient : mail->toRecipients())
                    to += (to.empty() ? "" : ", ") + recipient;
                commands().say("Mail: to " + to + ", subject " + mail->subject());
            }
        }
        s_sheetShown = sheet;
    }

    // The name a row is set or pressed by: its settings key, else its button action, else its identifier.
    std::string rowName(const PSSpecifier& row)
    {
        if (auto key = row.propertyForKey("key").stringValue(); !key.empty())
            return key;
        if (!row.actionName().empty())
            return row.actionName();
        return row.identifier();
    }

    PSSpecifierRef findRow(const std::string& name)
    {
        for (auto& row : s_pane->specifiers()) {
            if (row->cellType() != "PSGroupCell" && rowName(*row) == name)
                return row;
        }
        return nullptr;
    }

    std::string valueText(PSSpecifier& row)
    {
        platform::Value value = s_pane->valueOfSpecifier(row);
        std::string shown = value.isBool() ? (value.boolValue() ? "ON" : "OFF") : value.stringValue();
        if (const platform::Value* title = row.titleDictionary().find(value.stringValue()))
            shown += " (" + title->stringValue() + ")";
        return shown;
    }

    // The pane's rows as a person reads them, each with the name `set` or `press` takes:
    //
    //     [On battery]
    //       First item    statusType   = 0 (Percentage)
    //       Respring      respring     [button]
    std::string rowsText()
    {
        size_t labelWidth = 0;
        size_t nameWidth = 0;
        for (auto& row : s_pane->specifiers()) {
            if (row->cellType() == "PSGroupCell")
                continue;
            labelWidth = std::max(labelWidth, platform::displayWidth(row->name()));
            nameWidth = std::max(nameWidth, platform::displayWidth(rowName(*row)));
        }
        std::string text;
        for (auto& row : s_pane->specifiers()) {
            if (row->cellType() == "PSGroupCell") {
                if (s_pane->headerCellForSpecifier(*row)) {
                    text += "<" + s_pane->headerText(*row) + ">\n";
                    continue;
                }
                text += "[" + row->name() + "]\n";
                continue;
            }
            std::string line = "  " + platform::padToWidth(row->name(), labelWidth) + "  "
                + platform::padToWidth(rowName(*row), nameWidth) + "  ";
            if (!row->propertyForKey("key").isNull() || !row->getterName().empty())
                line += "= " + valueText(*row);
            else if (!row->actionName().empty())
                line += "[button]";
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            text += line + "\n";
        }
        return text;
    }

    // The value `text` gives the row, by the row's kind: a switch takes on/off (true/false, yes/no,
    // 1/0), a list one of its values or titles; a failure with the reason when it gives none.
    platform::Expected<platform::Value> rowValue(PSSpecifier& row, const std::string& text)
    {
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (row.cellType() == "PSSwitchCell") {
            if (lower == "on" || lower == "true" || lower == "yes" || lower == "1")
                return platform::Value(true);
            if (lower == "off" || lower == "false" || lower == "no" || lower == "0")
                return platform::Value(false);
            return platform::failure(rowName(row) + " is a switch: on or off, not \"" + text + "\"");
        }
        if (const platform::Array* values = row.propertyForKey("validValues").array()) {
            std::string choices;
            for (const auto& value : *values) {
                std::string title = row.titleDictionary()[value.stringValue()].stringValue();
                std::string lowerTitle = title;
                std::transform(lowerTitle.begin(), lowerTitle.end(), lowerTitle.begin(),
                    [](unsigned char c) { return std::tolower(c); });
                if (value.stringValue() == text || (!title.empty() && lowerTitle == lower))
                    return value;
                choices += "\n  " + value.stringValue() + (title.empty() ? "" : " (" + title + ")");
            }
            return platform::failure(
                "\"" + text + "\" is not a choice of " + rowName(row) + "; its choices are:" + choices);
        }
        return platform::failure(rowName(row) + " cannot be set");
    }

    // What Tab offers for set: the rows' keys, then a switch's on/off or a list's values and titles.
    std::vector<std::string> settableWords(const std::vector<std::string>& before)
    {
        std::vector<std::string> words;
        if (before.empty()) {
            for (auto& row : s_pane->specifiers()) {
                if (row->cellType() != "PSGroupCell" && !row->propertyForKey("key").isNull())
                    words.push_back(rowName(*row));
            }
        } else if (auto row = before.size() == 1 ? findRow(before[0]) : nullptr) {
            if (row->cellType() == "PSSwitchCell")
                words = { "on", "off" };
            else if (const platform::Array* values = row->propertyForKey("validValues").array()) {
                for (const auto& value : *values) {
                    words.push_back(value.stringValue());
                    if (auto title = row->titleDictionary()[value.stringValue()].stringValue(); !title.empty())
                        words.push_back(title);
                }
            }
        }
        return words;
    }

    void setRow(const std::vector<std::string>& arguments)
    {
        auto row = findRow(arguments[0]);
        if (!row)
            return commands().fail("set: no row \"" + arguments[0] + "\" (rows lists them)");
        if (row->propertyForKey("key").isNull())
            return commands().fail("set: " + arguments[0] + " is not a setting");
        auto value = rowValue(*row, arguments[1]);
        if (!value)
            return commands().fail("set: " + value.error());
        platform::Value before = s_pane->valueOfSpecifier(*row);
        s_pane->setValueOfSpecifier(*value, *row);
        // The pane does not look at its writes; the owner must hear that the setting did not stick
        // (a read-only device, a full disk).
        if (s_pane->valueOfSpecifier(*row) != *value)
            commands().fail("set: " + arguments[0] + " could not be stored in the settings file");
        // SpringBoard reads the master switch only when it starts; the pane's relaunch button is for that.
        else if (arguments[0] == SettingsKey::enabled && before != *value)
            commands().say(std::string("The tweak is switched ") + (value->boolValue() ? "on" : "off")
                + " when SpringBoard starts again: press respring to relaunch it now");
        showPresentations();
    }

    std::shared_ptr<PSListController> loadPane(const std::string& name)
    {
        auto path = paneBundlePath(name);
        auto bundle = path ? NSBundle::bundleWithPath(*path) : nullptr;
        if (!bundle) {
            // The owner mistyped or guessed: name the panes there are.
            std::string installed;
            for (auto& entry : platform::contentsOfDirectory(kPreferenceBundlesFolder)) {
                if (entry.size() > 7 && entry.ends_with(".bundle"))
                    installed += (installed.empty() ? "" : ", ") + entry.substr(0, entry.size() - 7);
            }
            std::fprintf(stderr, "Settings: no pane named %s; the device's panes: %s\n",
                platform::terminalSafeText(name).c_str(),
                installed.empty() ? "none" : platform::terminalSafeText(installed).c_str());
            return nullptr;
        }
        std::string executable = bundle->objectForInfoDictionaryKey("CFBundleExecutable").stringValue();
        std::string principal = bundle->objectForInfoDictionaryKey("NSPrincipalClass").stringValue();
        // Only a plain file name inside the bundle is loaded, and only from folders no other user controls.
        if (!executable.empty() && executable.find('/') == std::string::npos) {
            if (auto problem = platform::untrustedPathProblem(*path + "/" + executable)) {
                std::fprintf(stderr, "Settings: refusing to load %s: %s\n", platform::terminalSafeText(*path).c_str(),
                    platform::terminalSafeText(*problem).c_str());
                return nullptr;
            }
        }
        if (executable.empty() || executable.find('/') != std::string::npos) {
            std::fprintf(stderr, "Settings: cannot load %s: no executable named in its Info.plist\n",
                platform::terminalSafeText(*path).c_str());
            return nullptr;
        }
        if (auto opened = platform::openDeviceLibrary(*path + "/" + executable, RTLD_NOW | RTLD_GLOBAL); !opened) {
            std::fprintf(stderr, "Settings: cannot load %s: %s\n", platform::terminalSafeText(*path).c_str(),
                platform::terminalSafeText(opened.error()).c_str());
            return nullptr;
        }
        return platform::makeListController(principal);
    }

    const PSAlert* openAlert() { return s_openAlert ? presentedAlert(*s_openAlert) : nullptr; }

    // In a terminal the pane is drawn on every change, its table as high as the terminal has room for.
    void showScreen()
    {
        auto& commands = platform::HostCommands::shared();
        // The pane's rows are set and pressed by their names, so they show no numbers.
        platform::Snapshot::setRowsNumbered(false);
        commands.setScreen([](int columns, int rows) {
            updatePaneWindow(*s_paneWindow, size_t(std::max(rows - 2, 0)), openAlert());
            return platform::Snapshot::renderKeyWindowForTerminal(columns, rows);
        });
        commands.addKey("\033[6~", "scroll down", "Page Down: the rows below");
        commands.addKey("\033[5~", "scroll up", "Page Up: the rows above");
        commands.addKey("\033[H", "scroll top", "Home, End: the first or last rows");
        commands.addKey("\033[F", "scroll end", "");
    }

    // The host's own commands. `press` and `alert` mean the pane's rows and alerts here, so this host
    // never installs the screen's commands, whose `press` and `alert` mean buttons on screen.
    void registerPaneCommands()
    {
        auto& commands = platform::HostCommands::shared();
        platform::HostCommands::Owner owner("Settings");
        commands.add("rows", "rows: show the pane's rows, the name each is set or pressed by, and their values",
            [](auto&) { platform::HostCommands::shared().showText("rows", rowsText()); }, { 0, 0 });
        commands.add("set", "set KEY VALUE: change a setting (on/off for a switch, a value or title for a list)",
            setRow, { 2, 2 });
        commands.offerWords("set", [](const std::vector<std::string>& before) { return settableWords(before); });
        commands.add("press", "press ID: press a button row",
            [](const std::vector<std::string>& arguments) {
                auto row = findRow(arguments[0]);
                if (!row || !s_pane->pressSpecifier(*row))
                    platform::HostCommands::shared().fail(
                        "press: no button \"" + arguments[0] + "\" (rows lists them)");
                showPresentations();
            },
            { 1, 1 });
        commands.add("alert", "alert N: choose action N of the alert on screen",
            [](const std::vector<std::string>& arguments) {
                auto& commands = platform::HostCommands::shared();
                if (!openAlert())
                    return commands.fail("alert: no alert on screen");
                // Copied: the action may present the next alert, which changes the pane's list.
                PSAlert alert = *openAlert();
                auto number = platform::parseInteger(arguments[0], 1, long(alert.actions.size()));
                if (!number)
                    return commands.fail("alert: no such action: " + number.error());
                s_openAlert.reset();
                if (auto& handler = alert.actions[size_t(*number - 1)].handler)
                    handler();
                showPresentations();
            },
            { 1, 1 });
        // `mail` is the mail sheet's command; the host only says what is on screen after it.
        MFMailComposeViewController::installCommand();
        // What became of the mail first, as the app's host says it, then whether the pane closed the sheet.
        MFMailComposeViewController::setCommandReply(
            [](MFMailComposeViewController& sheet, MFMailComposeResult result) {
                auto& commands = platform::HostCommands::shared();
                if (result != MFMailComposeResult::Sent)
                    commands.say("Mail: cancelled");
                else if (auto folder = sheet.outboxFolder())
                    commands.say("Mail: sent, in " + platform::hostPath(*folder).string());
                else
                    commands.fail("mail: could not be written to the outbox");
                commands.say(s_pane->presentedViewController() ? "Mail: still shown" : "Mail: closed");
                s_sheetShown = s_pane->presentedViewController();
            });
        commands.add("rotate", "rotate N: turn the device to orientation N (1 portrait ... 6 face down)",
            [](const std::vector<std::string>& arguments) {
                auto value = platform::parseInteger(arguments[0], 0, 6);
                if (!value)
                    return platform::HostCommands::shared().fail("rotate: " + value.error());
                platform::turnDevice(*s_pane, UIDeviceOrientation(*value));
            },
            { 1, 1 });
        commands.add("scroll", "scroll down|up|top|end: show the pane's rows below or above, or its first or last",
            [](const std::vector<std::string>& arguments) {
                auto& commands = platform::HostCommands::shared();
                const std::string& way = arguments[0];
                if (way != "down" && way != "up" && way != "top" && way != "end")
                    return commands.failUsage("scroll");
                if (!commands.screen())
                    updatePaneWindow(*s_paneWindow, 0, openAlert());
                // top and end go as many pages as there are.
                constexpr int kAllPages = 1 << 20;
                bool down = way == "down" || way == "end";
                int pages = way == "down" || way == "up" ? 1 : kAllPages;
                if (!scrollPane(down ? pages : -pages))
                    commands.say("scroll: already at the " + std::string(down ? "end" : "top"));
            },
            { 1, 1 });
        commands.add("snapshot", "snapshot: print the screen",
            [](const std::vector<std::string>&) {
                auto& commands = platform::HostCommands::shared();
                // A terminal shows the screen all the time; the rows' names and values are the answer there.
                if (commands.screen()) {
                    std::string text = rowsText();
                    return commands.say(text.substr(0, text.size() - 1));
                }
                updatePaneWindow(*s_paneWindow, 0, openAlert());
                std::fputs(platform::Snapshot::renderKeyWindow().c_str(), stdout);
                std::fflush(stdout);
            },
            { 0, 0 });
        addServeCommand(commands);
    }

    // The relaunch is SpringBoard's to show; the pane only hears whether there was a SpringBoard to do it.
    void respringPosted(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef)
    {
        if (platform::processRunningProgram(platform::kSpringBoardProgram))
            commands().say("Respring: SpringBoard relaunches");
        else
            commands().say("Respring: SpringBoard would relaunch now, but none runs on this device (tamsio-device "
                           "springboard)");
    }

    int runSettings(const std::string& pane)
    {
        bool scripted = prepareHostProcess("/Applications/Preferences.app", "com.apple.Preferences");
        platform::registerUIKitRuntimeClasses();
        platform::loadTweaks("com.apple.Preferences");
        s_paneWindow = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        UIApplication::sharedApplication().setKeyWindow(s_paneWindow);
        s_pane = loadPane(pane);
        if (!s_pane) {
            s_paneWindow = nullptr;
            return 1;
        }
        std::printf("Settings: %s\n", platform::terminalSafeText(pane).c_str());
        auto bundle = NSBundle::bundleWithPath(paneBundlePath(pane).value_or(""));
        std::string title = bundle ? bundle->objectForInfoDictionaryKey("CFBundleDisplayName").stringValue() : "";
        showPaneInWindow(*s_paneWindow, s_pane, title.empty() ? pane : title);
        registerPaneCommands();
        if (platform::HostCommands::isInteractive())
            showScreen();
        static int s_respringObserver;
        CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), &s_respringObserver,
            respringPosted, RespringNotification, nullptr, CFNotificationSuspensionBehaviorDeliverImmediately);
        platform::RunLoop::main().runPending();
        int status = platform::runHostLoop(scripted, "settings");
        std::fflush(stdout);
        s_sheetShown = nullptr;
        forgetPaneWindow();
        s_pane = nullptr;
        s_paneWindow = nullptr;
        return status;
    }

}

std::optional<std::string> paneBundlePath(const std::string& name)
{
    // The name comes from addresses other programs open, so it is only ever compared with the panes
    // that are installed, never made into a path.
    const std::string folder = kPreferenceBundlesFolder;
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
            declareScriptOptions(command);
            command.add_option("--pane", *pane, "the pane, by its bundle's name or its listed name")
                ->capture_default_str()
                ->type_name("NAME");
            return [pane] { return runSettings(*pane); };
        });
}

}
