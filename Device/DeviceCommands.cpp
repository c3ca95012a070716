#include "DeviceCommands.h"

#include "BuildPaths.h"
#include "DeviceLayout.h"
#include "PropertyEdit.h"
#include "RegistryPrinter.h"
#include "Subcommands.h"

#include <Darwin/NotifyCenter.h>
#include <Foundation/DeviceSettings.h>
#include <Foundation/FileSystem.h>
#include <Foundation/PropertyList.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace device {

namespace {

    constexpr const char* kAppBundle = "/Applications/Tamsio_Ruzuz.app";
    constexpr const char* kAppExecutable = "Tamsio_Ruzuz";

    // Only the package's warnings and errors, for scripts that lay a device out before each run.
    class QuietLog : public std::streambuf {
    public:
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

    int init(const std::vector<std::string>& arguments)
    {
        bool quiet = arguments.size() == 1 && arguments[0] == "--quiet";
        if (!arguments.empty() && !quiet) {
            std::cerr << "usage: tamsio-device init [--quiet]\n";
            return 2;
        }
        QuietLog quietLog;
        std::ostream quietStream(&quietLog);
        std::ostream& log = quiet ? quietStream : std::cout;
        log << "device root " << platform::deviceRoot().string() << "\n";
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
    int editOrShow(const char* command, std::string_view devicePath, std::vector<std::string> arguments)
    {
        if (arguments.size() == 1 && arguments[0] == "show")
            return showPropertyList(devicePath);
        if (arguments.size() >= 2 && arguments[0] == "set") {
            arguments.erase(arguments.begin());
            std::string error;
            if (!editPropertyList(devicePath, arguments, error)) {
                std::cerr << "error: " << error << "\n";
                return 1;
            }
            return 0;
        }
        std::cerr << "usage: tamsio-device " << command << " show | " << command << " set KEY=VALUE...\n";
        return 2;
    }

    // Options of the registry tool (-l, -r, -c AppleSmartBattery, ...) are taken and ignored: the device
    // has the one entry.
    int ioreg(const std::vector<std::string>&)
    {
        // Errors go to standard error without an "=": a reader that parses the output finds no property.
        auto entry = platform::readDictionary(platform::DeviceSettings::registryPath);
        if (!entry) {
            std::cerr << "ioreg: the battery's registry entry is missing or unreadable\n";
            return 1;
        }
        std::cout << registryEntryText("AppleSmartBattery", *entry);
        return 0;
    }

    int notify(const std::vector<std::string>& arguments)
    {
        if (arguments.size() != 1) {
            std::cerr << "usage: tamsio-device notify NAME\n";
            return 2;
        }
        uint32_t status = notify_post(arguments[0].c_str());
        if (status == NOTIFY_STATUS_INVALID_NAME) {
            std::cerr << "error: not a notification name: \"" << arguments[0] << "\"\n";
            return 1;
        }
        if (status != NOTIFY_STATUS_OK) {
            std::cerr << "error: could not post \"" << arguments[0]
                      << "\" to every program of the device: its folder .device/run is not a folder of this "
                         "user, or a program did not take the notification in time\n";
            return 1;
        }
        return 0;
    }

    int app(const std::vector<std::string>& arguments)
    {
        std::string executable = appExecutablePath();
        if (executable.empty()) {
            std::cerr << "error: the app " << kAppExecutable << " is not built yet (looked in "
                      << platform::hostPath(kAppBundle).string() << " and " << BuildPaths::current().binDir.string()
                      << "); build the target " << kAppExecutable << " and run init\n";
            return 1;
        }
        if (!platform::isDirectory(kAppBundle))
            std::cerr << "warning: " << platform::hostPath(kAppBundle).string() << " is missing; run init first\n";
        ::setenv("TAMSIO_BUNDLE_PATH", kAppBundle, 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(executable.c_str()));
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::cout.flush();
        ::execv(executable.c_str(), argv.data());
        std::cerr << "error: cannot start " << executable << ": " << std::strerror(errno) << "\n";
        return 1;
    }

    bool isExecutable(const std::filesystem::path& path)
    {
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
    }

}

std::string appExecutablePath()
{
    auto installed = platform::hostPath(std::string(kAppBundle) + "/" + kAppExecutable);
    if (isExecutable(installed))
        return installed.string();
    auto built = BuildPaths::current().binDir / kAppExecutable;
    if (isExecutable(built))
        return built.string();
    return {};
}

void registerDeviceCommands()
{
    registerSubcommand(
        "init", "init [--quiet]: lay out the device root (keeps your data, installs the package afresh)", init);
    registerSubcommand("battery", "battery show | battery set KEY=VALUE...: the battery's registry entry",
        [](std::vector<std::string> arguments) {
            return editOrShow("battery", platform::DeviceSettings::registryPath, std::move(arguments));
        });
    registerSubcommand("device", "device show | device set KEY=VALUE...: model, system version, locale, ...",
        [](std::vector<std::string> arguments) {
            return editOrShow("device", platform::DeviceSettings::path, std::move(arguments));
        });
    registerSubcommand("ioreg", "ioreg: print the battery's registry entry as the registry tool does", ioreg);
    registerSubcommand("notify", "notify NAME: post a Darwin notification on the device", notify);
    registerSubcommand("app", "app [ARGS...]: run the app (commands on standard input when piped)", app);
}

}
