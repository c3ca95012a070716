#include "PseudoTerminal.h"

#include <chrono>
#include <csignal>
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
    m_child = ::forkpty(&m_terminal, nullptr, nullptr, &size);
    if (m_child != 0)
        return;
    ::setenv("TERM", "xterm-256color", 1);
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
    if (m_child > 0 && ::waitpid(m_child, nullptr, WNOHANG) == 0) {
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
    }
    if (m_terminal >= 0)
        ::close(m_terminal);
}

void PseudoTerminal::type(const std::string& keys)
{
    if (m_terminal >= 0) [[maybe_unused]]
        auto written = ::write(m_terminal, keys.data(), keys.size());
}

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
    ::ioctl(m_terminal, TIOCSWINSZ, &size);
    ::kill(m_child, SIGWINCH);
}

void PseudoTerminal::signal(int signal) { ::kill(m_child, signal); }

bool PseudoTerminal::isInLineMode() const
{
    struct termios modes { };
    if (::tcgetattr(m_terminal, &modes) != 0)
        return false;
    return (modes.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
}

int PseudoTerminal::exitStatus()
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_child > 0 && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(m_child, &status, WNOHANG) == m_child) {
            m_child = -1;
            // What the program drew last (restoring the terminal) is still to be read.
            for (int i = 0; i < 5; ++i)
                readAvailable(20);
            return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        }
        readAvailable(50);
    }
    return -1;
}

}
