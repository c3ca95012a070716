/*
 * Checks platform::HostCommands, the table that maps a command's first word to a handler, its
 * usage line and optional bounds on how many words may follow. Adding a name twice, "help"
 * included, ends the program with a message naming both owners. An Owner alive at the time of
 * adding names the owner, and with none alive the owner is "host". A line is cut at a standing #
 * by withoutComment, split into words by split with double quotes keeping blanks, and handed to
 * run, which checks the word count before calling the handler. Failures go to standard error with
 * the location from setLocation, or are kept in message() with the replies of say, and each adds
 * to failureCount.
 */
#include <CommandLoop/HostCommands.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Two parts of a program offering the same command used to let the later one win silently.
TEST(HostCommandsDeathTest, ACommandRegisteredTwiceStopsTheProgram)
{
    // Each block runs in a child process, so neither the program ending nor the names the third
    // block adds to the shared table reach this process or the later tests; the second argument is
    // matched as a regular expression against what the child writes to standard error.
    EXPECT_DEATH(
        {
            platform::HostCommands commands;
            commands.add("fetch", "fetch: one", [](auto&) {});
            commands.add("fetch", "fetch: two", [](auto&) {});
        },
        "\"fetch\" is registered twice");
    // A fresh table dies on its first add of "help", so that name is taken before any add is made.
    EXPECT_DEATH(
        {
            platform::HostCommands commands;
            commands.add("help", "help: mine", [](auto&) {});
        },
        "\"help\" is registered twice");
    // A kit installed into a host that means the word its own way names both owners, and stops at
    // the assertion.
    EXPECT_DEATH(
        {
            auto& commands = platform::HostCommands::shared();
            {
                platform::HostCommands::Owner owner("Settings");
                commands.add("press", "press ID: press a row", [](auto&) {});
            }
            platform::HostCommands::Owner owner("screen");
            commands.add("press", "press TEXT: press a button", [](auto&) {});
        },
        "\"press\" is registered twice: by screen, and first by Settings(.|\n)*assertion failed");
}

// The table gives each name once, with the owner in effect when it was added, sorted by name
// rather than by the order of adding: "mail", added third, comes first.
TEST(HostCommandsTest, TheTableListsEachCommandOnceWithItsOwner)
{
    // shared() is one table for the whole process, so the exact comparison at the end holds only
    // because the death tests made their registrations on it in child processes.
    auto& commands = platform::HostCommands::shared();
    commands.add("rows", "rows: list the rows", [](auto&) {});
    {
        // An Owner names the owner of every add made while it lives.
        platform::HostCommands::Owner kit("screen");
        commands.add("swipe", "swipe left|right: turn", [](auto&) {});
        {
            // The inner owner takes over for "mail"; when it ends, "screen" is in effect again, as
            // "tap" shows.
            platform::HostCommands::Owner inner("mail sheet");
            commands.add("mail", "mail send|cancel: finish", [](auto&) {});
        }
        commands.add("tap", "tap SECTION ROW: tap", [](auto&) {});
    }
    // With no Owner alive, the name is listed as owned by "host".
    commands.add("rotate", "rotate N: turn the device", [](auto&) {});
    using Listing = platform::HostCommands::Listing;
    EXPECT_EQ(commands.table(),
        (std::vector<Listing> { { "mail", "mail sheet" }, { "rotate", "host" }, { "rows", "host" },
            { "swipe", "screen" }, { "tap", "screen" } }));
}

TEST(HostCommandsTest, AWrongNumberOfWordsFailsWithTheUsageAndRunsNothing)
{
    platform::HostCommands commands;
    int runs = 0;
    // The pair bounds the words after the name, here exactly two; the handler counts its calls so
    // the test can see that a rejected line runs nothing.
    commands.add("tap", "tap SECTION ROW: tap a row", [&](auto&) { ++runs; }, { 2, 2 });

    testing::internal::CaptureStderr();
    // run answers true because "tap" is a command, even though the line fails its word count: true
    // tells the line was handled, not that it succeeded.
    EXPECT_TRUE(commands.run("tap 1"));
    EXPECT_TRUE(commands.run("tap 1 2 3"));
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(commands.failureCount(), 2u);
    // The usage shown is the usage text up to its colon, "tap SECTION ROW", after "error: usage:
    // ".
    EXPECT_NE(errors.find("error: usage: tap SECTION ROW\n"), std::string::npos) << errors;

    // Leading, trailing and repeated blanks separate words without making empty ones, so this is
    // two words after the name.
    EXPECT_TRUE(commands.run("  tap   0  1 "));
    EXPECT_EQ(runs, 1);
    // An unknown first word gives false, leaving the caller to treat the line as no command.
    EXPECT_FALSE(commands.run("tab 0 1")) << "not a command";
}

