// tamsio-device: lays out a simulated device, edits its hardware and runs its programs.
//
//     tamsio-device [--root DIR] COMMAND [ARGS...]

#include "AccessoriesCommand.h"
#include "DeviceCommands.h"
#include "HistoryCommand.h"
#include "SettingsHost.h"
#include "SpringBoardHost.h"
#include "Subcommands.h"
#include "WebServiceCommand.h"

namespace {

// The declarations of the rows of device::kSubcommands (Subcommands.h), which give the order `--help`
// lists them in. A host or tool in its own file offers a register function and gets one line here.
void registerAllSubcommands()
{
    device::registerDeviceCommands();
    device::registerHistoryCommand();
    device::registerAccessoriesCommand();
    device::registerSpringBoardHost();
    device::registerSettingsHost();
    device::registerWebServiceCommand();
}

}

int main(int argc, char** argv)
{
    registerAllSubcommands();
    return device::runDeviceTool(std::vector<std::string>(argv + 1, argv + argc));
}
