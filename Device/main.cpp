// tamsio-device: lays out a simulated device, edits its hardware and runs its programs.
//
//     tamsio-device [--root DIR] COMMAND [ARGS...]

#include "DeviceCommands.h"
#include "SettingsHost.h"
#include "SpringBoardHost.h"
#include "Subcommands.h"
#include "WebServiceCommand.h"

#include <Foundation/FileSystem.h>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace {

// Every subcommand of the device, registered in the order `help` lists them. A host or tool in its
// own file offers a register function and gets one line here.
void registerAllSubcommands()
{
    device::registerDeviceCommands();
    device::registerSpringBoardHost();
    device::registerSettingsHost();
    device::registerWebServiceCommand();
}

void printHelp(std::ostream& out)
{
    out << "usage: tamsio-device [--root DIR] COMMAND [ARGS...]\n"
        << "\n"
        << "The device root is DIR, else $TAMSIO_DEVICE_ROOT, else " << platform::defaultDeviceRoot().string() << ".\n"
        << "Values of KEY=VALUE: integers, reals, true/false/Yes/No, [a,b] arrays, \"quoted\" or other text as\n"
        << "strings; KEY= removes the key.\n"
        << "\n"
        << "Commands:\n"
        << device::subcommandHelp() << "  help: show this text\n";
}

}

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    std::optional<std::string> root;
    size_t index = 0;
    while (index < words.size() && words[index].starts_with("--root")) {
        if (words[index] == "--root" && index + 1 < words.size()) {
            root = words[index + 1];
            index += 2;
        } else if (words[index].starts_with("--root=")) {
            root = words[index].substr(7);
            ++index;
        } else {
            printHelp(std::cerr);
            return 2;
        }
        if (root->empty()) {
            std::cerr << "error: --root needs a folder\n";
            return 2;
        }
    }
    if (root)
        platform::setDeviceRoot(*root);
    // Everything this command starts (the app, hosts, scripts) works on the same device and can call
    // this command back.
    ::setenv("TAMSIO_DEVICE_ROOT", platform::deviceRoot().c_str(), 1);
    std::error_code ec;
    if (auto self = std::filesystem::read_symlink("/proc/self/exe", ec); !ec)
        ::setenv("TAMSIO_DEVICE_TOOL", self.c_str(), 1);

    registerAllSubcommands();
    if (index >= words.size() || words[index] == "help" || words[index] == "--help" || words[index] == "-h") {
        printHelp(index >= words.size() ? std::cerr : std::cout);
        return index >= words.size() ? 2 : 0;
    }
    std::string command = words[index];
    std::vector<std::string> arguments(words.begin() + long(index) + 1, words.end());
    if (auto status = device::runSubcommand(command, std::move(arguments)))
        return *status;
    std::cerr << "error: unknown command \"" << command << "\"\n\n";
    printHelp(std::cerr);
    return 2;
}
