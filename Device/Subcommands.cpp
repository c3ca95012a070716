/*
 * Builds the tamsio-device command line with CLI11 from the kSubcommands table and the
 * declarations that other files register, then parses it and runs one subcommand. Registering only
 * stores a name, a description and a declaration in a function-local list, checked against the
 * table. runDeviceTool then walks the table in order, so every row must be registered before it is
 * called. Before CLI11 parses, the first word other than --root is screened for help, unknown
 * options and unknown commands. After parsing, it sets the device root, checks or lays out the
 * device for commands that need one, exports the environment and calls the chosen runner.
 */
#include "Subcommands.h"

#include "BuildPaths.h"
#include "DeviceLayout.h"
#include "PackageInstall.h"

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/stat.h>

namespace device {

namespace {

    // One registration. Its declaration is kept, not called, until runDeviceTool hands it a CLI11
    // command.
    struct Subcommand {
        std::string name;
        std::string description;
        SubcommandDeclaration declare;
    };

    std::vector<Subcommand>& subcommands()
    {
        // A function-local static, so it exists at the first registration whatever order the
        // registering functions run in.
        static std::vector<Subcommand> s_subcommands;
        return s_subcommands;
    }

    // A linear search of kSubcommands by name; returns nullptr when no row has that name.
    const SubcommandRow* rowNamed(const std::string& name)
    {
        auto row = std::find_if(
            std::begin(kSubcommands), std::end(kSubcommands), [&](const SubcommandRow& r) { return r.name == name; });
        return row == std::end(kSubcommands) ? nullptr : row;
    }

