// The app's keys in a terminal, as the owner meets them: the side menu by the arrow keys and Enter, Tab's
// completion, the help over the screen, Ctrl-C, a resize, a long wait. Each screen is read cell by cell
// through a terminal emulator.

#include <Support/CostBound.h>
#include <Support/DeviceProcess.h>
#include <Support/PseudoTerminal.h>
#include <Support/TestNames.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using testing_support::PseudoTerminal;
using testing_support::TerminalScreen;

constexpr const char* kPrompt = "Tamsio_Ruzuz> ";

std::string trimmed(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

class AppTerminalKeys : public testing_support::DeviceProcessTest {
protected:
    void SetUp() override
    {
        DeviceProcessTest::SetUp();
        turnAdvertisingOff();
    }

    // The app in a terminal of `columns` by `rows`, on a clock that stands still unless told to move,
    // so a screen can be compared with a later one cell by cell.
    std::unique_ptr<PseudoTerminal> start(int columns, int rows, std::map<std::string, std::string> environment = {})
    {
        environment.emplace("TAMSIO_CLOCK", "manual");
        auto terminal = std::make_unique<PseudoTerminal>(commandLine({ "app" }), columns, rows, environment);
        EXPECT_TRUE(terminal->waitForScreen([&](const TerminalScreen& screen) {
            return screen.line(rows - 1).starts_with(kPrompt) && screen.contains("Runtime");
        })) << terminal->screen().text();
        return terminal;
    }

    static bool commandLineShows(const TerminalScreen& screen, const std::string& typed)
    {
        return trimmed(screen.line(screen.rows() - 1)) == trimmed(kPrompt + typed);
    }

    // A reply is shown under the screen, above the command line.
    static void expectReplyUnderTheScreen(const TerminalScreen& screen, const std::string& reply)
    {
        auto found = screen.find(reply);
        ASSERT_TRUE(found) << screen.text();
        auto title = screen.find("Runtime");
        EXPECT_TRUE(!title || title->second < found->second) << screen.text();
        EXPECT_LT(found->second, screen.rows() - 1) << screen.text();
    }

    static void quit(PseudoTerminal& terminal)
    {
        terminal.type("\025quit\r");
        EXPECT_EQ(terminal.exitStatus(), 0) << terminal.screen().text();
        EXPECT_TRUE(terminal.isInLineMode());
    }
};

struct TerminalSize {
    int columns;
    int rows;
};

class AppTerminalKeysAtSize : public AppTerminalKeys, public ::testing::WithParamInterface<TerminalSize> { };

TEST_P(AppTerminalKeysAtSize, DownDownEnterInTheSideMenuOpensThePageTwoRowsBelowTheShownOne)
{
    auto [columns, rows] = GetParam();
    auto terminal = start(columns, rows);
    terminal->type("\t");
    ASSERT_TRUE(terminal->waitForScreen("RAW DATA")) << terminal->screen().text();
    terminal->type("\033[B");
    terminal->type("\033[B");
    terminal->type("\r");
    // The menu marks Runtime, the page shown; two rows below it is History.
    ASSERT_TRUE(terminal->waitForScreen([](const TerminalScreen& screen) {
        return screen.contains("History") && !screen.contains("RAW DATA");
    })) << terminal->screen().text();
    auto screen = terminal->screen();
    auto title = screen.find("History");
    ASSERT_TRUE(title);
    EXPECT_LT(title->second, 4) << "the navigation bar's title\n" << screen.text();
    EXPECT_TRUE(commandLineShows(screen, "")) << "Enter chose; no line was entered\n" << screen.text();
    EXPECT_FALSE(screen.contains(kPrompt + std::string("\n"))) << screen.text();
    for (int row = 0; row < rows - 1; ++row)
        EXPECT_EQ(screen.line(row).find(kPrompt), std::string::npos) << "no line was echoed\n" << screen.text();

    // Closed, the up key recalls the line before again.
    terminal->type("time\r");
    terminal->type("\033[A");
    EXPECT_TRUE(terminal->waitForScreen([](const TerminalScreen& screen) { return commandLineShows(screen, "time"); }))
        << terminal->screen().text();
    quit(*terminal);
}

TEST_P(AppTerminalKeysAtSize, HelpOpensOverThePageAndQLeavesThePageAsItWas)
{
    auto [columns, rows] = GetParam();
    auto terminal = start(columns, rows);
    terminal->type("menu\r");
    ASSERT_TRUE(terminal->waitForScreen("RAW DATA")) << terminal->screen().text();
    terminal->type("choose History\r");
    ASSERT_TRUE(terminal->waitForScreen([](const TerminalScreen& screen) {
        return screen.contains("History") && !screen.contains("RAW DATA");
    })) << terminal->screen().text();
    auto before = terminal->screen();

    terminal->type("help\r");
    ASSERT_TRUE(terminal->waitForScreen("q or Esc closes")) << terminal->screen().text();
    auto help = terminal->screen();
    EXPECT_FALSE(help.contains("too small")) << help.text();
    EXPECT_TRUE(help.contains("commands:")) << help.text();
    EXPECT_EQ(help.line(0), before.line(0)) << "the pane lies over the screen, inside the terminal\n" << help.text();
    EXPECT_EQ(help.cell(2, 1).text, "+") << help.text();
    EXPECT_EQ(help.cell(columns - 3, 1).text, "+") << help.text();
    EXPECT_EQ(help.cell(0, 2).text, before.cell(0, 2).text) << "the page shows beside the pane\n" << help.text();

    terminal->type("q");
    auto sameCell = [](const auto& was, const auto& is) {
        return was.text == is.text && was.foreground == is.foreground && was.background == is.background
            && was.bold == is.bold && was.reverse == is.reverse;
    };
    // The page is drawn again in pieces: wait for the whole of it, not only for the pane's last line to go.
    int width = columns;
    int height = rows;
    (void)terminal->waitForScreen([&](const TerminalScreen& screen) {
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                if (!sameCell(before.cell(column, row), screen.cell(column, row)))
                    return false;
            }
        }
        return true;
    });
    auto after = terminal->screen();
    EXPECT_FALSE(after.contains("q or Esc closes")) << after.text();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const auto& was = before.cell(column, row);
            const auto& is = after.cell(column, row);
            EXPECT_TRUE(sameCell(was, is))
                << "cell " << column << "," << row << "\nbefore:\n"
                << before.text() << "after:\n"
                << after.text();
        }
    }
    // Esc closes it too, and snapshot shows its text in the same pane.
    terminal->type("snapshot\r");
    ASSERT_TRUE(terminal->waitForScreen("q or Esc closes")) << terminal->screen().text();
    EXPECT_TRUE(terminal->screen().contains("- snapshot -")) << terminal->screen().text();
    terminal->type("\033");
    EXPECT_TRUE(terminal->waitForScreen([](const TerminalScreen& screen) {
        return !screen.contains("q or Esc closes");
    })) << terminal->screen().text();
    quit(*terminal);
}

