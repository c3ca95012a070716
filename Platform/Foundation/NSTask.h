#pragma once

// A child process of the device. The launch path and every argument that is an absolute device path
// of an existing file are resolved under the device root (a launch path the root lacks, such as
// "/bin/sh", is the host's own tool), so "/bin/sh -c /Library/.../script.sh" runs the device's script.
// The child gets TAMSIO_DEVICE_ROOT, so device tools it calls act on the same device. Output is read
// through one pipe that serves as standard output and standard error, as the platform's callers often
// arrange.

#include <Base/ReadResult.h>

#include <string>
#include <vector>

class NSTask {
public:
    NSTask() = default;
    NSTask(const NSTask&) = delete;
    NSTask& operator=(const NSTask&) = delete;
    ~NSTask();

    void setLaunchPath(std::string path) { m_launchPath = std::move(path); }
    void setArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }
    const std::vector<std::string>& arguments() const { return m_arguments; }

    // Starts the child in a process group of its own with its output going to a pipe; false when it
    // cannot be started.
    bool launch();
    // Reads the pipe to its end (blocking), then reaps the child.
    std::string readOutputToEndOfFile();
    // The same within `timeLimit` real seconds and `outputLimit` bytes. When either runs out, the
    // child's whole process group is killed (a grandchild holding the pipe included) and the output
    // is unreadable.
    platform::ReadResult<std::string> readOutputToEndOfFile(double timeLimit, size_t outputLimit);
    bool isRunning() const { return m_pid > 0; }

private:
    std::string m_launchPath;
    std::vector<std::string> m_arguments;
    int m_pid { -1 };
    int m_outputFd { -1 };
    int m_status { -1 };
};