TEST(HostCommandsTest, FailuresOfAScriptNameTheirLineAndKeptRepliesWaitForTheScreen)
{
    platform::HostCommands commands;
    commands.setLocation("line 7");
    testing::internal::CaptureStderr();
    // With a location set, each failure line reads "error: ", then the location, ": ", then the
    // text.
    commands.fail("wait: \"abc\" is not a duration");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: line 7: wait: \"abc\" is not a duration\n");

    commands.setRepliesKept(true);
    commands.say("fetch result: newData");
    commands.fail("choose: no row \"nope\" in the menu");
    EXPECT_EQ(commands.message(), "fetch result: newData\nerror: choose: no row \"nope\" in the menu");
    // Both failures count, the written one and the kept one; say adds nothing.
    EXPECT_EQ(commands.failureCount(), 2u);
}

// A word in double quotes keeps its blanks ("Time left", a title of a list); a quote that closes no word
// is a letter like any other.
struct QuotedLine {
    // Suffix of the test's name, taken by the lambda at the end of the instantiation.
    const char* name;
    const char* line;
    // The words split must return, in order.
    std::vector<std::string> words;
};

class QuotedWordsTest : public ::testing::TestWithParam<QuotedLine> { };

TEST_P(QuotedWordsTest, SplitAsTyped) { EXPECT_EQ(platform::HostCommands::split(GetParam().line), GetParam().words); }

// An unclosed quote stays a letter and the blank still splits; a quote closed in the middle of a
// word, as in "un"closed, leaves the whole word as typed; a quoted word standing alone, even "hi"
// among others, loses its quotes, and "" gives an empty word.
INSTANTIATE_TEST_SUITE_P(Cases, QuotedWordsTest,
    ::testing::Values(QuotedLine { "Plain", "  tap   0  1 ", { "tap", "0", "1" } },
        QuotedLine { "TitleWithBlanks", "set statusType \"Time left\"", { "set", "statusType", "Time left" } },
        QuotedLine { "EmptyQuotes", "field email \"\"", { "field", "email", "" } },
        QuotedLine { "QuotesInsideAWord", "field message He said \"hi\" there",
            { "field", "message", "He", "said", "hi", "there" } },
        QuotedLine { "UnclosedQuote", "set a \"open word", { "set", "a", "\"open", "word" } },
        QuotedLine { "QuoteClosingNoWord", "set a \"un\"closed", { "set", "a", "\"un\"closed" } }),
    [](const auto& info) { return std::string(info.param.name); });

// A comment is a line that starts with #, or what follows a # standing as a word; a # inside a word or
// a quoted word is text that a command takes ("field message Issue #5").
struct CommentedLine {
    const char* name;
    const char* line;
    // What withoutComment must return, the blanks before the # included.
    const char* kept;
};

class CommentTest : public ::testing::TestWithParam<CommentedLine> { };

TEST_P(CommentTest, EndsTheLine)
{
    EXPECT_EQ(platform::HostCommands::withoutComment(GetParam().line), GetParam().kept);
}

// A # standing as a word ends the line, but one glued to a word, at its start ("#5") or end
// ("C#"), stays text; in HashInQuotes the first # sits in a quoted word and only the second ends
// the line, and an indented whole-line comment keeps its leading blanks.
INSTANTIATE_TEST_SUITE_P(Cases, CommentTest,
    ::testing::Values(CommentedLine { "WholeLine", "# the raw-data page next", "" },
        CommentedLine { "WholeLineIndented", "   #menu", "   " },
        CommentedLine { "AfterACommand", "snapshot # the screen now", "snapshot " },
        CommentedLine { "HashInsideAWord", "field message Issue #5 again", "field message Issue #5 again" },
        CommentedLine { "HashEndingAWord", "field name C#", "field name C#" },
        CommentedLine { "HashInQuotes", "field message \"see # here\" # a note", "field message \"see # here\" " },
        CommentedLine { "NoComment", "tap 0 1", "tap 0 1" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostCommandsTest, ACommandTakesAQuotedWordAsOne)
{
    platform::HostCommands commands;
    std::vector<std::string> taken;
    // The handler gets the words after the name, without "set", and the quoted value arrives as
    // one word with its blank.
    commands.add("set", "set KEY VALUE: change a setting", [&](auto& words) { taken = words; }, { 2, 2 });
    EXPECT_TRUE(commands.run("set statusType \"time left\""));
    EXPECT_EQ(taken, (std::vector<std::string> { "statusType", "time left" }));
    // A line that passes its count and runs leaves no failure behind.
    EXPECT_FALSE(commands.hasFailed());
}

}
