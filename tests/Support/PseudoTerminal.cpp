/*
 * Runs a program under forkpty and keeps every byte it draws in one growing buffer, to which type,
 * paste, waitFor, screen and exitStatus all add as they poll the terminal's master side. Each
 * terminal size is recorded with the output offset it starts at. That lets a separate emulator
 * process, started on the first screen() call, be replayed the bytes with resize commands at the
 * right points. m_fed and m_sizesFed mark what the emulator already has, so each screen() sends
 * only new bytes and sizes, then asks for the screen and parses the single JSON line back.
 */
#include "PseudoTerminal.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace testing_support {

PseudoTerminal::PseudoTerminal(const std::vector<std::string>& arguments, int columns, int rows,
    const std::map<std::string, std::string>& environment)
{
    struct winsize size { };
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    // The first size starts at byte 0; startEmulator passes it on the emulator's command line and
    // feedEmulator replays only the later entries.
    m_sizes.emplace_back(0, columns, rows);
    // forkpty returns the child's pid (or -1) in the parent and 0 in the child, so only the child
    // goes on to set up its environment and exec; its controlling terminal already has this size.
    m_child = ::forkpty(&m_terminal, nullptr, nullptr, &size);
    if (m_child != 0)
        return;
    ::setenv("TERM", "xterm-256color", 1);
    // Applied after TERM, so an entry named TERM replaces it.
    for (const auto& [name, value] : environment)
        ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

PseudoTerminal::~PseudoTerminal()
{
    // WNOHANG returns 0 only while the child still runs, so a child already collected is neither
    // killed nor waited for again.
    if (m_child > 0 && ::waitpid(m_child, nullptr, WNOHANG) == 0) {
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
    }
    if (m_terminal >= 0)
        ::close(m_terminal);
    if (m_toEmulator >= 0)
        ::close(m_toEmulator);
    // fclose also closes the pipe descriptor that fdopen handed to m_fromEmulator.
    if (m_fromEmulator)
        ::fclose(m_fromEmulator);
    if (m_emulator > 0)
        ::waitpid(m_emulator, nullptr, 0);
}

void PseudoTerminal::type(const std::string& keys)
{
    if (m_terminal >= 0) [[maybe_unused]]
        auto written = ::write(m_terminal, keys.data(), keys.size());
}

void PseudoTerminal::paste(const std::string& text)
{
    if (m_terminal < 0)
        return;
    // Non-blocking, so a full terminal makes write return short instead of stalling between polls;
    // the old flags are restored afterwards.
    int flags = ::fcntl(m_terminal, F_GETFL);
    ::fcntl(m_terminal, F_SETFL, flags | O_NONBLOCK);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    size_t written = 0;
    while (written < text.size() && std::chrono::steady_clock::now() < deadline) {
        // Both directions are polled: reading what the program echoes frees the terminal so it can
        // take more of the text.
        pollfd terminal { m_terminal, POLLIN | POLLOUT, 0 };
        if (::poll(&terminal, 1, 100) <= 0)
            continue;
        if (terminal.revents & POLLIN) {
            char buffer[65536];
            ssize_t count = ::read(m_terminal, buffer, sizeof buffer);
            if (count > 0)
                m_output.append(buffer, size_t(count));
        }
        if (terminal.revents & POLLOUT) {
            // At most 4096 bytes per write; a 10000-byte text goes as 4096, 4096 and 1808 when
            // each is taken whole.
            ssize_t count = ::write(m_terminal, text.data() + written, std::min<size_t>(4096, text.size() - written));
            if (count > 0)
                written += size_t(count);
        }
        // A hangup or error ends the paste with the rest of the text unwritten.
        if (terminal.revents & (POLLHUP | POLLERR))
            break;
    }
    ::fcntl(m_terminal, F_SETFL, flags);
}

// One read of up to 8192 bytes; callers loop for more, and a timeout of 0 takes only what is
// already waiting.
void PseudoTerminal::readAvailable(int timeoutMilliseconds)
{
    pollfd input { m_terminal, POLLIN, 0 };
    if (::poll(&input, 1, timeoutMilliseconds) <= 0)
        return;
    char buffer[8192];
    ssize_t count = ::read(m_terminal, buffer, sizeof buffer);
    if (count > 0)
        m_output.append(buffer, size_t(count));
}

bool PseudoTerminal::waitFor(const std::string& text)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_terminal >= 0) {
        // The search starts after the previous match, so waiting twice for a prompt needs two
        // prompts in the output.
        if (size_t found = m_output.find(text, m_seen); found != std::string::npos) {
            m_seen = found + text.size();
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        readAvailable(100);
    }
    return false;
}