    // The version in a bundle's Info.plist in the package (a path of this machine, not of the device).
    std::string pieceVersion(const std::filesystem::path& infoPlist)
    {
        // A file that cannot be opened counts as missing. A missing or unparsable property list
        // gives an empty version, which versionText leaves out.
        std::ifstream file(infoPlist, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto info = file ? platform::propertyListFromBytes(bytes) : platform::ReadResult<platform::Value>::missing();
        return info ? (*info)["CFBundleShortVersionString"].stringValue() : std::string();
    }

    // The help of the whole program ends with what a new user needs to know about the root and values.
    std::string footerText()
    {
        return "The device root is DIR, else $TAMSIO_DEVICE_ROOT, else " + platform::defaultDeviceRoot().string()
            + ".\nLay a device out with `tamsio-device --root DIR init`; every other command needs one.\n"
              "Run `tamsio-device COMMAND --help` for a command's options.";
    }

    // Exported so that everything a command starts (the app, hosts, scripts) works on the same device
    // and can call this command back.
    void exportDeviceEnvironment()
    {
        ::setenv("TAMSIO_DEVICE_ROOT", platform::deviceRoot().c_str(), 1);
        // /proc/self/exe names the running program on Linux. When it cannot be read,
        // TAMSIO_DEVICE_TOOL is left as it was.
        std::error_code ec;
        if (auto self = std::filesystem::read_symlink("/proc/self/exe", ec); !ec)
            ::setenv("TAMSIO_DEVICE_TOOL", self.c_str(), 1);
    }

    // The first word that is neither --root nor its value: the subcommand's name, an option that
    // answers by itself (--help, --version) or an option the program does not know; nullopt when
    // there is none.
    std::optional<std::string> commandWord(const std::vector<std::string>& words)
    {
        // For ["--root", "/d", "battery"] the loop skips indexes 0 and 1 and returns "battery". A
        // trailing --root with no value steps past the end and gives nullopt.
        for (size_t index = 0; index < words.size(); ++index) {
            const auto& word = words[index];
            if (word == "--root") {
                ++index;
                continue;
            }
            if (word.starts_with("--root="))
                continue;
            return word;
        }
        return std::nullopt;
    }

    bool answersByItself(const std::string& option)
    {
        return option == "--help" || option == "-h" || option == "--version";
    }

    // "history fill ": the chain of subcommands the command line reached, for a pointer to its help.
    std::string parsedCommandPath(CLI::App& tool)
    {
        std::string path;
        CLI::App* current = &tool;
        for (;;) {
            // At each level the loop follows the first parsed subcommand and adds its name and a
            // space, so the result fits straight before "--help". With no subcommand parsed, the
            // result is empty.
            auto parsed = current->get_subcommands([](CLI::App* command) { return command->parsed(); });
            if (parsed.empty())
                return path;
            current = parsed.front();
            path += current->get_name() + " ";
        }
    }

    bool rootWasChosen(const std::string& rootOption)
    {
        const char* fromEnvironment = std::getenv("TAMSIO_DEVICE_ROOT");
        // An empty TAMSIO_DEVICE_ROOT counts as not chosen, just like an unset one.
        return !rootOption.empty() || (fromEnvironment && *fromEnvironment);
    }

}

void registerSubcommand(std::string name, std::string description, SubcommandDeclaration declare)
{
    auto& all = subcommands();
    auto existing = std::find_if(all.begin(), all.end(), [&](const Subcommand& s) { return s.name == name; });
    if (existing != all.end()) {
        std::cerr << "tamsio-device: the subcommand \"" << name << "\" is registered twice\n";
        std::abort();
    }
    // The order of registration does not matter, because runDeviceTool adds the commands in the
    // table's order.
    if (!rowNamed(name)) {
        std::cerr << "tamsio-device: the subcommand \"" << name << "\" has no row in kSubcommands\n";
        std::abort();
    }
    all.push_back({ std::move(name), std::move(description), std::move(declare) });
}

void registerSubcommand(std::string name, std::string description, SubcommandHandler handler)
{
    registerSubcommand(
        std::move(name), std::move(description), [handler = std::move(handler)](CLI::App& command) -> SubcommandRunner {
            // Every word after the name is the handler's, options too (but a --help right after it).
            command.prefix_command();
            command.fallthrough(false);
            // The runner holds a reference to the CLI11 command, so it must run while the App
            // built in runDeviceTool still lives, as it does there. remaining() returns the words
            // that prefix_command left unparsed.
            return [handler, &command] { return handler(command.remaining()); };
        });
}

std::string deviceRootProblem(const std::string& root)
{
    struct stat info;
    // The checks run from the broadest: nothing at the path, then not a folder, then a folder
    // without a regular .device/device.plist. The first check that fails names the problem.
    if (::stat(root.c_str(), &info) != 0)
        return "there is no device at " + root;
    if (!S_ISDIR(info.st_mode))
        return root + " is not a folder";
    auto settings = std::filesystem::path(root) / ".device/device.plist";
    if (::stat(settings.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return root + " is not a device root (it has no .device/device.plist)";
    return {};
}

void declareScriptOptions(CLI::App& command)
{
    // Through the environment, so the app (a program of its own) and a relaunched host keep it.
    command.add_flag_callback(
        "--stop-on-error", [] { ::setenv("TAMSIO_STOP_ON_ERROR", "1", 1); },
        "end a script at its first failing command (otherwise it runs on and exits with status 1)");
}

std::string versionText()
{
    auto build = BuildPaths::current();
    // TAMSIO_VERSION is a string literal joined at compile time. Each piece's line appears only
    // when its Info.plist gave a version.
    std::string text = "tamsio-device " TAMSIO_VERSION "\n";
    auto app = pieceVersion(build.sourceDir / "Resources/App/Tamsio_Ruzuz.app/Info.plist");
    auto pane = pieceVersion(build.sourceDir / "Resources/SettingsPane/tamsioSettings.bundle/Info.plist");
    if (!app.empty())
        text += "app Tamsio_Ruzuz " + app + "\n";
    if (!pane.empty())
        text += "settings pane tamsioSettings " + pane + "\n";
    return text;
}

int runDeviceTool(const std::vector<std::string>& words)
{
    CLI::App tool("Lays out a simulated device, edits its hardware and runs its programs.", "tamsio-device");
    // Exactly one subcommand is required. fallthrough lets a --root given after the subcommand's
    // name still reach this parent option.
    tool.require_subcommand(1);
    tool.fallthrough();
    std::string root;
    // When --root is given more than once, the last value wins.
    tool.add_option("--root", root, "the device's folder")
        ->type_name("DIR")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    tool.set_version_flag(
        "--version", [] { return versionText(); }, "show the version and exit");

    struct Declared {
        CLI::App* command;
        SubcommandRunner run;
        bool needsDevice;
    };
    std::vector<Declared> declared;
    // Commands are added in the table's order, the order --help lists them. A row nobody
    // registered stops the program, and registerSubcommand stops it for a name with no row, so the
    // table and the registrations must match both ways.
    for (const auto& row : kSubcommands) {
        auto subcommand = std::find_if(
            subcommands().begin(), subcommands().end(), [&](const Subcommand& s) { return s.name == row.name; });
        if (subcommand == subcommands().end()) {
            std::cerr << "tamsio-device: the subcommand \"" << row.name << "\" was never registered\n";
            std::abort();
        }
        auto* command = tool.add_subcommand(subcommand->name, subcommand->description);
        // The declaration runs now, adding its options to the new command, and the runner it
        // returns is kept for after parsing.
        declared.push_back({ command, subcommand->declare(*command), row.needsDevice });
    }
    // Set after the subcommands, which would inherit it.
    tool.footer(footerText());

    // The first word is screened before CLI11 sees the line. No word prints help to stderr with
    // status 2; help and version options are left to CLI11; any other option is refused; the bare
    // word help prints help to stdout with status 0; and a name with no row is refused.
    if (auto command = commandWord(words); !command) {
        std::cerr << tool.help();
        return 2;
    } else if (answersByItself(*command)) {
        // CLI11's.
    } else if (command->starts_with("-")) {
        // A mistyped option (--rot DIR) must not make its value pass for the command.
        std::cerr << "error: unknown option \"" << *command
                  << "\" (before the command the program takes --root DIR, --help and --version)\n"
                  << "Run `tamsio-device --help` for the usage.\n";
        return 2;
    } else if (*command == "help") {
        std::cout << tool.help();
        return 0;
    } else if (!rowNamed(*command)) {
        std::cerr << "error: unknown command \"" << *command << "\"\n\n" << tool.help();
        return 2;
    }

    // CLI11 takes its words in reverse order.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    // A help request returns CLI11's own status from tool.exit, and the version flag is printed
    // here with status 0. Any other parse error gives status 2 and points at the help of the
    // deepest command parsed, such as `tamsio-device battery --help`.
    try {
        tool.parse(reversed);
    } catch (const CLI::CallForHelp& help) {
        return tool.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return tool.exit(help);
    } catch (const CLI::CallForVersion&) {
        std::cout << versionText();
        return 0;
    } catch (const CLI::ParseError& error) {
        std::cerr << "error: " << error.what() << "\n"
                  << "Run `tamsio-device " << parsedCommandPath(tool) << "--help` for the usage.\n";
        return 2;
    }

    // The first declared command that CLI11 marked as parsed. When there is none, the status is 2.
    auto chosen = std::find_if(declared.begin(), declared.end(), [](auto& d) { return d.command->parsed(); });
    if (chosen == declared.end())
        return 2;
    // Without --root, platform::deviceRoot() keeps its own choice, which the footer gives as
    // $TAMSIO_DEVICE_ROOT or the default.
    if (!root.empty())
        platform::setDeviceRoot(root);
    if (chosen->needsDevice) {
        std::string rootText = platform::deviceRoot().string();
        std::string problem = deviceRootProblem(rootText);
        // A device is laid out unasked only when the root came from neither --root nor a non-empty
        // TAMSIO_DEVICE_ROOT and nothing exists at the path, so an existing file or folder is
        // never laid over. The layout's log goes to a discarded stream and its errors go to
        // stderr. The root is checked again only if the layout succeeds; otherwise the first
        // problem stands.
        if (!problem.empty() && !rootWasChosen(root) && !std::filesystem::exists(platform::deviceRoot())) {
            // The default device is laid out by its first use, as a new user expects.
            std::cerr << "Laying out a new device at " << rootText << "\n";
            std::ostringstream log;
            if (layOutDevice(BuildPaths::current(), log, std::cerr))
                problem = deviceRootProblem(rootText);
        }
        if (!problem.empty()) {
            std::cerr << "error: " << problem << ".\n"
                      << "Lay a device out there with `tamsio-device --root " << rootText
                      << " init`, or pick another with --root.\n";
            return 2;
        }
        // Broken package links only warn, and the command still runs. The first link is shown with
        // its target, and the rest are counted.
        if (auto broken = brokenPackageLinks(); !broken.empty()) {
            auto link = platform::hostPath(broken.front());
            std::error_code ec;
            std::cerr << "warning: the package on this device leads to nothing: " << link.string() << " -> "
                      << std::filesystem::read_symlink(link, ec).string();
            if (broken.size() > 1)
                std::cerr << " (and " << broken.size() - 1 << " more)";
            std::cerr << "; the build or installed copy it was laid out from was moved or removed. Run `tamsio-device "
                         "init` to lay the package out again.\n";
        }
    }
    // The environment is exported only after the root has passed its checks, just before the
    // runner. A declaration that returned no runner exits with 0.
    exportDeviceEnvironment();
    return chosen->run ? chosen->run() : 0;
}

}
