// The real app on a device with a year of history: the history page lists it, the export sends it by
// mail, and the attachment in the device's outbox reads as a semicolon-separated table. And the
// scripted app and SpringBoard under a history lock that another process keeps.

#include "Support/DeviceProcess.h"
#include "Support/HistoryLockHolder.h"

#include <Base/FileSystem.h>
#include <HistoryFile.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using HistoryScriptedRun = testing_support::DeviceProcessTest;
using testing_support::Errors;

TEST_F(HistoryScriptedRun, AYearIsListedExportedAndReadBackAsATable)
{
    auto filled = run({ "history", "fill", "365", "--design", "2716", "--full", "2700", "--cycles", "100" });
    ASSERT_NE(filled.out.find("history: 365 days up to "), std::string::npos) << filled.out << filled.err;

    std::string shown = run({ "app", "--stop-on-error" },
        "menu\nchoose History\nsnapshot\nbar right\nalert 1\nmail send\nquit\n", {}, Errors::InOutput)
                            .out;
    EXPECT_EQ(shown.find("error"), std::string::npos) << shown;
    // The newest day first, with its capacity, health and cycles.
    EXPECT_NE(shown.find("CAPACITY"), std::string::npos) << shown;
    EXPECT_NE(shown.find("CYCLE COUNT"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" mAh (9"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Mail: sent"), std::string::npos) << shown;

    auto attachment = root() / ".device/outbox/0001/Tamsio.csv";
    ASSERT_TRUE(std::filesystem::exists(attachment)) << shown;
    // Read by a CSV reader that knows nothing of ours.
    const char* readTable = "import csv, json, sys\n"
                            "with open(sys.argv[1], newline=\"\", encoding=\"utf-8\") as f:\n"
                            "    print(json.dumps(list(csv.reader(f, delimiter=\";\"))))";
    std::string rows
        = testing_support::runProgram({ "python3", "-c", readTable, attachment.string() }, {}, {}, Errors::InOutput)
              .out;
    auto table = nlohmann::json::parse(rows, nullptr, false);
    ASSERT_TRUE(table.is_array()) << rows;
    // The header and one row a day; today's may have been merged once more by the page's reading.
    ASSERT_EQ(table.size(), 366u) << rows.substr(0, 400);
    EXPECT_EQ(table[0],
        nlohmann::json({ "Date", "Measurements", "Cycle count", "Wear Level", "Capacity", "Actual Capacity" }));
    for (size_t row = 1; row < table.size(); ++row)
        ASSERT_EQ(table[row].size(), 6u) << table[row];
    // Oldest first: the first day as laid out; the day before today worn a little more (today's record
    // also holds the page's own reading).
    EXPECT_EQ(table[1][2], "100");
    EXPECT_EQ(table[1][3], "0.59 %");
    EXPECT_EQ(table[1][4], "2716");
    EXPECT_EQ(table[1][5], "2700");
    EXPECT_EQ(table[364][2], "390");
    EXPECT_EQ(table[364][4], "2716");
    EXPECT_EQ(table[364][5], "2582");
}

// Half an hour before midnight in New York's winter: counted back in steps of 24 hours, the summer's
// days would fall on the next day, one day twice and another never.
TEST_F(HistoryScriptedRun, AFillLateInTheEveningLaysOutEveryDayOnce)
{
    {
        std::ofstream clock(root() / ".device/clock.plist");
        clock << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                 "<dict><key>now</key><real>1894768200</real></dict>\n</plist>\n"; // 15.1.2030 23:30 EST
    }
    auto filled = run({ "history", "fill", "365" });
    ASSERT_EQ(filled.status, 0) << filled.err;
    EXPECT_NE(filled.out.find("up to 15.01.2030"), std::string::npos) << filled.out;
    std::string shown = run({ "history", "show" }).out;
    // Every made-up day once: the 364 days before today, from 16.01.2029 to 14.01.2030.
    size_t days = 0;
    for (size_t at = shown.find("\n\t<key>"); at != std::string::npos; at = shown.find("\n\t<key>", at + 1))
        ++days;
    EXPECT_NE(shown.find("16.01.2029"), std::string::npos) << shown.substr(0, 400);
    EXPECT_NE(shown.find("14.01.2030"), std::string::npos) << shown.substr(0, 400);
    EXPECT_EQ(days, 364u) << shown.substr(0, 400);
}

// A script goes on past its readings and locks while another process keeps the history's lock: what
// could not be merged then is merged at the next reading or lock once the lock is free.
struct HeldLockScript {
    const char* name;
    const char* program;
    const char* script;
};

class HistoryUnderAHeldLock : public HistoryScriptedRun, public ::testing::WithParamInterface<HeldLockScript> { };

TEST_P(HistoryUnderAHeldLock, AScriptedRunDoesNotWaitForIt)
{
    const auto& test = GetParam();
    {
        testing_support::HistoryLockHolder other;
        ASSERT_TRUE(other.locked());
        auto held = run({ test.program }, test.script, {}, Errors::InOutput);
        EXPECT_EQ(held.status, 0) << held.out;
        EXPECT_TRUE(other.holding()) << "the run waited for the other process";
        EXPECT_FALSE(platform::fileExists(kHistoryFilePath)) << held.out;
    }
    auto freed = run({ test.program }, test.script, {}, Errors::InOutput);
    EXPECT_EQ(freed.status, 0) << freed.out;
    auto history = readHistoryFile();
    ASSERT_TRUE(history) << freed.out;
    EXPECT_EQ(history->count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Programs, HistoryUnderAHeldLock,
    ::testing::Values(HeldLockScript { "App", "app", "wait 20\nwait 20\nquit\n" },
        HeldLockScript { "SpringBoard", "springboard", "battery-event\nlock\nwait 20\nunlock\nquit\n" }),
    [](const auto& info) { return std::string(info.param.name); });

}

