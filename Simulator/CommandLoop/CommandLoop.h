#pragma once

// The loop of a host process: it reads commands (HostCommands.h) from standard input and runs them on
// the main run loop, so timers and notifications go on between them.
//
// Piped input is a script. It runs on a manual clock, so "wait 20" is exact and takes no time;
// every command that fails writes "error: line N: ..." to standard error, and the run ends with
// status 1 (at once when TAMSIO_STOP_ON_ERROR is set, as the hosts' --stop-on-error sets it).
//
// In a terminal the loop runs on the real clock (moved on by each "wait", which runs the device's time
// from timer to timer as a script does, showing its progress, until Ctrl-C stops it) and offers a
// command line with editing, history, Tab's completion and Ctrl-C clearing the line (libedit). A host
// that shows a screen (HostCommands::setScreen) gets the terminal's alternate screen, drawn again
// whenever it changes and fitted to the terminal's size, with long texts in a pane over it; the
// terminal's settings come back on every way out, signals included.
//
// The device keeps its own time across runs, in ".device/clock.plist" of its root: a run starts no
// earlier than the time the last one reached, so scripted waits move the device's time forward and
// it never goes back.

#include <string>

namespace platform {

// The longest single "wait": seven days of device time.
constexpr double kLongestWait = 7 * 86400.0;

// Chooses the clock of a host process and makes the calling thread its main thread: a scripted run
// (standard input not a terminal) runs on a manual clock, unless TAMSIO_CLOCK says "manual" or
// "system"; TAMSIO_CLOCK_START sets the earliest start of the manual clock. Either starts no earlier
// than the device's stored time. Writes are durable (flushed to disk, FileSystem.h) in a terminal and
// not in a script, unless the device's setting "durableWrites" says true or false. Returns whether
// the run is scripted.
bool prepareHostRun();

// Runs the commands of standard input until "quit" or the end of input; `name` prompts for them in a
// terminal ("springboard> "). In a script each command ends only when the background work it started
// (web requests) has ended and been handled. Before returning it stops the program's background work
// and waits for it (finishBackgroundWork), so the host can exit safely. Returns the exit status: 0,
// or 1 when a command of a script failed.
int runHostLoop(bool scripted, const std::string& name);

// Stores the device's present time in its root (never an earlier one than stored); the loop does it
// after every wait and at its end, and a process that replaces itself (a relaunch) before it execs.
void saveDeviceTime();
// The stored time of the device, seconds since 1970; 0 when none is stored.
double storedDeviceTime();

}
