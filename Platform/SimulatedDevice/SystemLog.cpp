/*
 * Appends one timestamped line per call to the system log at the host path of kSystemLogPath; a
 * function-local mutex serialises calls in this process, and the line is dropped when the file
 * cannot be opened.
 */
#include "SystemLog.h"

#include <Base/Clock.h>
#include <Base/FileSystem.h>

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace platform {

void systemLog(std::string_view program, std::string_view text)
{
    static std::mutex s_lock;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f", nowSinceReferenceDate());
    // Example: program "sh" and text "ok" at 12.5 seconds since the reference date give "12.500
    // sh: ok\n".
    std::string line = std::string(stamp) + " " + std::string(program) + ": " + std::string(text) + "\n";
    std::lock_guard guard(s_lock);
    auto path = hostPath(kSystemLogPath);
    // One write of a line opened for appending, so lines of several programs never interleave.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        return;
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

}