TEST_P(AppTerminalKeysAtSize, TabCompletesCommandsAndPageNames)
{
    auto [columns, rows] = GetParam();
    auto terminal = start(columns, rows);
    terminal->type("cho\t");
    ASSERT_TRUE(terminal->waitForScreen([](const TerminalScreen& screen) {
        return commandLineShows(screen, "choose");
    })) << terminal->screen().text();
    auto screen = terminal->screen();
    EXPECT_EQ(screen.line(rows - 1).substr(0, 21), "Tamsio_Ruzuz> choose ");
    EXPECT_EQ(screen.cursor(), std::make_pair(21, rows - 1)) << "a blank follows the command";

    terminal->type("Ra\t");
    ASSERT_TRUE(terminal->waitForScreen([](const TerminalScreen& screen) {
        return commandLineShows(screen, "choose RawData");
    })) << terminal->screen().text();
    EXPECT_EQ(terminal->screen().cursor(), std::make_pair(29, rows - 1));

    // Several matches are listed on the reply row.
    terminal->type("\025c\t");
    ASSERT_TRUE(terminal->waitForScreen("choose  close")) << terminal->screen().text();
    expectReplyUnderTheScreen(terminal->screen(), "choose  close");
    EXPECT_TRUE(commandLineShows(terminal->screen(), "c"));

    // Tab on an empty line still opens the menu.
    terminal->type("\025\t");
    EXPECT_TRUE(terminal->waitForScreen("RAW DATA")) << terminal->screen().text();
    quit(*terminal);
}

