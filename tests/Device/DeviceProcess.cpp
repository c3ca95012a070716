/*
 * Runs the device program as a child process on a test's device root and returns its exit status,
 * standard output and standard error. The input text goes into a file in a capture directory
 * beside the root. The child applies the extra environment, points its three standard streams at
 * files in that directory and execs the device program. The parent waits for it, reads both output
 * files into the outcome and deletes the directory.
 */
#include "DeviceProcess.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace device_tests {

namespace {

    // A file that cannot be opened gives no characters, so its text comes back empty.
    std::string contents(const std::filesystem::path& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

}

Outcome runDevice(const std::filesystem::path& root, const std::vector<std::string>& arguments,
    const std::map<std::string, std::string>& environment, const std::string& input)
{
    // The directory sits beside the root, not inside it, so the device never sees it among its own
    // files: a root of /tmp/t1 captures into /tmp/t1-capture.
    auto capture = root.parent_path() / (root.filename().string() + "-capture");
    std::filesystem::create_directories(capture);
    {
        std::ofstream(capture / "in") << input;
    }
    std::vector<std::string> words { TAMSIO_DEVICE_PATH, "--root", root.string() };
    words.insert(words.end(), arguments.begin(), arguments.end());

    pid_t pid = ::fork();
    if (pid == 0) {
        // This runs after the fork, so only the child's environment changes and the test process
        // keeps its own.
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        int in = ::open((capture / "in").c_str(), O_RDONLY);
        int out = ::open((capture / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open((capture / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Outcome outcome;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and reports -1.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = contents(capture / "out");
    outcome.err = contents(capture / "err");
    std::filesystem::remove_all(capture);
    return outcome;
}

}
