// The app in a terminal: a pseudo-terminal stands in for the owner's, so the screen, the keys and the
// typed commands are exercised exactly as scripts/run offers them.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class AppTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamsio-terminal-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        std::string init = "'" + tool() + "' --root '" + m_root.string() + "' init --quiet";
        ASSERT_EQ(std::system(init.c_str()), 0);

        struct winsize size {
            60, 120, 0, 0
        };
        m_child = ::forkpty(&m_terminal, nullptr, nullptr, &size);
        ASSERT_GE(m_child, 0);
        if (m_child == 0) {
            ::execl(tool().c_str(), "tamsio-device", "--root", m_root.c_str(), "app", nullptr);
            ::_exit(127);
        }
    }

    void TearDown() override
    {
        if (m_child > 0 && ::waitpid(m_child, nullptr, WNOHANG) == 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        if (m_terminal >= 0)
            ::close(m_terminal);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    static std::string tool() { return TAMSIO_BINARY_DIR "/bin/tamsio-device"; }

    void type(const std::string& keys)
    {
        ASSERT_EQ(::write(m_terminal, keys.data(), keys.size()), ssize_t(keys.size()));
    }

    // Reads what the app draws until `text` appears after the last call (up to 20 s); true when it did.
    bool waitFor(const std::string& text)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (m_screen.find(text, m_seen) != std::string::npos) {
                m_seen = m_screen.find(text, m_seen) + text.size();
                return true;
            }
            pollfd input { m_terminal, POLLIN, 0 };
            if (::poll(&input, 1, 100) <= 0)
                continue;
            char buffer[4096];
            ssize_t n = ::read(m_terminal, buffer, sizeof buffer);
            if (n <= 0)
                break;
            m_screen.append(buffer, size_t(n));
        }
        return false;
    }

    int exitStatus()
    {
        for (int i = 0; i < 200; ++i) {
            int status = 0;
            if (::waitpid(m_child, &status, WNOHANG) == m_child) {
                m_child = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            char buffer[4096];
            [[maybe_unused]] auto ignored = ::read(m_terminal, buffer, sizeof buffer);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    std::filesystem::path m_root;
    pid_t m_child { -1 };
    int m_terminal { -1 };
    std::string m_screen;
    size_t m_seen { 0 };
};

TEST_F(AppTerminal, ShowsTheScreenAndTheReadingAndFollowsKeysAndTypedCommands)
{
    ASSERT_TRUE(waitFor("Runtime")) << m_screen;
    ASSERT_TRUE(waitFor("29.5 °C")) << m_screen;
    ASSERT_TRUE(waitFor("> ")) << m_screen;

    type("\t");
    EXPECT_TRUE(waitFor("side menu")) << m_screen;
    type("\033");
    type("\033[C");
    EXPECT_TRUE(waitFor("Raw Data")) << m_screen;

    type("help\r");
    EXPECT_TRUE(waitFor("keys:")) << m_screen;
    type("quit\r");
    EXPECT_EQ(exitStatus(), 0);
}

}