TEST_P(AppTerminalKeysAtSize, CtrlCClearsATypedLineAndASecondOnAnEmptyLineQuits)
{
    auto [columns, rows] = GetParam();
    auto terminal = start(columns, rows);
    terminal->type("swipe le");
    ASSERT_TRUE(terminal->waitForScreen([](const TerminalScreen& screen) {
        return commandLineShows(screen, "swipe le");
    })) << terminal->screen().text();
    terminal->type("\003");
    ASSERT_TRUE(terminal->waitForScreen([](const TerminalScreen& screen) { return commandLineShows(screen, ""); }))
        << terminal->screen().text();
    EXPECT_EQ(terminal->screen().cursor(), std::make_pair(14, rows - 1));

    // The app goes on: the next line runs.
    terminal->type("swipe left\r");
    ASSERT_TRUE(terminal->waitForScreen("Raw Data")) << terminal->screen().text();

    terminal->type("\003");
    ASSERT_TRUE(terminal->waitForScreen("Ctrl-C again ends the program")) << terminal->screen().text();
    expectReplyUnderTheScreen(terminal->screen(), "Ctrl-C again ends the program");
    terminal->type("\003");
    EXPECT_EQ(terminal->exitStatus(), 0) << terminal->screen().text();
    EXPECT_TRUE(terminal->isInLineMode());
    EXPECT_FALSE(terminal->screen().isAlternate());
}

// The menu's rows carry numbers, and choose takes the number a row shows: History's is 4, About's 12.
TEST_P(AppTerminalKeysAtSize, ChooseTakesTheNumberTheMenuShows)
{
    auto [columns, rows] = GetParam();
    auto terminal = start(columns, rows);
    auto numberShownBefore = [](const TerminalScreen& screen, const std::string& title) {
        auto at = screen.find(title);
        if (!at)
            return std::string();
        std::string before = screen.line(at->second).substr(0, size_t(at->first));
        size_t end = before.find_last_of("0123456789");
        if (end == std::string::npos)
            return std::string();
        size_t start = before.find_last_not_of("0123456789", end);
        return before.substr(start + 1, end - start);
    };
    terminal->type("menu\r");
    ASSERT_TRUE(terminal->waitForScreen("ABOUT")) << terminal->screen().text();
    EXPECT_EQ(numberShownBefore(terminal->screen(), "HISTORY"), "4") << terminal->screen().text();
    EXPECT_EQ(numberShownBefore(terminal->screen(), "ABOUT"), "12") << terminal->screen().text();
    terminal->type("choose 4\r");
    ASSERT_TRUE(terminal->waitForScreen([](const TerminalScreen& screen) {
        auto title = screen.find("History");
        return title && title->second < 4 && !screen.contains("RAW DATA");
    })) << terminal->screen().text();
    terminal->type("menu\r");
    ASSERT_TRUE(terminal->waitForScreen("ABOUT")) << terminal->screen().text();
    terminal->type("choose 12\r");
    ASSERT_TRUE(terminal->waitForScreen([](const TerminalScreen& screen) {
        auto title = screen.find("About");
        return title && title->second < 4 && !screen.contains("RAW DATA");
    })) << terminal->screen().text();
    terminal->type("menu\r");
    ASSERT_TRUE(terminal->waitForScreen("ABOUT")) << terminal->screen().text();
    terminal->type("choose 13\r");
    EXPECT_TRUE(terminal->waitForScreen("its rows on screen are numbered 1 to 12")) << terminal->screen().text();
    quit(*terminal);
}

