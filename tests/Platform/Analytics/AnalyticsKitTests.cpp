/*
 * Tests the analytics event log on a simulated device. Each test first configures the kit from a
 * plist written into the app's folder, then logs events and reads the log files back. The tests
 * check that each event is one line, and that an event which would push the log past its cap turns
 * the current log into the older file, dropping the previous older one, and starts a new log. They
 * also check that events stay out of memory unless records are asked for.
 */
#include <Analytics/AnalyticsKit.h>
#include <Base/FileSystem.h>
#include <Base/ProcessState.h>
#include <Base/PropertyList.h>
#include <Support/DeviceFixture.h>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

class AnalyticsLog : public testing_support::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        writePlist("/Applications/Test.app/analytics.plist", platform::Dictionary { { "API_KEY", "test" } });
        // Configuration must succeed before any logEvent call, and a failed ASSERT here stops the
        // test before its body runs.
        ASSERT_TRUE(AnalyticsKit::configureWithContentsOfFile("/Applications/Test.app/analytics.plist"));
    }

    // "<missing>" stands in for an absent file, so a test can check that a file was never made.
    std::string log() { return platform::readFile(AnalyticsKit::logPath).value_or("<missing>"); }
    std::string olderLog() { return platform::readFile(AnalyticsKit::olderLogPath).value_or("<missing>"); }
};

// An event is logged every 20 s of a reading: the log is kept to its cap by starting afresh and keeping
// the one older file.
TEST_F(AnalyticsLog, PastItsCapTheLogBecomesTheOlderFileAndStartsAfresh)
{
    AnalyticsKit::logEvent("app_open");
    std::string first = log();
    ASSERT_TRUE(first.starts_with("{") && first.ends_with("}\n")) << first;
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1);

    // The filler is half a line short of the cap. With a cap of 1000 and an 80-byte line, 960 x's
    // plus a newline make 961 bytes, and adding 80 would reach 1041, so the next event rolls the
    // log over.
    std::string full = std::string(AnalyticsKit::logSizeLimit - first.size() / 2, 'x') + "\n";
    writeFile(AnalyticsKit::logPath, full);
    writeFile(AnalyticsKit::olderLogPath, "the one before\n");
    AnalyticsKit::logEvent("app_open");
    EXPECT_EQ(olderLog(), full) << "the full log is kept whole, the one before it given up";
    EXPECT_EQ(log(), first);

    AnalyticsKit::logEvent("app_open");
    EXPECT_EQ(log(), first + first);
    EXPECT_EQ(olderLog(), full);
}

// A program logs an event every 20 s for as long as it runs: the log has them all, and unless a test
// asks, memory keeps none.
TEST_F(AnalyticsLog, AProgramKeepsItsEventsInTheLogAlone)
{
    // With records off, 500 events must still all reach the file while the kit keeps none in
    // memory.
    platform::keepRecordsForTests(false);
    for (int i = 0; i < 500; ++i)
        AnalyticsKit::logEvent("view_item", { { "item_id", "id-ViewItem-" + std::to_string(i) } });
    std::string text = log();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 500);
    EXPECT_NE(text.find("id-ViewItem-499"), std::string::npos);
    EXPECT_TRUE(AnalyticsKit::recordedEvents().empty());

    platform::keepRecordsForTests(true);
    AnalyticsKit::logEvent("app_open");
    ASSERT_EQ(AnalyticsKit::recordedEvents().size(), 1u);
    EXPECT_EQ(AnalyticsKit::recordedEvents()[0].name, "app_open");
}

TEST_F(AnalyticsLog, AnEventThatFitsUnderTheCapIsAppended)
{
    AnalyticsKit::logEvent("app_open");
    std::string line = log();
    // The filler leaves exactly room for one line. With a cap of 1000 and an 80-byte line, 919 x's
    // plus a newline make 920 bytes, and appending reaches 1000 exactly, which still counts as
    // fitting.
    std::string almost = std::string(AnalyticsKit::logSizeLimit - line.size() - 1, 'x') + "\n";
    writeFile(AnalyticsKit::logPath, almost);
    AnalyticsKit::logEvent("app_open");
    EXPECT_EQ(log(), almost + line);
    EXPECT_EQ(log().size(), AnalyticsKit::logSizeLimit);
    EXPECT_EQ(olderLog(), "<missing>");
}

}
