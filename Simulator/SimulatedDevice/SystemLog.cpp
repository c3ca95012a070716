#include "SystemLog.h"

#include <Base/Clock.h>
#include <Base/FileSystem.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {

void systemLog(std::string_view program, std::string_view text)
{
    static std::mutex s_lock;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f", nowSinceReferenceDate());
    std::string line = std::string(stamp) + " " + std::string(program) + ": " + std::string(text) + "\n";
    std::lock_guard guard(s_lock);
    // Nothing to tell when the log cannot be written: this is where failures are told.
    appendToLog(kSystemLogPath, line);
}

}
