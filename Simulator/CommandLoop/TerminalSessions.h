#pragma once

// The command loop in a terminal (CommandLoop.h), in two files: CommandLoop.cpp runs the lines and
// the waits, TerminalSessions.cpp the sessions that read the lines from the person: a plain command
// line, or the device's screen with the command line under it. Private to the command loop.

#include <functional>
#include <string>

namespace platform::terminal_sessions {

// A plain command line: prompt, echo and editing by the line editor, replies printed below. Runs
// until quit, Ctrl-D or Ctrl-C twice on an empty line.
void runLineSession(const std::string& prompt);
// The device's screen on the alternate screen, the replies under it and the command line on the last
// row. Runs as runLineSession does.
void runScreenSession(const std::string& prompt);

// Of CommandLoop.cpp, for the sessions.
// One line of input; false when it ends the run. In a script, a command ends only when the
// background work it started (web requests) has ended and been handled.
bool runLine(const std::string& rawLine, bool scripted = false);
// Set by the session of a terminal while it runs: where a wait shows how far it got ("" when done).
extern std::function<void(const std::string&)> s_showWaitProgress;
// Whether a wait runs, and whether Ctrl-C stopped it.
extern bool s_waiting;
extern bool s_waitStopped;

}
