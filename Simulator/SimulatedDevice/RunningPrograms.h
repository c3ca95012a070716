#pragma once

// Which programs run on the device. A program is known by a name (its bundle identifier); its process
// holds a lock on ".device/run/NAME.lock" of the root for as long as it lives, so the mark goes with the
// process however it ends and a program that crashed never looks as if it still ran.
//
//     if (auto running = platform::claimRunningProgram("com.example.app", platform::ProgramCopies::One))
//         refuse(*running); // another process runs the app on this device
//
// The marks are taken before anything else of the device is touched and kept until the process ends
// (an exec ends them too: a program that replaces itself claims again).

#include <optional>
#include <string_view>
#include <sys/types.h>

namespace platform {

constexpr std::string_view kSpringBoardProgram = "com.apple.springboard";

enum class ProgramCopies {
    // Apps: the device runs one copy of each.
    One,
    // Programs the device may run side by side.
    Many,
};

// Marks this process as running `name` (letters, digits, '.', '-', '_'; any other name is neither
// marked nor found). With One, a process that runs
// `name` already makes the claim fail: that process's id is given back. nullopt when claimed, and also
// when the device has no place for the marks (a device that cannot be written), where nothing can be
// known of other processes either.
std::optional<pid_t> claimRunningProgram(std::string_view name, ProgramCopies);

// A process other than this one that runs `name` on the device, if any.
std::optional<pid_t> processRunningProgram(std::string_view name);

}
