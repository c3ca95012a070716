// `tamsio-device history fill`: the days it lays out, the day it leaves to the device, and the counts
// and figures it refuses.

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Support/DeviceProcess.h>

#include <gtest/gtest.h>

namespace {

using platform::Dictionary;
using platform::Value;
using testing_support::runDevice;

// The history file that fill rewrites. Each test seeds it with writePlist and then checks it
// again.
constexpr const char* kHistory = "/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.history.plist";

// Every test starts on a device whose clock and time zone are fixed, so "today" is always
// 17.03.2030 and the day keys can be written out literally.
class HistoryCommand : public testing_support::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // The device's today, ahead of the real clock: 17 March 2030, 18:13:20 UTC.
        writePlist("/.device/clock.plist", Dictionary { { "now", 1900000000.0 } });
        setDeviceSettings(Dictionary { { "timeZone", "UTC" } });
    }
    // One day's entry. Only mC and count vary between records, so a filled day can be told from a
    // kept one by these two fields.
    static Value record(const char* mC, const char* count)
    {
        return Dictionary { { "mC", mC }, { "dC", "2716" }, { "cy", "412" }, { "count", count } };
    }
};

TEST_F(HistoryCommand, FillLaysOutTheDaysBeforeTodayAndKeepsTodaysRecordAsTheDeviceWroteIt)
{
    writePlist(
        kHistory, Dictionary { { "17.03.2030", record("2701.50", "7") }, { "01.01.2030", record("2600", "1") } });
    // Ten days counted back to today and including it runs from 08.03 to 17.03. The 01.01 record
    // falls outside that range and is dropped. --full 2700 comes back as mC "2700.00" and --design
    // 2716 comes back as dC "2716".
    auto outcome = runDevice(root(), { "history", "fill", "10", "--design", "2716", "--full", "2700" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "history: 10 days up to 17.03.2030; today's record is the device's own, kept as it was\n");
    auto history = platform::readDictionary(kHistory);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->count(), 10u) << "the earlier history is replaced";
    EXPECT_EQ((*history)["17.03.2030"], record("2701.50", "7"));
    EXPECT_EQ((*history)["08.03.2030"]["mC"], Value("2700.00"));
    EXPECT_EQ((*history)["16.03.2030"]["dC"], Value("2716"));

    // Without a record of today there is none afterwards either: the device's next reading starts it.
    platform::removeItem(kHistory);
    // Three days means 15.03, 16.03 and today. With no record of today, only the first two are
    // written, so the count is 2.
    outcome = runDevice(root(), { "history", "fill", "3" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "history: 3 days up to 17.03.2030; today is left to the device's own readings\n");
    history = platform::readDictionary(kHistory);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->count(), 2u);
    EXPECT_FALSE(history->find("17.03.2030"));
}

// name becomes the test's name, words follow "history fill", and explanation must appear somewhere
// in standard error.
struct RefusedFill {
    const char* name;
    std::vector<std::string> words;
    const char* explanation;
};

class RefusedHistoryFill : public HistoryCommand, public testing::WithParamInterface<RefusedFill> { };

TEST_P(RefusedHistoryFill, SaysWhyAndLeavesTheHistoryAsItWas)
{
    writePlist(kHistory, Dictionary { { "17.03.2030", record("2701.50", "7") } });
    // The file's bytes are taken before the run and compared afterwards, so a refused fill must
    // leave the file untouched.
    std::string before = platform::readFile(kHistory).value_or("");
    std::vector<std::string> arguments { "history", "fill" };
    arguments.insert(arguments.end(), GetParam().words.begin(), GetParam().words.end());
    auto outcome = runDevice(root(), arguments);
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.err.find(GetParam().explanation), std::string::npos) << outcome.err;
    EXPECT_EQ(platform::readFile(kHistory).value_or(""), before);
}

// From 17.03.2030, 9520 days reach back to 23.02.2004, but 9510 stop at 04.03.2004, the first day
// the pages order correctly.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedHistoryFill,
    testing::Values(RefusedFill { "DesignNotANumber", { "5", "--design", "nan" }, "must be a finite number" },
        RefusedFill { "FullNotANumber", { "5", "--full", "NaN" }, "must be a finite number" },
        RefusedFill { "DesignZero", { "5", "--design", "0" }, "--design: must be from 1 to 100000, not 0" },
        RefusedFill { "NoDays", { "0" }, "DAYS: must be from 1 to 36500, not 0" },
        // The pages order their days as texts of seconds since 2001, which holds from the first day
        // of nine digits on.
        RefusedFill { "ReachingBeforeMarch2004", { "9520" },
            "9520 days would reach back to 23.02.2004, but the history pages order their days correctly only "
            "from 04.03.2004 on: at most 9510 days fit up to 17.03.2030" }),
    [](const auto& info) { return std::string(info.param.name); });

}
