#pragma once

// The subcommands of `tamsio-device`, parsed with CLI11. The program has exactly the rows of
// kSubcommands, in their order; each tool or host declares its row with registerSubcommand() from a
// function of its own file, and main() calls those functions (registerAllSubcommands in main.cpp). A
// new subcommand gets its row here and its line there.
//
// A subcommand declares its options and arguments on the CLI11 command it is given and returns
// what runs it; the runner reads the variables the options were bound to:
//
//     registerSubcommand("notify", "post a Darwin notification on the device", [](CLI::App& command) {
//         auto name = std::make_shared<std::string>();
//         command.add_option("NAME", *name, "the notification's name")->required();
//         return [name] { return postNotification(*name); };
//     });
//
// Every subcommand gets --help. The device root (--root DIR, anywhere on the line) is set and
// exported as TAMSIO_DEVICE_ROOT before a runner runs; unless the subcommand lays devices out, the
// root must be a laid-out device, else the command is refused with a clear message.

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace device {

// Runs a parsed subcommand; returns the process's exit status.
using SubcommandRunner = std::function<int()>;
// Adds the subcommand's options and arguments to `command` and returns its runner.
using SubcommandDeclaration = std::function<SubcommandRunner(CLI::App& command)>;
// The simple form: every word after the subcommand's name (but --help and --root) goes to the handler.
using SubcommandHandler = std::function<int(std::vector<std::string> arguments)>;

struct SubcommandRow {
    const char* name;
    // Whether the subcommand works on a laid-out device (all but init).
    bool needsDevice;
};

// Every subcommand, in the order `--help` lists them: the one list the program builds its command line
// from and its tests iterate.
inline constexpr SubcommandRow kSubcommands[] = {
    { "init", false },
    { "battery", true },
    { "device", true },
    { "ioreg", true },
    { "notify", true },
    { "app", true },
    { "history", true },
    { "accessories", true },
    { "springboard", true },
    { "settings", true },
    { "webservice", true },
};

// Declares the row of kSubcommands called `name`; `description` is one line such as "print the
// battery's registry entry". A name without a row, or declared twice, stops the program.
void registerSubcommand(std::string name, std::string description, SubcommandDeclaration);
void registerSubcommand(std::string name, std::string description, SubcommandHandler);

// The whole command line of `tamsio-device` (without the program's name): parses it, sets the device
// root, refuses a root that is no device, runs the subcommand. Returns the exit status: 0, the
// runner's status, or 2 for a command line that does not parse.
int runDeviceTool(const std::vector<std::string>& words);

// Why `root` cannot be used as a device, or empty when it is a laid-out device root.
std::string deviceRootProblem(const std::string& root);

// The options every program of the device takes for its script (the app and the hosts):
// --stop-on-error.
void declareScriptOptions(CLI::App& command);

// "tamsio-device 0.1.0" and the versions of the package's pieces.
std::string versionText();

}
