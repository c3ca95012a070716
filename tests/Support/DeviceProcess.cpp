/*
 * Runs programs as child processes: start forks and execs in a process group of its own, and
 * waitForEnd waits through a pidfd bounded by kProgramTimeLimit and folds the wait status into one
 * number. runProgram passes the streams through files in a temporary folder and reads them back
 * once the child has ended. RunningProgram instead feeds standard input through a pipe and lets
 * output be read while the program runs. DeviceProcessTest clears the fixture's device files and,
 * unless it starts Empty, runs init before each test.
 */
#include "DeviceProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pthread.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

namespace {

    // Reads the whole file as text; a file that is missing or cannot be opened gives an empty
    // string.
    std::string contents(const std::filesystem::path& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Starts `commandLine` in a process group of its own (so that the time limit ends whatever it
    // started too), with `input`, `out` and `err` as its standard streams (-1: the test's own).
    pid_t start(const std::vector<std::string>& commandLine, const std::map<std::string, std::string>& environment,
        int input, int out, int err)
    {
        // argv points into this copy, which must live until execvp; commandLine itself is const
        // and cannot lend writable characters.
        std::vector<std::string> words = commandLine;
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // The parent gets the child's pid, or -1 when fork fails; the child gets 0 and goes on
        // below, and if exec fails it ends with 127, the shell's status for a command not found.
        pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        ::setpgid(0, 0);
        // This runs only in the child, so the variables change neither the test's environment nor
        // that of the next program.
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        // dup2 does not carry O_CLOEXEC over to the copy, so the new standard streams survive exec
        // while the original descriptors close.
        if (input >= 0)
            ::dup2(input, STDIN_FILENO);
        if (out >= 0)
            ::dup2(out, STDOUT_FILENO);
        if (err >= 0)
            ::dup2(err, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }

    // Waits for the end of `pid`, killing its process group once the time limit has passed.
    int waitForEnd(pid_t pid)
    {
        bool killed = false;
        // A pidfd becomes readable when the process ends, which lets poll wait with a timeout; if
        // pidfd_open fails, the waitpid below waits with no limit.
        int handle = int(::syscall(SYS_pidfd_open, pid, 0));
        if (handle >= 0) {
            pollfd ended { handle, POLLIN, 0 };
            // poll returns 0 only when the timeout passes; the negative pid sends the signal to
            // the whole group that start made, which includes any child the program started.
            if (::poll(&ended, 1, int(kProgramTimeLimit * 1000)) == 0) {
                ::kill(-pid, SIGKILL);
                killed = true;
            }
            ::close(handle);
        }
        int status = 0;
        // waitpid still reaps the child after the kill, so no zombie is left; a failed wait
        // reports -1.
        if (::waitpid(pid, &status, 0) != pid)
            return -1;
        // For example, a shell that ends itself with SIGTERM (15) gives 143, and a program still
        // running past the limit gives 124 whatever signal ended it.
        if (killed)
            return 124;
        if (WIFSIGNALED(status))
            return 128 + WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

}

ProcessOutcome runProgram(const std::vector<std::string>& commandLine,
    const std::map<std::string, std::string>& environment, const std::string& input, Errors errors)
{
    ProcessOutcome outcome;
    TemporaryFolder capture("tamsio-process");
    {
        // The temporary stream is flushed and closed at the end of this statement, before the file
        // is opened again for reading.
        std::ofstream(capture / "in") << input;
    }
    // The streams are files rather than pipes, so the child can write any amount while the parent
    // only waits. O_CLOEXEC keeps these descriptors out of other programs the test starts, and the
    // child keeps only its dup2 copies.
    int in = ::open((capture / "in").c_str(), O_RDONLY | O_CLOEXEC);
    int out = ::open((capture / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // With InOutput, both streams share one descriptor and so one file offset, and the writes stay
    // in the order they were made.
    int err = errors == Errors::InOutput
        ? out
        : ::open((capture / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t pid = start(commandLine, environment, in, out, err);
    ::close(in);
    ::close(out);
    if (err != out)
        ::close(err);
    // A failed fork leaves status -1 and both outputs empty.
    if (pid < 0)
        return outcome;
    outcome.status = waitForEnd(pid);
    outcome.out = contents(capture / "out");
    // With InOutput, err stays empty because everything went to out.
    if (errors == Errors::Apart)
        outcome.err = contents(capture / "err");
    return outcome;
}

std::string deviceTool()
{
    // An unset or empty variable falls back to the path built in.
    const char* other = std::getenv("TAMSIO_DEVICE_UNDER_TEST");
    return other && *other ? other : TAMSIO_DEVICE_PATH;
}

std::vector<std::string> deviceCommandLine(const std::filesystem::path& root, const std::vector<std::string>& arguments)
{
    // --root comes before the caller's arguments: root /tmp/r with { "init" } gives { tool,
    // "--root", "/tmp/r", "init" }.
    std::vector<std::string> words { deviceTool(), "--root", root.string() };
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

ProcessOutcome runDevice(const std::filesystem::path& root, const std::vector<std::string>& arguments,
    const std::map<std::string, std::string>& environment, const std::string& input, Errors errors)
{
    return runProgram(deviceCommandLine(root, arguments), environment, input, errors);
}

RunningProgram::RunningProgram(
    const std::vector<std::string>& commandLine, const std::map<std::string, std::string>& environment)
{
    // The read end becomes the child's standard input and is closed here; the write end stays as
    // m_input for type. Output and error share one file, so output() sees both as they are
    // written.
    int pipe[2];
    // If the pipe cannot be made, m_pid stays -1 and started() is false.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return;
    int out = ::open((m_folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_pid = start(commandLine, environment, pipe[0], out, out);
    ::close(pipe[0]);
    ::close(out);
    m_input = pipe[1];
}

// SIGTERM goes to the program alone, not to its group; finish then closes the input and waits,
// killing the group past the time limit.
RunningProgram::~RunningProgram()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        finish();
    }
    if (m_input >= 0)
        ::close(m_input);
}

// A program that ended early makes the write fail; its broken pipe must not end the test's process.
void RunningProgram::type(const std::string& text)
{
    // SIGPIPE is blocked for this thread only, so a write to a closed pipe fails with EPIPE
    // instead of ending the process.
    sigset_t pipeSignal, saved;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &saved);
    bool broken = false;
    // write may take only part of the text, so the loop resumes from where the last write stopped.
    for (size_t written = 0; m_input >= 0 && written < text.size();) {
        ssize_t count = ::write(m_input, text.data() + written, text.size() - written);
        if (count <= 0) {
            broken = true;
            break;
        }
        written += size_t(count);
    }
    // The blocked SIGPIPE stays pending; taking it with a zero wait keeps it from being delivered
    // once the old mask comes back.
    if (broken) {
        timespec now {};
        ::sigtimedwait(&pipeSignal, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

bool RunningProgram::waitForOutput(const std::string& text) const
{
    // 400 tries 50 ms apart give the 20 s bound; each try reads the output file again from its
    // start.
    for (int i = 0; i < 400; ++i) {
        if (output().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string RunningProgram::output() const { return contents(m_folder / "out"); }

// A second call finds m_input and m_pid already cleared and returns the status it saved the first
// time.
int RunningProgram::finish()
{
    if (m_input >= 0) {
        ::close(m_input);
        m_input = -1;
    }
    if (m_pid > 0) {
        m_status = waitForEnd(m_pid);
        m_pid = -1;
    }
    return m_status;
}

void DeviceProcessTest::turnAdvertisingOff() const
{
    // Replaces the whole settings file with this one key; if its folder does not exist, as when
    // init has not run, nothing is written.
    std::ofstream settings(root() / "var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist");
    settings << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                "<dict><key>adDisabled</key><true/></dict>\n</plist>\n";
}

void DeviceProcessTest::SetUp()
{
    DeviceFixture::SetUp();
    // The environment's own device files are not what init lays out: the device starts from an empty
    // root.
    std::filesystem::remove_all(root() / ".device");
    std::filesystem::remove_all(root() / "var");
    // A failed ASSERT_EQ ends SetUp, and GoogleTest then skips the test body.
    if (m_start == Start::Initialised) {
        auto init = run({ "init", "--quiet" });
        ASSERT_EQ(init.status, 0) << init.err;
    }
}

}
