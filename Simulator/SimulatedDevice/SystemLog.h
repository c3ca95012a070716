#pragma once

// The device's system log: one line per message, "time program: text", appended to
// /.device/system.log, where a person (or `tamsio-device`) reads what programs reported about the
// files they met. Safe to call from any thread.

#include <string_view>

namespace platform {

inline constexpr const char* kSystemLogPath = "/.device/system.log";

void systemLog(std::string_view program, std::string_view text);

}
