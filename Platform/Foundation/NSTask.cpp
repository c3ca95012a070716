/*
 * Runs a program as a child in its own process group, with stdin from /dev/null and stdout and
 * stderr sharing one pipe, and reads that pipe to end of file. Absolute paths in the program and
 * arguments are swapped for their host copies when those exist, and the child's environment names
 * the device root. Either reader closes the pipe, reaps the child and records its exit status;
 * otherwise the destructor closes and reaps.
 */
#include "NSTask.h"

#include <Base/FileSystem.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string resolvedPath(const std::string& path)
{
    // Relative paths and empty strings pass through; an absolute path whose host copy does not
    // exist stays as given.
    if (path.empty() || path[0] != '/')
        return path;
    auto onDevice = platform::hostPath(path);
    std::error_code error;
    if (std::filesystem::exists(onDevice, error))
        return onDevice.string();
    return path;
}

// Arguments of "sh -c" are command text: a resolved path holding characters the shell treats
// specially is quoted so it stays one word.
std::string shellWord(const std::string& path)
{
    bool plain = true;
    for (char c : path) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-'))
            plain = false;
    }
    if (plain)
        return path;
    std::string quoted = "'";
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}

NSTask::~NSTask()
{
    if (m_outputFd >= 0)
        ::close(m_outputFd);
    if (m_pid > 0)
        ::waitpid(m_pid, nullptr, 0);
}

bool NSTask::launch()
{
    // Refused while a child is recorded; after a reader has reaped it, launching again is allowed.
    if (m_pid > 0 || m_launchPath.empty())
        return false;
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the dup2 copies onto 1 and
    // 2 stay open there.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;

    std::string program = resolvedPath(m_launchPath);
    std::vector<std::string> words { program };
    bool commandText = false;
    for (auto& argument : m_arguments) {
        std::string resolved = resolvedPath(argument);
        // Only the word after "-c" is command text, and it is quoted only when resolving changed
        // it.
        words.push_back(commandText && resolved != argument ? shellWord(resolved) : resolved);
        commandText = argument == "-c";
    }
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        // Any inherited TAMSIO_DEVICE_ROOT is dropped so the child sees exactly one, this
        // process's.
        if (std::string(*entry).rfind("TAMSIO_DEVICE_ROOT=", 0) != 0)
            environment.emplace_back(*entry);
    }
    environment.push_back("TAMSIO_DEVICE_ROOT=" + platform::deviceRoot().string());
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child leads a new group whose id is its pid, so kill(-pid) later reaches it and anything
    // it spawned, such as a shell's commands.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (error != 0) {
        ::close(fds[0]);
        return false;
    }
    m_pid = pid;
    m_outputFd = fds[0];
    return true;
}

std::string NSTask::readOutputToEndOfFile()
{
    std::string output;
    if (m_outputFd < 0)
        return output;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(m_outputFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, size_t(n));
    }
    ::close(m_outputFd);
    m_outputFd = -1;
    if (m_pid > 0) {
        int status = 0;
        if (::waitpid(m_pid, &status, 0) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
    }
    return output;
}

platform::ReadResult<std::string> NSTask::readOutputToEndOfFile(double timeLimit, size_t outputLimit)
{
    if (m_outputFd < 0)
        return platform::ReadResult<std::string>::unreadable("not launched");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeLimit);
    std::string output;
    const char* failure = nullptr;
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            failure = "time limit reached";
            break;
        }
        pollfd ready { m_outputFd, POLLIN, 0 };
        // Polls in slices of at most a second until the deadline: a 2.5 s limit waits 1000, 1000
        // and 500 ms.
        int polled = ::poll(&ready, 1, int(std::min<long long>(left.count(), 1000)));
        if (polled < 0 && errno != EINTR) {
            failure = "cannot read the output";
            break;
        }
        if (polled <= 0)
            continue;
        ssize_t n = ::read(m_outputFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Checked before appending, so the result never exceeds outputLimit bytes; a chunk that
        // would cross it fails the read.
        if (output.size() + size_t(n) > outputLimit) {
            failure = "output limit reached";
            break;
        }
        output.append(buffer, size_t(n));
    }
    // On a failure the whole group is killed first, so the waitpid below does not block on a child
    // still running.
    if (failure && m_pid > 0)
        ::kill(-m_pid, SIGKILL);
    ::close(m_outputFd);
    m_outputFd = -1;
    if (m_pid > 0) {
        int status = 0;
        if (::waitpid(m_pid, &status, 0) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
    }
    if (failure)
        return platform::ReadResult<std::string>::unreadable(failure);
    return output;
}