// snapshot --json opens in the pane a member a line, so no line of the pane breaks inside a name, a
// word or a number: each begins as a line of JSON begins.
TEST_P(AppTerminalKeysAtSize, SnapshotJsonInThePaneBreaksNoWord)
{
    auto [columns, rows] = GetParam();
    auto terminal = start(columns, rows);
    terminal->type("snapshot --json\r");
    ASSERT_TRUE(terminal->waitForScreen("q or Esc closes")) << terminal->screen().text();
    ASSERT_TRUE(terminal->waitForScreen("\"kind\": \"UIWindow\"")) << terminal->screen().text();
    auto screen = terminal->screen();
    int inside = 0;
    for (int row = 0; row < rows - 1; ++row) {
        std::string line = screen.line(row);
        size_t open = line.find("| ");
        size_t close = line.rfind(" |");
        if (open == std::string::npos || close == std::string::npos || close <= open)
            continue;
        std::string text = trimmed(line.substr(open + 2, close - open - 2));
        text.erase(0, text.find_first_not_of(' '));
        if (text.empty())
            continue;
        ++inside;
        EXPECT_NE(std::string("\"{}[]-0123456789tfn").find(text[0]), std::string::npos)
            << "a line of the pane begins inside a word: " << text << "\n"
            << screen.text();
    }
    EXPECT_GT(inside, 5) << screen.text();
    terminal->type("q");
    quit(*terminal);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AppTerminalKeysAtSize,
    ::testing::Values(TerminalSize { 100, 30 }, TerminalSize { 200, 50 }),
    [](const auto& info) { return testing_support::testName(info.param.columns, "x", info.param.rows); });

TEST_F(AppTerminalKeys, AResizeDrawsTheScreenAndThePromptWithWhatWasTyped)
{
    auto terminal = start(100, 30);
    terminal->type("choose Raw");
    ASSERT_TRUE(terminal->waitForScreen([](const TerminalScreen& screen) {
        return commandLineShows(screen, "choose Raw");
    })) << terminal->screen().text();
    for (auto size : { TerminalSize { 200, 50 }, TerminalSize { 100, 30 } }) {
        terminal->resize(size.columns, size.rows);
        ASSERT_TRUE(terminal->waitForScreen([&](const TerminalScreen& screen) {
            return screen.rows() == size.rows && commandLineShows(screen, "choose Raw") && screen.contains("Runtime");
        })) << terminal->screen().text();
        auto screen = terminal->screen();
        EXPECT_EQ(screen.cursor(), std::make_pair(24, size.rows - 1)) << screen.text();
        auto title = screen.find("Runtime");
        ASSERT_TRUE(title) << screen.text();
        EXPECT_LT(title->second, 4) << "the screen from its first rows\n" << screen.text();
    }
    // What was typed is still the line's.
    terminal->type("Data\r");
    EXPECT_TRUE(terminal->waitForScreen("error: choose: the menu is closed")) << terminal->screen().text();
    quit(*terminal);
}

// Home and End, in every form terminals send them, move the cursor to the typed line's start and end;
// Insert, the function keys and keys with modifiers type nothing (they used to type "~" or "5~").
TEST_F(AppTerminalKeys, HomeAndEndInEveryFormMoveTheCursorAndKeysOfNoUseTypeNothing)
{
    auto terminal = start(100, 30);
    struct Form {
        const char* name;
        const char* home;
        const char* end;
    };
    const Form forms[] = { { "xterm", "\033[H", "\033[F" }, { "application", "\033OH", "\033OF" },
        { "Linux console", "\033[1~", "\033[4~" }, { "rxvt", "\033[7~", "\033[8~" } };
    const std::string uselessKeys = "\033[2~\033OP\033[15~\033[24~\033[[A\033[1;5C\033[3;2~";
    for (const auto& form : forms) {
        terminal->type(std::string("wipe lef") + form.home + uselessKeys + "s" + form.end + "t" + uselessKeys);
        ASSERT_TRUE(terminal->waitForScreen([](const TerminalScreen& screen) {
            return commandLineShows(screen, "swipe left");
        })) << form.name << "\n" << terminal->screen().text();
        EXPECT_EQ(terminal->screen().cursor(), std::make_pair(24, 29)) << form.name;
        terminal->type("\025");
    }
    terminal->type("swipe left\r");
    EXPECT_TRUE(terminal->waitForScreen("Raw Data")) << terminal->screen().text();
    quit(*terminal);
}

