/*
 * Registers the device's own subcommands with the command-line parser. Each declaring function
 * adds its options to the parser, keeping their targets in shared pointers, and returns a runner
 * that is called after parsing and reads those targets. init checks the device root and then lays
 * the device out, with output optionally filtered. battery and device show or edit one hardware
 * property list and tell running programs of the change; ioreg prints the battery's registry
 * entry; notify posts a notification by name. app replaces this process with the app's executable,
 * preferring the copy installed in the device root to the build's.
 */
#include "DeviceCommands.h"

#include "BuildPaths.h"
#include "DeviceLayout.h"
#include "HardwareKeys.h"
#include "PropertyEdit.h"
#include "RegistryPrinter.h"
#include "Subcommands.h"

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/TrustedPath.h>
#include <Darwin/NotifyCenter.h>
#include <PackageLayout.h>
#include <SimulatedDevice/DeviceSettings.h>

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace device {

namespace {

    constexpr const char* kAppBundle = kAppBundlePath;
    // The app's executable name, used to find it in the build's bin folder and in error messages.
    constexpr const char* kAppExecutable = "Tamsio_Ruzuz";

    // Only the package's warnings and errors, for scripts that lay a device out before each run.
    class QuietLog : public std::streambuf {
    public:
        // A streambuf with no put area passes every character through overflow, so lines are
        // assembled here one character at a time. Only lines beginning "warning:" reach standard
        // error; every other line is dropped. A final line without a newline is never printed.
        int overflow(int c) override
        {
            if (c == traits_type::eof())
                return c;
            m_line += char(c);
            if (c == '\n') {
                if (m_line.starts_with("warning:"))
                    std::cerr << m_line;
                m_line.clear();
            }
            return c;
        }

    private:
        std::string m_line;
    };

    // Why init must not lay a device out at `root`, or empty. A device's folders spread among someone's
    // own files are hard to tell from them again, so init takes an empty folder or a device (a root
    // with .device/, also one half laid out), unless forced.
    std::string initRootProblem(const std::filesystem::path& root, bool force)
    {
        // The error code keeps the filesystem calls from throwing; a failed check counts as false.
        std::error_code ec;
        // A root that does not exist yet is no problem, because layOutDevice creates it.
        if (!std::filesystem::exists(root, ec))
            return {};
        if (!std::filesystem::is_directory(root, ec))
            return root.string() + " is not a folder";
        // For example, a root holding only notes.txt is refused unless forced, while a root with
        // .device/ is accepted however full it is.
        if (!force && !std::filesystem::is_directory(root / ".device", ec) && !std::filesystem::is_empty(root, ec))
            return root.string()
                + " is not empty and holds no device; init lays a device out in an empty folder or "
                  "over a device (--force lays it out there all the same)";
        return {};
    }

    int init(bool quiet, bool force)
    {
        auto root = platform::deviceRoot();
        if (auto problem = initRootProblem(root, force); !problem.empty()) {
            std::cerr << "error: " << problem << "\n";
            // Exit status 2 is for a refused root, and 1 is for a layout that failed.
            return 2;
        }
        QuietLog quietLog;
        std::ostream quietStream(&quietLog);
        // Only progress is filtered; errors still go straight to standard error.
        std::ostream& log = quiet ? quietStream : std::cout;
        return layOutDevice(BuildPaths::current(), log, std::cerr) ? 0 : 1;
    }

    int showPropertyList(std::string_view devicePath)
    {
        auto contents = platform::readPropertyList(devicePath);
        if (!contents) {
            std::cerr << "error: " << platform::hostPath(devicePath).string() << " is missing or not a property list\n";
            return 1;
        }
        std::cout << platform::propertyListXml(*contents);
        return 0;
    }

    // "battery" and "device": show or edit one property list of the simulated hardware.
    SubcommandRunner declareHardwareCommand(CLI::App& command, const HardwareFile& file)
    {
        // Exactly one of show and set, so a runner that finds show not parsed knows that set was.
        command.require_subcommand(1);
        auto* show = command.add_subcommand("show", "print the whole file");
        auto* set = command.add_subcommand("set", "change keys: KEY=VALUE sets, KEY= removes");
        // The parser writes into *words during parsing; the shared pointer keeps that vector alive
        // for the runner after this function returns.
        auto words = std::make_shared<std::vector<std::string>>();
        set->add_option("KEY=VALUE", *words, "the changes")->required();
        set->footer("Keys:\n" + file.keyList());
        // `file` is captured by reference, so the HardwareFile passed in must outlive the runner.
        return [&file, show, words] {
            if (show->parsed())
                return showPropertyList(file.devicePath);
            if (auto edited = editHardwareFile(file, *words); !edited) {
                std::cerr << "error: " << edited.error() << "\n";
                return 1;
            }
            // Running programs keep the settings they read until told, as the platform's keep the locale;
            // SpringBoard hears of a new battery state as it does from the power system.
            const char* changed = file.devicePath == platform::DeviceSettings::path
                ? platform::DeviceSettings::changedNotification
                : file.devicePath == platform::DeviceSettings::registryPath
                ? platform::DeviceSettings::batteryChangedNotification
                : nullptr;
            // Only the settings and registry files have a notification. If posting fails, the file
            // has already been written, so this is only a warning and the command still succeeds.
            if (changed && notify_post(changed) != NOTIFY_STATUS_OK)
                std::cerr << "warning: the "
                          << (changed == platform::DeviceSettings::changedNotification ? "settings" : "battery")
                          << " changed, but a running program of the device may not have been told (see `notify`)\n";
            return 0;
        };
    }

    // The registry tool's options are taken as it takes them; the device has the one entry, which a
    // class other than the power source's does not match.
    SubcommandRunner declareIoreg(CLI::App& command)
    {
        // Shared pointers let the runner read what the parser filled in, as in the other declaring
        // functions.
        auto className = std::make_shared<std::string>();
        auto entryName = std::make_shared<std::string>();
        command.add_flag("-r")->description("show only the matching entries (the device has one)");
        command.add_flag("-l")->description("show properties (always shown)");
        command.add_option("-c", *className, "match the entries of this class")->type_name("CLASS");
        command.add_option("-n", *entryName, "match the entries of this name")->type_name("NAME");
        auto width = std::make_shared<int>(0);
        // The width is accepted so that callers passing -w still parse, but nothing uses it.
        command.add_option("-w", *width, "line width (lines are never cut)")->type_name("WIDTH");
        return [className, entryName, width] {
            auto matches = [](const std::string& wanted) {
                // An empty name means no filter. For example, `-c IOPMPowerSource` prints the
                // entry, while `-c IOMedia` prints nothing and exits 0, as it would for a class
                // that has no entries.
                return wanted.empty() || wanted == "IOPMPowerSource" || wanted == "AppleSmartBattery";
            };
            if (!matches(*className) || !matches(*entryName))
                return 0;
            // Errors go to standard error without an "=": a reader that parses the output finds no property.
            auto entry = platform::readDictionary(platform::DeviceSettings::registryPath);
            if (!entry) {
                std::cerr << "ioreg: the battery's registry entry is missing or unreadable\n";
                return 1;
            }
            // The entry is always printed under the name AppleSmartBattery, whichever of the two
            // names matched.
            std::cout << registryEntryText("AppleSmartBattery", *entry);
            return 0;
        };
    }

    int notify(const std::string& name)
    {
        // Invalid names are reported on their own; every other status besides OK gets the message
        // about the run folder or a slow program.
        uint32_t status = notify_post(name.c_str());
        if (status == NOTIFY_STATUS_INVALID_NAME) {
            std::cerr << "error: not a notification name: \"" << name << "\"\n";
            return 1;
        }
        if (status != NOTIFY_STATUS_OK) {
            std::cerr << "error: could not post \"" << name
                      << "\" to every program of the device: its folder .device/run is not a folder of this "
                         "user, or a program did not take the notification in time\n";
            return 1;
        }
        return 0;
    }

    int app()
    {
        // This is empty when neither the installed copy nor the build's copy is executable.
        std::string executable = appExecutablePath();
        if (executable.empty()) {
            std::cerr << "error: the app " << kAppExecutable << " is not built yet (looked in "
                      << platform::hostPath(kAppBundle).string() << " and " << BuildPaths::current().binDir.string()
                      << "); build the target " << kAppExecutable << " and run init\n";
            return 1;
        }
        // The trust check applies only when the installed copy inside the device root is run, not
        // when the build's copy is.
        if (std::string devicePath = kAppExecutablePath; executable == platform::hostPath(devicePath).string()) {
            if (auto problem = platform::untrustedPathProblem(devicePath)) {
                std::cerr << "error: refusing to run the app of this device: " << *problem << "\n";
                return 1;
            }
        }
        // A missing bundle is only a warning, and the app is still started.
        if (!platform::isDirectory(kAppBundle))
            std::cerr << "warning: " << platform::hostPath(kAppBundle).string() << " is missing; run init first\n";
        ::setenv("TAMSIO_BUNDLE_PATH", kAppBundle, 1);
        // The app takes no words of its own: its options are the device's, as the hosts take them.
        std::vector<char*> argv { const_cast<char*>(executable.c_str()), nullptr };
        // Output still held in the buffer would be lost when execv replaces the process.
        std::cout.flush();
        ::execv(executable.c_str(), argv.data());
        // execv returns only when it fails, with errno set.
        std::cerr << "error: cannot start " << executable << ": " << std::strerror(errno) << "\n";
        return 1;
    }

    bool isExecutable(const std::filesystem::path& path)
    {
        std::error_code ec;
        // access checks execute permission for the real user ID. A path that cannot be examined
        // counts as not executable.
        return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
    }

}

// The installed copy at the device path comes first; the build's bin folder is the fallback.
std::string appExecutablePath()
{
    auto installed = platform::hostPath(kAppExecutablePath);
    if (isExecutable(installed))
        return installed.string();
    auto built = BuildPaths::current().binDir / kAppExecutable;
    if (isExecutable(built))
        return built.string();
    return {};
}

void registerDeviceCommands()
{
    registerSubcommand("init", "lay out the device root (keeps your data, installs the package afresh)",
        [](CLI::App& command) -> SubcommandRunner {
            auto quiet = std::make_shared<bool>(false);
            auto force = std::make_shared<bool>(false);
            command.add_flag("--quiet", *quiet, "print only warnings and errors");
            command.add_flag("--force", *force, "lay the device out in a folder that is neither empty nor a device");
            // The runner reads the flags only after parsing, through the shared pointers.
            return [quiet, force] { return init(*quiet, *force); };
        });
    registerSubcommand("battery", "show or change the battery's registry entry",
        [](CLI::App& command) { return declareHardwareCommand(command, batteryRegistryFile()); });
    registerSubcommand("device", "show or change the model, system version, screen, locale, ...",
        [](CLI::App& command) { return declareHardwareCommand(command, deviceSettingsFile()); });
    registerSubcommand("ioreg", "print the battery's registry entry as the registry tool does", declareIoreg);
    registerSubcommand("notify", "post a Darwin notification to every program of the device",
        [](CLI::App& command) -> SubcommandRunner {
            auto name = std::make_shared<std::string>();
            // The name is required, so the runner never posts an empty name unless one is given
            // explicitly.
            command.add_option("NAME", *name, "the notification's name, such as com.kvr.tamsio/respring")->required();
            return [name] { return notify(*name); };
        });
    registerSubcommand("app", "run the app (its commands on standard input; try `help` there)",
        [](CLI::App& command) -> SubcommandRunner {
            // The script options are declared for the parser only; the runner passes none of them
            // to the app.
            declareScriptOptions(command);
            return [] { return app(); };
        });
}

}
