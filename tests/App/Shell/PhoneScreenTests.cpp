// The phone as a person sees it in a terminal, cell by cell through a terminal emulator: a frame of
// the device's proportions that keeps its size from page to page, the views in their colours, an
// alert over the page, tables that scroll by what the screen shows and rows tapped by their numbers
// on screen, and no colour at all under NO_COLOR.

#include "PhoneScreenFixture.h"

#include <Support/TestNames.h>

#include <CommandLoop/TextWidth.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace {

using namespace phone_screen;

class PhoneScreenSizes : public PhoneScreen, public ::testing::WithParamInterface<Size> { };

// Every page of the side menu in the same frame, of about the device's proportions, drawn with glyphs of
// one column only.
TEST_P(PhoneScreenSizes, TheFrameKeepsItsSizeOnEveryPage)
{
    Size size = GetParam();
    auto terminal = launch(size);
    ASSERT_TRUE(terminal->waitForScreen("STANDBY"));
    Frame first = frameOf(terminal->screen());
    ASSERT_GE(first.left, 0) << terminal->screen().text();
    EXPECT_LE(first.right, size.columns - 1);
    EXPECT_LT(first.bottom, size.rows - 1) << "the command line stays below the phone";
    struct Page {
        const char* name;
        const char* shows;
    };
    for (Page page : { Page { "Wear Level", "Wear Level" }, Page { "Raw Data", "TEMPERATURE" },
             Page { "History", "History" }, Page { "Chart", "Capacity" }, Page { "External Batteries", "External" },
             Page { "Help", "Help" }, Page { "About", "TAMSIO RUZUZ" }, Page { "Runtime", "STANDBY" } }) {
        ASSERT_TRUE(open(*terminal, page.name, page.shows)) << page.name << "\n" << terminal->screen().text();
        auto screen = terminal->screen();
        EXPECT_EQ(frameOf(screen), first) << page.name << "\n" << screen.text();
        EXPECT_EQ(ambiguousCharacters(screen), "") << page.name << "\n" << screen.text();
    }
    terminal->type("quit\r");
    EXPECT_EQ(terminal->exitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, PhoneScreenSizes, ::testing::Values(Size { 100, 30 }, Size { 200, 50 }),
    [](const auto& info) { return sizeName(info.param); });

// A terminal too small for the phone says so, whole, on every page.
TEST_F(PhoneScreen, ATerminalTooSmallSaysSoWholeOnEveryPage)
{
    auto terminal = launch({ 20, 10 });
    ASSERT_TRUE(terminal->waitForScreen("terminal is too"));
    auto note = [](const TerminalScreen& screen) {
        std::string text;
        for (int row = 0; row < screen.rows() - 2; ++row)
            text += screen.line(row) + "\n";
        return text;
    };
    std::string first = note(terminal->screen());
    EXPECT_NE(first.find("and has 20 × "), std::string::npos) << "the note's end is on screen\n" << first;
    for (const char* page : { "Raw Data", "History", "About" }) {
        terminal->type("menu\r");
        ASSERT_TRUE(terminal->waitFor(kPrompt));
        terminal->type(std::string("choose ") + page + "\r");
        ASSERT_TRUE(terminal->waitFor(kPrompt));
        EXPECT_EQ(note(terminal->screen()), first) << page;
    }
    terminal->type("quit\r");
    EXPECT_EQ(terminal->exitStatus(), 0);
}

// The charge bar in the hue of the charge, the temperature in its colour, on the page's white.
TEST_P(PhoneScreenSizes, TheRawDataPageShowsItsBarsAndFiguresInTheirColours)
{
    auto terminal = launch(GetParam());
    ASSERT_TRUE(open(*terminal, "Raw Data", "TEMPERATURE"));
    auto screen = terminal->screen();
    auto charge = screen.find("CHARGE");
    ASSERT_TRUE(charge) << screen.text();
    // The bar is on the row below: its filled cells are blanks in reverse video in the bar's hue.
    int row = charge->second + 1;
    int filled = 0;
    for (int column = 0; column < screen.columns(); ++column) {
        auto& cell = screen.cell(column, row);
        if (cell.reverse && cell.foreground == "e5d617")
            ++filled;
    }
    EXPECT_EQ(filled, 11) << "57% of twenty cells\n" << screen.line(row);
    auto empty = screen.find("\u2591");
    ASSERT_TRUE(empty);
    EXPECT_EQ(screen.cell(empty->first, empty->second).foreground, "e5d617");
    EXPECT_EQ(screen.cell(empty->first, empty->second).background, "ffffff");
    auto temperature = screen.find("29.5");
    ASSERT_TRUE(temperature) << screen.text();
    EXPECT_EQ(screen.cell(temperature->first, temperature->second).foreground, "34c46e");
    auto title = screen.find("Raw Data");
    ASSERT_TRUE(title);
    EXPECT_EQ(screen.cell(title->first, title->second).background, "bfa700") << "the navigation bar's colour";
    terminal->type("quit\r");
    EXPECT_EQ(terminal->exitStatus(), 0);
}

// A row tapped by the number the screen shows opens its explanation in a box over the page: the page
// shows around it, dimmed.
TEST_F(PhoneScreen, ARowTappedByItsNumberOpensAnAlertOverThePage)
{
    auto terminal = launch({ 100, 30 });
    ASSERT_TRUE(open(*terminal, "Raw Data", "TEMPERATURE"));
    std::string number = rowNumber(terminal->screen(), "TEMPERATURE");
    ASSERT_FALSE(number.empty()) << terminal->screen().text();
    terminal->type("tap " + number + "\r");
    ASSERT_TRUE(terminal->waitForScreen("[1] Back")) << terminal->screen().text();
    auto screen = terminal->screen();
    Frame frame = frameOf(screen);
    auto title = screen.find("Temperature");
    ASSERT_TRUE(title) << screen.text();
    // Over the page, not below it: the box lies in the middle rows, the page's bar above it.
    EXPECT_GT(title->second, frame.top + 3) << screen.text();
    EXPECT_LT(title->second, frame.bottom - 3) << screen.text();
    auto bar = screen.find("Raw Data");
    ASSERT_TRUE(bar) << "the page stays visible around the alert\n" << screen.text();
    EXPECT_LT(bar->second, title->second);
    EXPECT_TRUE(screen.contains("CHARGE")) << screen.text();
    // The box's edge and, beside it, the dimmed page.
    bool edge = false;
    for (int column = frame.left + 1; column < title->first; ++column) {
        auto& cell = screen.cell(column, title->second);
        edge = edge || (cell.reverse && cell.foreground != kBezel);
    }
    EXPECT_TRUE(edge) << screen.line(title->second);
    EXPECT_NE(screen.cell(frame.left + 1, title->second).background, "ffffff") << "the page beside the box is dimmed";
    terminal->type("alert 1\r");
    EXPECT_TRUE(terminal->waitForScreen([](const TerminalScreen& shown) { return !shown.contains("[1] Back"); }));
    terminal->type("quit\r");
    EXPECT_EQ(terminal->exitStatus(), 0);
}

// The mail sheet of the history's export lies in a box over the bottom of the page, which shows above it.
TEST_F(PhoneScreen, TheMailSheetLiesOverTheBottomOfThePage)
{
    auto terminal = launch({ 100, 30 });
    ASSERT_TRUE(open(*terminal, "History", "CYCLE COUNT"));
    terminal->type("bar right\r");
    ASSERT_TRUE(terminal->waitForScreen("[1] Export history")) << terminal->screen().text();
    terminal->type("alert 1\r");
    ASSERT_TRUE(terminal->waitForScreen("[mail sheet]")) << terminal->screen().text();
    auto screen = terminal->screen();
    Frame frame = frameOf(screen);
    auto sheet = screen.find("[mail sheet]");
    ASSERT_TRUE(sheet);
    EXPECT_GT(sheet->second, (frame.top + frame.bottom) / 2) << screen.text();
    auto page = screen.find("CYCLE COUNT");
    ASSERT_TRUE(page) << "the page shows above the sheet\n" << screen.text();
    EXPECT_LT(page->second, sheet->second);
    terminal->type("mail cancel\r");
    EXPECT_TRUE(terminal->waitForScreen([](const TerminalScreen& shown) { return !shown.contains("[mail sheet]"); }));
    terminal->type("quit\r");
    EXPECT_EQ(terminal->exitStatus(), 0);
}

// A year of history scrolls page by page (Page Down) to its last day, and a day on the scrolled page
// is tapped by its number.
TEST_F(PhoneScreen, TheHistoryScrollsToItsLastDayAndItsDaysAreTappedByNumber)
{
    auto filled = run({ "history", "fill", "365" });
    ASSERT_EQ(filled.status, 0) << filled.err;
    // "history: 365 days up to 13.12.2026; ...": the last day of the table is the oldest, 364 days before.
    auto upTo = filled.out.find("up to ");
    ASSERT_NE(upTo, std::string::npos) << filled.out;
    std::tm newest {};
    newest.tm_mday = std::atoi(filled.out.substr(upTo + 6, 2).c_str());
    newest.tm_mon = std::atoi(filled.out.substr(upTo + 9, 2).c_str()) - 1;
    newest.tm_year = std::atoi(filled.out.substr(upTo + 12, 4).c_str()) - 1900;
    newest.tm_hour = 12;
    std::time_t oldestTime = timegm(&newest) - 364 * 86400;
    std::tm oldest {};
    gmtime_r(&oldestTime, &oldest);
    char weekdayAndMonth[32];
    std::strftime(weekdayAndMonth, sizeof weekdayAndMonth, "%a, %b ", &oldest);
    std::string lastDay
        = std::string(weekdayAndMonth) + std::to_string(oldest.tm_mday) + ", " + std::to_string(oldest.tm_year + 1900);
    for (auto& c : lastDay)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    std::time_t newestTime = timegm(&newest);
    gmtime_r(&newestTime, &newest);
    std::strftime(weekdayAndMonth, sizeof weekdayAndMonth, "%a, %b ", &newest);
    std::string firstDay
        = std::string(weekdayAndMonth) + std::to_string(newest.tm_mday) + ", " + std::to_string(newest.tm_year + 1900);
    for (auto& c : firstDay)
        c = char(std::toupper(static_cast<unsigned char>(c)));

    auto terminal = launch({ 100, 30 });
    ASSERT_TRUE(open(*terminal, "History", "more rows below"));
    EXPECT_FALSE(terminal->screen().contains(lastDay));
    ASSERT_TRUE(pageDownToTheEnd(*terminal, 120));
    auto screen = terminal->screen();
    EXPECT_FALSE(screen.contains("more rows below")) << screen.text();
    EXPECT_FALSE(screen.contains("more row below")) << screen.text();
    EXPECT_TRUE(screen.contains("more rows above")) << screen.text();
    EXPECT_TRUE(screen.contains(lastDay)) << lastDay << "\n" << screen.text();
    // On an empty line Home goes back to the first day at once and End to the last (here in the forms
    // of the Linux console and of rxvt).
    terminal->type("\033[1~");
    ASSERT_TRUE(terminal->waitForScreen(firstDay)) << firstDay << "\n" << terminal->screen().text();
    EXPECT_TRUE(terminal->screen().contains("more rows below")) << terminal->screen().text();
    terminal->type("\033[8~");
    ASSERT_TRUE(terminal->waitForScreen(lastDay)) << terminal->screen().text();
    std::string number = rowNumber(screen, lastDay);
    EXPECT_FALSE(number.empty()) << "the day has its number on screen\n" << screen.text();
    terminal->type("tap " + number + "\r");
    ASSERT_TRUE(terminal->waitFor(kPrompt));
    EXPECT_FALSE(terminal->screen().contains("error:")) << terminal->screen().text();
    terminal->type("tap 99\r");
    EXPECT_TRUE(terminal->waitForScreen("no row 99 on screen")) << terminal->screen().text();
    terminal->type("quit\r");
    EXPECT_EQ(terminal->exitStatus(), 0);
}

// Without colours the drawing reads by its characters and reverse video alone: not one colour is sent.
TEST_F(PhoneScreen, NoColourMeansNoColourEscapeAtAll)
{
    auto terminal = launch({ 100, 30 }, { { "NO_COLOR", "1" } });
    ASSERT_TRUE(open(*terminal, "Raw Data", "TEMPERATURE"));
    // The charge bar reads by its characters: filled cells in reverse video, the rest light shade.
    auto screen = terminal->screen();
    auto charge = screen.find("CHARGE");
    ASSERT_TRUE(charge) << screen.text();
    int filled = 0;
    for (int column = 0; column < screen.columns(); ++column)
        filled += screen.cell(column, charge->second + 1).reverse ? 1 : 0;
    EXPECT_GE(filled, 11) << screen.line(charge->second + 1);
    EXPECT_TRUE(screen.line(charge->second + 1).find("\u2591") != std::string::npos);
    // The open menu over the dimmed page.
    terminal->type("menu\r");
    ASSERT_TRUE(terminal->waitForScreen("EXTERNAL BATTERIES"));
    terminal->type("quit\r");
    EXPECT_EQ(terminal->exitStatus(), 0);
    const std::string& output = terminal->output();
    for (size_t at = output.find("\033["); at != std::string::npos; at = output.find("\033[", at + 1)) {
        size_t end = output.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || output[end] != 'm')
            continue;
        // SGR parameters 30-49 and 90-107 choose colours (38 and 48 among them).
        std::string parameters = output.substr(at + 2, end - at - 2);
        for (size_t start = 0; start <= parameters.size();) {
            size_t stop = std::min(parameters.find(';', start), parameters.size());
            int value = std::atoi(parameters.substr(start, stop - start).c_str());
            EXPECT_FALSE((value >= 30 && value <= 49) || (value >= 90 && value <= 107))
                << "a colour: \\033[" << parameters << "m";
            start = stop + 1;
        }
    }
}

}