// Ctrl-L draws the whole screen again, the typed line under it, where it used to leave the prompt alone
// on a blank terminal.
TEST_F(AppTerminalKeys, CtrlLDrawsTheWholeScreenAgainWithTheTypedLine)
{
    auto terminal = start(100, 30);
    terminal->type("swipe le");
    ASSERT_TRUE(terminal->waitForScreen([](const TerminalScreen& screen) {
        return commandLineShows(screen, "swipe le");
    })) << terminal->screen().text();
    auto before = terminal->screen();
    terminal->type("\014");
    // A key after it shows once Ctrl-L's drawing is done.
    terminal->type("f");
    ASSERT_TRUE(terminal->waitForScreen([](const TerminalScreen& screen) {
        return commandLineShows(screen, "swipe lef");
    })) << terminal->screen().text();
    auto after = terminal->screen();
    for (int row = 0; row < 29; ++row)
        EXPECT_EQ(after.line(row), before.line(row)) << row << "\n" << after.text();
    EXPECT_EQ(after.cursor(), std::make_pair(23, 29));
    terminal->type("t\r");
    EXPECT_TRUE(terminal->waitForScreen("Raw Data")) << terminal->screen().text();
    quit(*terminal);
}

// A long pasted line goes into the line in one step for each read, not one key at a time each drawing
// the whole line again: 100 KB, which used to take minutes, is taken within a bound far above its time.
TEST_F(AppTerminalKeys, ALongPastedLineIsTakenInTimeLinearInItsLength)
{
    auto terminal = start(100, 30);
    EXPECT_TRUE(testing_support::endsWithin(90, [&] {
        terminal->paste("# " + std::string(100'000, 'x') + "\r");
        terminal->type("swipe left\r");
        EXPECT_TRUE(terminal->waitForScreen("Raw Data")) << terminal->screen().text();
    }));
    quit(*terminal);
}

TEST_F(AppTerminalKeys, CtrlCStopsALongWaitWhereTheDevicesTimeGotTo)
{
    // The device's own clock, which a wait in a terminal runs on.
    PseudoTerminal terminal(commandLine({ "app" }), 100, 30);
    ASSERT_TRUE(terminal.waitForScreen(kPrompt)) << terminal.screen().text();
    terminal.type("wait 1d\r");
    ASSERT_TRUE(terminal.waitForScreen("left (Ctrl-C stops it)")) << terminal.screen().text();
    auto progress = terminal.screen().find("left (Ctrl-C stops it)");
    EXPECT_TRUE(terminal.screen().line(progress->second).starts_with("wait: 20")) << "the device's date and time";
    EXPECT_TRUE(terminal.screen().contains("Runtime")) << "the screen goes on drawing\n" << terminal.screen().text();
    terminal.type("\003");
    ASSERT_TRUE(terminal.waitForScreen("wait: stopped at")) << terminal.screen().text();
    auto screen = terminal.screen();
    EXPECT_FALSE(screen.contains("left (Ctrl-C stops it)")) << screen.text();
    EXPECT_TRUE(screen.contains("short of the end")) << screen.text();
    EXPECT_TRUE(commandLineShows(screen, "")) << screen.text();
    terminal.type("quit\r");
    EXPECT_EQ(terminal.exitStatus(), 0) << terminal.screen().text();
}

// On a terminal too small for the device, the note says so whole, in the rows below each other.
TEST_F(AppTerminalKeys, TheTooSmallNoteFitsATinyTerminal)
{
    PseudoTerminal terminal(commandLine({ "app" }), 20, 10, { { "TAMSIO_CLOCK", "manual" } });
    ASSERT_TRUE(terminal.waitForScreen([](const TerminalScreen& screen) {
        return screen.line(9).starts_with(kPrompt) && screen.contains("too");
    })) << terminal.screen().text();
    auto screen = terminal.screen();
    std::string joined;
    for (int row = 0; row < 9; ++row) {
        if (auto line = trimmed(screen.line(row)); !line.empty())
            joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_NE(joined.find("The terminal is too small for the device's screen: it needs"), std::string::npos) << joined;
    EXPECT_NE(joined.find("cells and has 20 ×"), std::string::npos) << joined;
    EXPECT_EQ(joined.back(), '.') << "nothing is cut off\n" << screen.text();
    terminal.type("quit\r");
    EXPECT_EQ(terminal.exitStatus(), 0);
}

// The note names a size that is big enough: the command line takes a row of the terminal too.
TEST_F(AppTerminalKeys, TheTooSmallNoteNamesASizeThatShowsTheScreen)
{
    PseudoTerminal terminal(commandLine({ "app" }), 44, 10, { { "TAMSIO_CLOCK", "manual" } });
    auto joinedNote = [](const TerminalScreen& screen) {
        std::string joined;
        for (int row = 0; row < screen.rows() - 1; ++row) {
            if (auto line = trimmed(screen.line(row)); !line.empty())
                joined += (joined.empty() ? "" : " ") + line;
        }
        return joined;
    };
    ASSERT_TRUE(terminal.waitForScreen([&](const TerminalScreen& screen) {
        return screen.line(9).starts_with(kPrompt) && joinedNote(screen).ends_with(".");
    })) << terminal.screen().text();
    std::string note = joinedNote(terminal.screen());
    EXPECT_NE(note.find("it needs 44 × 11 cells and has 44 × 10."), std::string::npos) << note;
    terminal.resize(44, 11);
    EXPECT_TRUE(terminal.waitForScreen([](const TerminalScreen& screen) {
        return !screen.contains("too small") && screen.contains("Runtime");
    })) << terminal.screen().text();
    terminal.type("quit\r");
    EXPECT_EQ(terminal.exitStatus(), 0);
}

// A full-screen advertisement closes with Esc or q, as the pane does, while nothing is typed; typed
// after other letters, q is a letter.
TEST_F(AppTerminalKeys, EscAndQCloseTheFullScreenAdvertisement)
{
    std::filesystem::remove(root() / "var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist");
    writePlist("/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.plist",
        platform::Dictionary { { "interstitialLimit", 100 } });
    PseudoTerminal terminal(commandLine({ "app" }), 100, 30);
    // One comes with the first page, and one with each page shown after.
    for (const char* key : { "\033", "q" }) {
        ASSERT_TRUE(terminal.waitForScreen("[full-screen advertisement]")) << terminal.screen().text();
        terminal.type(key);
        ASSERT_TRUE(terminal.waitForScreen([](const TerminalScreen& screen) {
            return !screen.contains("[full-screen advertisement]") && screen.contains("\u2630");
        })) << terminal.screen().text();
        EXPECT_TRUE(commandLineShows(terminal.screen(), "")) << "the key typed nothing\n" << terminal.screen().text();
        terminal.type("swipe left\r");
    }
    ASSERT_TRUE(terminal.waitForScreen("[full-screen advertisement]")) << terminal.screen().text();
    terminal.type("tiq");
    EXPECT_TRUE(terminal.waitForScreen([](const TerminalScreen& screen) { return commandLineShows(screen, "tiq"); }))
        << terminal.screen().text();
    terminal.type("\025\033");
    ASSERT_TRUE(terminal.waitForScreen([](const TerminalScreen& screen) {
        return !screen.contains("[full-screen advertisement]") && screen.contains("\u2630");
    })) << terminal.screen().text();
    quit(terminal);
}

// NO_COLOR: the errors, the command line and the pane are drawn without a colour.
TEST_F(AppTerminalKeys, NoColourGetsNoColourFromTheCommandLineOrThePane)
{
    auto terminal = start(100, 30, { { "NO_COLOR", "1" } });
    terminal->type("nope\r");
    ASSERT_TRUE(terminal->waitForScreen("error: unknown command")) << terminal->screen().text();
    auto screen = terminal->screen();
    int errorRow = screen.find("error: unknown command")->second;
    for (int row : { errorRow, 29 }) {
        for (int column = 0; column < 100; ++column) {
            EXPECT_EQ(screen.cell(column, row).foreground, "default") << column << "," << row;
            EXPECT_EQ(screen.cell(column, row).background, "default") << column << "," << row;
        }
    }
    terminal->type("help\r");
    ASSERT_TRUE(terminal->waitForScreen("q or Esc closes")) << terminal->screen().text();
    screen = terminal->screen();
    for (int row = 1; row < 28; ++row) {
        for (int column = 2; column < 98; ++column) {
            EXPECT_EQ(screen.cell(column, row).foreground, "default") << column << "," << row;
            EXPECT_EQ(screen.cell(column, row).background, "default") << column << "," << row;
        }
    }
    EXPECT_EQ(terminal->output().find("\033[1;31m"), std::string::npos);
    terminal->type("q");
    quit(*terminal);
}

}
