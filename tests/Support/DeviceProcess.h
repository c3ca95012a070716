#pragma once

// The device's programs run as processes, for the tests that need the real `tamsio-device` (init, the
// hosts, the app, the web service) rather than its library in the test's own process:
//
//     class SettingsScript : public testing_support::DeviceProcessTest { }; // a device laid out by init
//     auto outcome = run({ "settings" }, "rows\nquit\n");                      // status, out, err
//     RunningProgram springBoard(commandLine({ "springboard" }));              // a host beside the test
//     springBoard.type("battery-event\n");
//     EXPECT_TRUE(springBoard.waitForOutput("SpringBoard: launched"));
//
// Every run is bounded by a real-time limit, past which it is killed: a hang fails its test instead of
// blocking the suite. TAMSIO_DEVICE_UNDER_TEST may name another build's tamsio-device to run against.

#include "Support/DeviceFixture.h"
#include "Support/TemporaryFolder.h"

#include <filesystem>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

struct ProcessOutcome {
    // The exit status; 128 + N when signal N ended it, 124 when the time limit did.
    int status { -1 };
    std::string out;
    std::string err;
};

// Where the program's standard error goes: apart into `err`, or into `out` in the order written, as a
// shell's 2>&1 gives it.
enum class Errors { Apart, InOutput };

// Real seconds a program may run before it is killed.
constexpr double kProgramTimeLimit = 60;

// Runs `commandLine` (the program first) to its end: `environment` is added to the test's own and
// `input` becomes its standard input.
ProcessOutcome runProgram(const std::vector<std::string>& commandLine,
    const std::map<std::string, std::string>& environment = {}, const std::string& input = {},
    Errors errors = Errors::Apart);

// The device tool the tests run: the build's, or the one TAMSIO_DEVICE_UNDER_TEST names.
std::string deviceTool();
// `tamsio-device --root ROOT ARGUMENTS...`, as a command line.
std::vector<std::string> deviceCommandLine(
    const std::filesystem::path& root, const std::vector<std::string>& arguments);
// Runs `tamsio-device --root ROOT ARGUMENTS...`, as runProgram.
ProcessOutcome runDevice(const std::filesystem::path& root, const std::vector<std::string>& arguments,
    const std::map<std::string, std::string>& environment = {}, const std::string& input = {},
    Errors errors = Errors::Apart);

// A program running beside the test (a host fed line by line, the web service), its standard output
// and error collected together. It is ended (SIGTERM) with the object unless it finished.
class RunningProgram {
public:
    explicit RunningProgram(
        const std::vector<std::string>& commandLine, const std::map<std::string, std::string>& environment = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Writes `text` to the program's standard input.
    void type(const std::string& text);
    // Waits (in real time, up to 20 s) until what the program printed shows `text`, so that the test
    // goes on only once the program got that far, however slow the machine.
    bool waitForOutput(const std::string& text) const;
    // What the program printed so far.
    std::string output() const;
    // Closes its standard input and waits for its end (killed past the time limit): its exit status as
    // ProcessOutcome gives it.
    int finish();

private:
    TemporaryFolder m_folder { "tamsio-running" };
    pid_t m_pid { -1 };
    int m_input { -1 };
    int m_status { -1 };
};

// A device laid out by `tamsio-device init` in the test environment's root, which is also this
// process's device root, so that device paths lead into it. A fixture that derives with Start::Empty
// gets the root without a device, for tests of init itself and of roots that are not devices.
class DeviceProcessTest : public DeviceFixture {
protected:
    enum class Start { Initialised, Empty };
    explicit DeviceProcessTest(Start start = Start::Initialised)
        : m_start(start)
    {
    }
    void SetUp() override;

    ProcessOutcome run(const std::vector<std::string>& arguments, const std::string& input = {},
        const std::map<std::string, std::string>& environment = {}, Errors errors = Errors::Apart) const
    {
        return runDevice(root(), arguments, environment, input, errors);
    }
    // The device tool on this root, as a command line (for a pseudo-terminal or a RunningProgram).
    std::vector<std::string> commandLine(const std::vector<std::string>& arguments) const
    {
        return deviceCommandLine(root(), arguments);
    }
    // Switches the app's advertising off in the device's settings, so that no full-screen
    // advertisement, which comes at random, covers a page a test looks at.
    void turnAdvertisingOff() const;

private:
    Start m_start;
};

}
