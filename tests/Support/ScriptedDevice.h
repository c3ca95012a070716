#pragma once

// A test that drives the real `tamsio-device` on a device root of its own, laid out by `init` in a
// fresh temporary folder and removed afterwards.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <system_error>

namespace testing_support {

// What a shell command writes to its standard output and error.
inline std::string commandOutput(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        while (size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, count);
        ::pclose(pipe);
    }
    return text;
}

class ScriptedDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamsio-scripted-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        m_tool = "'" TAMSIO_BINARY_DIR "/bin/tamsio-device' --root '" + m_root.string() + "' ";
        ASSERT_EQ(std::system((m_tool + "init --quiet").c_str()), 0);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // The app run with `script` (printf text, "\\n" between commands) on its standard input.
    std::string runApp(const std::string& script, const std::string& options = {}) const
    {
        return commandOutput("printf '" + script + "' | timeout 60 " + m_tool + "app" + options);
    }

    std::filesystem::path m_root;
    // The device tool with --root, quoted, ready for a subcommand.
    std::string m_tool;
};

}
