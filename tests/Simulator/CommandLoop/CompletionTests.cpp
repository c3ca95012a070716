// Tab's completion of a typed command line, and the keys read from what a terminal sent at once.

#include <CommandLoop/HostCommands.h>
#include <CommandLoop/Terminal.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::HostCommands;

// replacedCharacters counts the characters before the cursor that replacement takes the place of.
// choices lists the candidates only when more than one remains.
struct CompletionCase {
    const char* name;
    const char* typed;
    size_t replacedCharacters;
    const char* replacement;
    std::vector<std::string> choices;
};

class CompletionTest : public ::testing::TestWithParam<CompletionCase> {
protected:
    void SetUp() override
    {
        // Words after a command come from its usage text, as with 'left|right' and '[up|down]', or
        // from offerWords callbacks. A callback is given the words typed after the command name.
        auto none = [](const std::vector<std::string>&) {};
        m_commands.add("choose", "choose [ROW]: choose a row", none);
        m_commands.add("close", "close: close the menu", none, { 0, 0 });
        m_commands.add("swipe", "swipe left|right: page", none, { 1, 1 });
        m_commands.add("menu", "menu [up|down]: open the menu", none, { 0, 1 });
        m_commands.add("tap", "tap SECTION ROW: tap a row", none, { 2, 2 });
        m_commands.add("set", "set KEY VALUE: change a setting", none, { 2, 2 });
        // Page names are offered only for the first argument. help and quit are never added here,
        // yet they appear among all commands, so HostCommands supplies them itself.
        m_commands.offerWords("choose", [](const std::vector<std::string>& before) {
            return before.empty() ? std::vector<std::string> { "WearLevel", "runtime", "RawData", "Réglages" }
                                  : std::vector<std::string>();
        });
        // What is offered depends on the first word. statusType offers texts, some with blanks,
        // and statusTypeCharging offers numbers out of order so the sorting can be checked.
        m_commands.offerWords("set", [](const std::vector<std::string>& before) {
            if (before.empty())
                return std::vector<std::string> { "statusType", "statusTypeCharging", "enabled" };
            if (before[0] == "statusType")
                return std::vector<std::string> { "0", "Percentage", "Time left", "Time to full" };
            if (before[0] == "statusTypeCharging")
                return std::vector<std::string> { "10", "-1", "2", "Charge", "11", "0", "1" };
            return std::vector<std::string>();
        });
    }

    HostCommands m_commands;
};

TEST_P(CompletionTest, CompletesTheWordBeforeTheCursor)
{
    // Completion works on the whole typed line, with the cursor taken to be at its end.
    auto completion = m_commands.complete(GetParam().typed);
    EXPECT_EQ(completion.replacedCharacters, GetParam().replacedCharacters);
    EXPECT_EQ(completion.replacement, GetParam().replacement);
    EXPECT_EQ(completion.choices, GetParam().choices);
}

// The quoted case replaces 7 characters, the opening quote and 'Time l'. With several matches only
// the shared part is inserted, without a trailing blank or closing quote: 'status' gives
// 'statusType' and 'T' gives '"Time '. Numbers sort by value before words. After '1' the choices
// '1', '10' and '11' share nothing beyond what was typed, so nothing is replaced.
INSTANTIATE_TEST_SUITE_P(Cases, CompletionTest,
    ::testing::Values(
        // One match: the word whole, and a blank for the next.
        CompletionCase { "CommandName", "cho", 3, "choose ", {} },
        CompletionCase { "PageName", "choose Ra", 2, "RawData ", {} },
        CompletionCase { "WithoutRegardToCase", "choose ra", 2, "RawData ", {} },
        CompletionCase { "WordOfTheUsage", "swipe l", 1, "left ", {} },
        CompletionCase { "OptionalWordOfTheUsage", "menu d", 1, "down ", {} },
        CompletionCase { "SettingKey", "set en", 2, "enabled ", {} },
        CompletionCase { "ValueOfTheRow", "set statusType Perc", 4, "Percentage ", {} },
        CompletionCase { "ValueWithBlanksComesQuoted", "set statusType \"Time l", 7, "\"Time left\" ", {} },
        CompletionCase { "AccentedWord", "choose ré", 2, "Réglages ", {} },
        // Several: the part they share, and the list.
        CompletionCase { "NoLongerSharedPart", "c", 0, "", { "choose", "close" } },
        CompletionCase { "LongerSharedPart", "set status", 6, "statusType", { "statusType", "statusTypeCharging" } },
        CompletionCase {
            "SharedPartOfQuotedValues", "set statusType T", 1, "\"Time ", { "Time left", "Time to full" } },
        CompletionCase { "OneOfTwoCommands", "cl", 2, "close ", {} },
        CompletionCase { "EveryCommandOnAnEmptyLine", "", 0, "",
            { "choose", "close", "help", "menu", "quit", "set", "swipe", "tap" } },
        CompletionCase { "EveryWordAfterABlank", "swipe ", 0, "", { "left", "right" } },
        CompletionCase { "NumbersInTheirOrderBeforeWords", "set statusTypeCharging ", 0, "",
            { "-1", "0", "1", "2", "10", "11", "Charge" } },
        CompletionCase { "NumbersWithASharedBeginning", "set statusTypeCharging 1", 0, "", { "1", "10", "11" } },
        // None: nothing changes.
        CompletionCase { "NoSuchCommand", "xyz", 0, "", {} },
        CompletionCase { "PlaceholderOffersNothing", "tap ", 0, "", {} },
        CompletionCase { "BeyondTheUsage", "swipe left ", 0, "", {} },
        CompletionCase { "UnknownCommandsWords", "frob a", 0, "", {} }),
    [](const auto& info) { return std::string(info.param.name); });

// input is what one read from the terminal returned, and keys are the pieces splitKeys must cut it
// into.
struct KeysCase {
    const char* name;
    std::string input;
    std::vector<std::string> keys;
};

class TerminalKeysTest : public ::testing::TestWithParam<KeysCase> { };

TEST_P(TerminalKeysTest, SplitsWhatATerminalSentIntoKeys)
{
    EXPECT_EQ(platform::Terminal::splitKeys(GetParam().input), GetParam().keys);
}

// Escape sequences stay whole: '[' sequences up to their final letter or '~', 'O' sequences, and
// mouse reports. An ESC alone, or one followed by a letter, is a key of its own. A cut sequence or
// cut UTF-8 character is kept as one key, not dropped.
INSTANTIATE_TEST_SUITE_P(Cases, TerminalKeysTest,
    ::testing::Values(KeysCase { "Letters", "qj", { "q", "j" } },
        KeysCase { "Arrows", "\033[A\033[B", { "\033[A", "\033[B" } },
        KeysCase { "ApplicationArrows", "\033OA\033OB", { "\033OA", "\033OB" } },
        KeysCase { "PageDownAndEsc", "\033[6~\033", { "\033[6~", "\033" } }, KeysCase { "LoneEsc", "\033", { "\033" } },
        KeysCase { "EscThenLetter", "\033q", { "\033", "q" } },
        KeysCase { "MouseReport", "\033[<64;10;5M", { "\033[<64;10;5M" } },
        KeysCase { "CutSequence", "\033[5", { "\033[5" } }, KeysCase { "Utf8", "é\003", { "é", "\003" } },
        KeysCase { "CutUtf8", "\xC3", { "\xC3" } }),
    [](const auto& info) { return std::string(info.param.name); });

}
