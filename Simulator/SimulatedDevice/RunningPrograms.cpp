#include "RunningPrograms.h"

#include <Base/FileSystem.h>
#include <Base/ProcessState.h>

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

    std::mutex s_lock;
    // The descriptors holding this process's marks. Record locks belong to the process and end when it
    // closes any descriptor of the file, so a file marked here is never opened and closed again here.
    std::map<std::string, int, std::less<>> s_claims;

    // nullopt for a name that would not make a plain file name of the run folder.
    std::optional<std::string> markPath(std::string_view name)
    {
        bool valid = !name.empty() && name.size() < 200 && name.front() != '.'
            && std::all_of(name.begin(), name.end(),
                [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == '_'; });
        if (!valid)
            return std::nullopt;
        return "/.device/run/" + std::string(name) + ".lock";
    }

    // The process holding a lock that a write lock of the whole file would meet, if any.
    std::optional<pid_t> holder(int fd)
    {
        struct flock probe { };
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK)
            return std::nullopt;
        return probe.l_pid;
    }

    void forgetClaims()
    {
        std::lock_guard guard(s_lock);
        for (auto& claim : s_claims)
            ::close(claim.second);
        s_claims.clear();
    }

}

std::optional<pid_t> claimRunningProgram(std::string_view name, ProgramCopies copies)
{
    auto path = markPath(name);
    std::lock_guard guard(s_lock);
    if (!path || s_claims.contains(name))
        return std::nullopt;
    int fd = openFile(*path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0)
        return std::nullopt;
    struct flock mark { };
    mark.l_type = copies == ProgramCopies::One ? F_WRLCK : F_RDLCK;
    mark.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &mark) != 0) {
        // Held by another process; it may end between the two calls, which leaves no id to name.
        auto running = holder(fd);
        ::close(fd);
        return running.value_or(0);
    }
    s_claims.emplace(std::string(name), fd);
    return std::nullopt;
}

std::optional<pid_t> processRunningProgram(std::string_view name)
{
    auto path = markPath(name);
    std::lock_guard guard(s_lock);
    if (!path || s_claims.contains(name))
        return std::nullopt;
    int fd = openFile(*path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    auto running = holder(fd);
    ::close(fd);
    return running;
}

}

namespace {

platform::ProcessStateReset s_forgetClaims([] { platform::forgetClaims(); });

}