void PseudoTerminal::resize(int columns, int rows)
{
    struct winsize size { };
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    // What was drawn before the resize belongs to the old size.
    readAvailable(50);
    // The new size applies from the current end of output; feedEmulator gives the emulator the
    // bytes before this offset at the old size.
    m_sizes.emplace_back(m_output.size(), columns, rows);
    ::ioctl(m_terminal, TIOCSWINSZ, &size);
    ::kill(m_child, SIGWINCH);
}

bool PseudoTerminal::startEmulator()
{
    if (m_emulator > 0)
        return true;
    int input[2], output[2];
    // O_CLOEXEC keeps these ends out of other programs; dup2 in the child makes copies without the
    // flag for its standard input and output.
    if (::pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }
    auto [offset, columns, rows] = m_sizes.front();
    std::string columnsText = std::to_string(columns), rowsText = std::to_string(rows);
    m_emulator = ::fork();
    if (m_emulator == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        // Debian's python3-pyte is installed for the system's Python, not for one a user put first.
        const char* argv[]
            = { "/usr/bin/python3", TAMSIO_TERMINAL_SCREEN_SCRIPT, columnsText.c_str(), rowsText.c_str(), nullptr };
        ::execv(argv[0], const_cast<char**>(argv));
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    // The parent keeps only the write end of the emulator's input and the read end of its output.
    m_toEmulator = input[1];
    m_fromEmulator = ::fdopen(output[0], "r");
    // The first size went on the command line, so feeding starts at the second entry.
    m_sizesFed = 1;
    return m_emulator > 0 && m_fromEmulator;
}

void PseudoTerminal::feedEmulator()
{
    // Writes until every byte has gone, since a pipe may take only part at a time; it gives up at
    // the first failed write.
    auto send = [this](const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t written = ::write(m_toEmulator, bytes.data() + done, bytes.size() - done);
            if (written <= 0)
                return;
            done += size_t(written);
        }
    };
    auto feedUpTo = [&](size_t end) {
        if (end > m_fed) {
            // Data goes as "D", the byte count, a newline and the raw bytes; five new bytes
            // "hello" become "D 5\nhello".
            send("D " + std::to_string(end - m_fed) + "\n" + m_output.substr(m_fed, end - m_fed));
            m_fed = end;
        }
    };
    // Each recorded size is sent at its place in the stream: the bytes up to its offset, then "R
    // columns rows".
    for (; m_sizesFed < m_sizes.size(); ++m_sizesFed) {
        auto [offset, columns, rows] = m_sizes[m_sizesFed];
        feedUpTo(offset);
        send("R " + std::to_string(columns) + " " + std::to_string(rows) + "\n");
    }
    feedUpTo(m_output.size());
}

TerminalScreen PseudoTerminal::screen()
{
    readAvailable(0);
    if (!startEmulator())
        return {};
    feedEmulator();
    static constexpr char ask[] = "S\n";
    if (::write(m_toEmulator, ask, sizeof ask - 1) != sizeof ask - 1)
        return {};
    std::string line;
    char buffer[65536];
    // fgets returns a long line in pieces; they are joined until the newline arrives or the stream
    // ends.
    while (::fgets(buffer, sizeof buffer, m_fromEmulator)) {
        line += buffer;
        if (line.ends_with('\n'))
            break;
    }
    // An empty or malformed reply gives an empty screen.
    return TerminalScreen::fromJSON(line);
}

bool PseudoTerminal::waitForScreen(const std::string& text)
{
    return waitForScreen([&](const TerminalScreen& screen) { return screen.contains(text); });
}

bool PseudoTerminal::waitForScreen(const std::function<bool(const TerminalScreen&)>& shows)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_terminal >= 0) {
        // Each round rebuilds the screen from all output read so far.
        if (shows(screen()))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        readAvailable(100);
    }
    return false;
}

void PseudoTerminal::signal(int signal) { ::kill(m_child, signal); }

bool PseudoTerminal::isInLineMode() const
{
    struct termios modes { };
    if (::tcgetattr(m_terminal, &modes) != 0)
        return false;
    // Both canonical input and echo must be on; a program that switched to raw mode clears ICANON
    // and fails this.
    return (modes.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
}

int PseudoTerminal::exitStatus()
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_child > 0 && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(m_child, &status, WNOHANG) == m_child) {
            // Cleared so the destructor neither kills nor waits for a child already collected.
            m_child = -1;
            // What the program drew last (restoring the terminal) is still to be read.
            for (int i = 0; i < 5; ++i)
                readAvailable(20);
            // Exiting with 3 gives 3 and being killed by signal 15 gives 143; any other change of
            // state gives -1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        }
        readAvailable(50);
    }
    return -1;
}

}
