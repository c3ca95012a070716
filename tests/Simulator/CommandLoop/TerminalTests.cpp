/*
 * Checks that Terminal::colours and Terminal::isAddressable follow TERM, COLORTERM and NO_COLOR:
 * each case sets the three variables in SetUp, and TearDown puts back what the process had before.
 */
#include <CommandLoop/Terminal.h>

#include "Support/TestNames.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using platform::Terminal;

// An empty optional means the variable is unset, which differs from an empty value.
struct ColoursCase {
    std::optional<std::string> term;
    std::optional<std::string> colorTerm;
    std::optional<std::string> noColor;
    Terminal::Colours colours;
    bool addressable;
};

class TerminalColoursTest : public ::testing::TestWithParam<ColoursCase> {
protected:
    void SetUp() override
    {
        // Values are saved before the case overwrites them, so a variable that was absent is unset
        // again afterwards rather than left empty.
        for (const char* name : { "TERM", "COLORTERM", "NO_COLOR" }) {
            const char* value = std::getenv(name);
            m_saved.push_back({ name, value ? std::optional<std::string>(value) : std::nullopt });
        }
        set("TERM", GetParam().term);
        set("COLORTERM", GetParam().colorTerm);
        set("NO_COLOR", GetParam().noColor);
    }
    void TearDown() override
    {
        for (auto& [name, value] : m_saved)
            set(name, value);
    }
    static void set(const std::string& name, const std::optional<std::string>& value)
    {
        // setenv with 1 replaces a value already there; nullopt removes the variable.
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_P(TerminalColoursTest, FollowsTheTerminalsNameAndTheOwnersWish)
{
    EXPECT_EQ(Terminal::colours(), GetParam().colours);
    EXPECT_EQ(Terminal::isAddressable(), GetParam().addressable);
}

using C = Terminal::Colours;
// COLORTERM of "truecolor" or "24bit" lifts even plain "xterm" to 24-bit colour; a non-empty
// NO_COLOR turns colours off but leaves the terminal addressable; "dumb" or no TERM gives neither
// colours nor addressing, whatever COLORTERM says.
INSTANTIATE_TEST_SUITE_P(Environments, TerminalColoursTest,
    ::testing::Values(ColoursCase { "xterm-256color", std::nullopt, std::nullopt, C::Palette256, true },
        ColoursCase { "xterm-256color", "truecolor", std::nullopt, C::TrueColour, true },
        ColoursCase { "xterm", "24bit", std::nullopt, C::TrueColour, true },
        ColoursCase { "xterm-256color", "truecolor", "1", C::None, true },
        // An empty NO_COLOR is as if it were not set.
        ColoursCase { "xterm-256color", std::nullopt, "", C::Palette256, true },
        ColoursCase { "dumb", "truecolor", std::nullopt, C::None, false },
        ColoursCase { std::nullopt, std::nullopt, std::nullopt, C::None, false }),
    [](const auto& info) {
        // Builds each case's name from the three values, with "unset" standing for an absent one.
        return testing_support::testName(info.param.term.value_or("unset"), "colorterm",
            info.param.colorTerm.value_or("unset"), "nocolor", info.param.noColor.value_or("unset"));
    });

}
