#include "EngineFixture.h"
#include "Support/HistoryLockHolder.h"

#include <Base/BackgroundWork.h>
#include <Base/Clock.h>
#include <Base/FileStamp.h>
#include <Base/FileSystem.h>
#include <Foundation/Format.h>
#include <SimulatedDevice/SystemLog.h>

#include <csignal>
#include <filesystem>
#include <limits>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using platform::Value;
using testing_support::EngineFixture;

namespace {

// 1700000000 is 14 November 2023, 22:13:20 UTC.
constexpr char kToday[] = "14.11.2023";

Value record(const char* mC, const char* dC, const char* cy, const char* count)
{
    platform::Dictionary entries { { "mC", mC }, { "dC", dC }, { "cy", cy } };
    if (count)
        entries["count"] = count;
    return Value(std::move(entries));
}

class BatteryHistory : public EngineFixture {
protected:
    Value history() { return platform::readDictionary(kHistoryFilePath).value_or(Value()); }
    void writeHistory(platform::Dictionary days) { writePlist(kHistoryFilePath, Value(std::move(days))); }
    double lastUpdate() { return defaults()->doubleForKey(LastHistoryUpdateKey); }
};

TEST_F(BatteryHistory, TheFirstReadingStartsTheDay)
{
    changeRegistry("AppleRawMaxCapacity", 2695.5);
    manager();
    EXPECT_EQ(history(), Value(platform::Dictionary { { kToday, record("2695.50", "2716", "412", "1") } }));
    EXPECT_EQ(lastUpdate(), platform::nowSinceReferenceDate());
    // The time stamp is on disk too, so it outlives the app.
    auto stored = platform::readDictionary(defaults()->filePath());
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)[LastHistoryUpdateKey].doubleValue(), platform::nowSinceReferenceDate());
}

struct MergeCase {
    const char* name;
    Value old;
    double maxCapacity;
    int designCapacity;
    Value expected;
};

class HistoryMerge : public BatteryHistory, public ::testing::WithParamInterface<MergeCase> { };

TEST_P(HistoryMerge, KeepsRunningMeansInToday)
{
    const auto& test = GetParam();
    writeHistory({ { kToday, test.old }, { "13.11.2023", record("2710.00", "2716", "411", "5") } });
    changeRegistry("AppleRawMaxCapacity", test.maxCapacity);
    changeRegistry("DesignCapacity", test.designCapacity);
    manager();
    auto days = history();
    EXPECT_EQ(days[kToday], test.expected);
    EXPECT_EQ(days["13.11.2023"], record("2710.00", "2716", "411", "5"));
    EXPECT_EQ(days.count(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Records, HistoryMerge,
    ::testing::Values(
        // 8149 / 3 is truncated to 2716.
        MergeCase {
            "IntoCountTwo", record("2700.00", "2716", "400", "2"), 2691, 2717, record("2697.00", "2716", "412", "3") },
        MergeCase { "WithoutCount", record("2000.00", "3000", "100", nullptr), 2691, 2717,
            record("2691.00", "2717", "412", "1") },
        // The tweak rounds its design-capacity mean; it is read back as an integer all the same.
        MergeCase {
            "TweakRounded", record("2700.00", "2717", "400", "2"), 2691, 2716, record("2697.00", "2716", "412", "3") },
        MergeCase { "FractionalDesign", record("2700.00", "2716.6", "400", "2"), 2691, 2716,
            record("2697.00", "2716", "412", "3") },
        MergeCase { "NumbersNotTexts",
            Value(platform::Dictionary { { "mC", 2700.0 }, { "dC", 2716 }, { "cy", 400 }, { "count", 2 } }), 2691, 2717,
            record("2697.00", "2716", "412", "3") },
        MergeCase { "NegativeCount", record("2700.00", "2716", "400", "-1"), 2691, 2717,
            record("2691.00", "2717", "412", "1") },
        MergeCase { "RecordNotADictionary", Value("2700.00"), 2691, 2717, record("2691.00", "2717", "412", "1") },
        // The design capacity's mean wraps in 32 bits rather than failing.
        MergeCase { "HugeDesignCapacity", record("2700.00", "2147483647", "400", "2"), 2700, 2,
            record("2700.00", "0", "412", "3") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatteryHistory, IsThrottledToOnceEveryNineteenAndAHalfSeconds)
{
    auto manager = this->manager();
    ASSERT_EQ(history()[kToday]["count"].stringValue(), "1");
    double firstWrite = lastUpdate();

    clock().advance(19.5);
    manager->refreshBatteryData();
    EXPECT_EQ(history()[kToday]["count"].stringValue(), "1");
    EXPECT_EQ(lastUpdate(), firstWrite);

    clock().advance(0.1);
    manager->refreshBatteryData();
    EXPECT_EQ(history()[kToday]["count"].stringValue(), "2");
    EXPECT_EQ(lastUpdate(), platform::nowSinceReferenceDate());

    // A manual write ignores the throttle.
    manager->updateBatteryHistoryManually(true);
    EXPECT_EQ(history()[kToday]["count"].stringValue(), "3");
}

TEST_F(BatteryHistory, AFailedWriteStillStoresTheStampAndWaitsOutTheThrottle)
{
    // Without the preferences folder the history cannot be written.
    std::filesystem::remove_all(platform::hostPath("/var/mobile/Library/Preferences"));
    auto manager = this->manager();
    EXPECT_FALSE(platform::fileStamp(kHistoryFilePath));
    EXPECT_EQ(lastUpdate(), platform::nowSinceReferenceDate());

    platform::createDirectories("/var/mobile/Library/Preferences");
    clock().advance(10);
    manager->refreshBatteryData();
    EXPECT_FALSE(platform::fileStamp(kHistoryFilePath));

    clock().advance(10);
    manager->refreshBatteryData();
    EXPECT_EQ(history(), Value(platform::Dictionary { { kToday, record("2700.00", "2716", "412", "1") } }));
}

TEST_F(BatteryHistory, AStampRemovedByTheHistoryPageLetsTheNextReadingWriteAtOnce)
{
    auto manager = this->manager();
    clock().advance(1);
    defaults()->removeObjectForKey(LastHistoryUpdateKey);
    manager->refreshBatteryData();
    EXPECT_EQ(history()[kToday]["count"].stringValue(), "2");
}

// The stamp comes from the app's preferences file, which may hold anything: one that cannot be the time
// of an earlier write (not a number, or later than now) must not hold the history back for ever.
struct DamagedStamp {
    const char* name;
    double stamp;
};

void PrintTo(const DamagedStamp& stamp, std::ostream* out) { *out << stamp.name; }

class BatteryHistoryStamp : public BatteryHistory, public ::testing::WithParamInterface<DamagedStamp> { };

TEST_P(BatteryHistoryStamp, ThatCannotBeAnEarlierWriteCountsAsNone)
{
    defaults()->setDouble(GetParam().stamp, LastHistoryUpdateKey);
    auto manager = this->manager();
    EXPECT_EQ(history()[kToday]["count"].stringValue(), "1");
    EXPECT_EQ(lastUpdate(), platform::nowSinceReferenceDate());
    clock().advance(19.5);
    manager->refreshBatteryData();
    EXPECT_EQ(history()[kToday]["count"].stringValue(), "1") << "the throttle holds from the write on";
}

INSTANTIATE_TEST_SUITE_P(Stamps, BatteryHistoryStamp,
    ::testing::Values(DamagedStamp { "NotANumber", std::numeric_limits<double>::quiet_NaN() },
        DamagedStamp { "Infinite", std::numeric_limits<double>::infinity() }, DamagedStamp { "FarInTheFuture", 1e300 },
        DamagedStamp { "AMinuteAhead", 1700000060.0 - 978307200.0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatteryHistory, WritesOnEitherSideOfLocalMidnightLandInTwoRecords)
{
    setDeviceSettings(Value(platform::Dictionary { { "timeZone", "Europe/Berlin" } }));
    // 23:59:50 in Berlin, 22:59:50 UTC.
    clock().set(1700002790.0);
    auto manager = this->manager();
    clock().advance(20);
    changeRegistry("CycleCount", 413);
    manager->refreshBatteryData();
    auto days = history();
    EXPECT_EQ(days.count(), 2u);
    EXPECT_EQ(days["14.11.2023"]["cy"].stringValue(), "412");
    EXPECT_EQ(days["15.11.2023"], record("2700.00", "2716", "413", "1"));
}

TEST_F(BatteryHistory, AMergeStartsFromWhatAnotherWriterLeft)
{
    auto manager = this->manager();
    ASSERT_EQ(history()[kToday]["count"].stringValue(), "1");
    // The tweak merges twice and adds a day of its own.
    writeHistory(
        { { kToday, record("2690.00", "2716", "412", "3") }, { "13.11.2023", record("2710.00", "2716", "411", "2") } });
    clock().advance(20);
    manager->refreshBatteryData();
    auto days = history();
    EXPECT_EQ(days[kToday], record("2692.50", "2716", "412", "4"));
    EXPECT_EQ(days["13.11.2023"], record("2710.00", "2716", "411", "2"));

    // And after the history page deleted the file, the next merge starts a new one.
    platform::removeItem(kHistoryFilePath);
    clock().advance(20);
    manager->refreshBatteryData();
    EXPECT_EQ(history(), Value(platform::Dictionary { { kToday, record("2700.00", "2716", "412", "1") } }));
}

// Another writer that takes no lock (an older tweak, a restored backup) renames its file over ours
// right after our rename, before we could look at what we wrote.
TEST_F(BatteryHistory, AFileRenamedOverOursRightAfterOurWriteIsMergedIntoNotOverwritten)
{
    auto manager = this->manager();
    ASSERT_EQ(history()[kToday]["count"].stringValue(), "1");

    bool written = false;
    platform::setFileStepObserverForTesting([&](platform::FileStep step, std::string_view path) {
        if (step != platform::FileStep::DidRenameIntoPlace || path != kHistoryFilePath || written)
            return;
        written = true;
        writeHistory({ { kToday, record("2600.00", "2716", "412", "7") } });
    });
    clock().advance(20);
    manager->refreshBatteryData();
    platform::setFileStepObserverForTesting(nullptr);
    ASSERT_TRUE(written);
    ASSERT_EQ(history()[kToday], record("2600.00", "2716", "412", "7")) << history().description();

    clock().advance(20);
    manager->refreshBatteryData();
    // (7 x 2600 + 2700) / 8: the other writer's seven merges are kept.
    EXPECT_EQ(history()[kToday], record("2612.50", "2716", "412", "8")) << history().description();
}

struct UnreadableCase {
    const char* name;
    std::string bytes;
};

class UnreadableHistory : public BatteryHistory, public ::testing::WithParamInterface<UnreadableCase> { };

TEST_P(UnreadableHistory, IsLeftByteForByteButTheStampIsStored)
{
    writeFile(kHistoryFilePath, GetParam().bytes);
    manager();
    EXPECT_EQ(platform::readFile(kHistoryFilePath), GetParam().bytes);
    EXPECT_EQ(lastUpdate(), platform::nowSinceReferenceDate());
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableHistory,
    ::testing::Values(UnreadableCase { "Empty", "" }, UnreadableCase { "Garbage", "not a property list \x01\x02" },
        UnreadableCase { "Truncated",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>14.11.2023</key>\n<di" },
        UnreadableCase {
            "ArrayRoot", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatteryHistory, AHistoryFileDeletedBetweenItsStampAndItsReadingIsStartedAfresh)
{
    writeHistory({ { "13.11.2023", record("2600.00", "2716", "300", "2") } });
    // Another program (the tweak's cleanup, the history page) deletes the file after the merge took
    // its stamp, just as the merge opens it.
    platform::setFileStepObserverForTesting([](platform::FileStep step, std::string_view path) {
        if (step == platform::FileStep::WillOpenForReading && path == kHistoryFilePath)
            platform::removeItem(path);
    });
    manager();
    platform::setFileStepObserverForTesting(nullptr);
    EXPECT_EQ(history(), Value(platform::Dictionary { { kToday, record("2700.00", "2716", "412", "1") } }));
}

// MARK: - Several processes

platform::Dictionary manyDays(int count)
{
    platform::Dictionary days;
    for (int i = 0; i < count; ++i) {
        int day = i % 28 + 1;
        int month = i / 28 % 12 + 1;
        int year = 1990 + i / 336;
        days[platform::stringWithFormat("%02d.%02d.%04d", day, month, year)] = record("2700.00", "2716", "400", "3");
    }
    return days;
}

bool isWholeRecord(const Value& value)
{
    for (const char* key : { "mC", "dC", "cy", "count" }) {
        if (!value[key].isString())
            return false;
    }
    return value.count() == 4;
}

TEST_F(BatteryHistory, AWriterKilledAtAnyMomentLeavesAWholeFile)
{
    auto days = manyDays(365);
    days[kToday] = record("2700.00", "2716", "400", "1");
    writeHistory(days);
    auto manager = this->manager();
    std::mt19937 random(20231114);
    int lastCount = history()[kToday]["count"].intValue();
    for (int round = 0; round < 25; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                manager->setMaxCapacity(2000 + i % 700);
                manager->updateBatteryHistoryManually(true);
            }
        }
        ::usleep(useconds_t(std::uniform_int_distribution<int>(500, 25000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        auto file = platform::readDictionary(kHistoryFilePath);
        ASSERT_TRUE(file) << "round " << round;
        EXPECT_EQ(file->count(), 366u);
        ASSERT_TRUE(isWholeRecord((*file)[kToday])) << "round " << round;
        int count = (*file)[kToday]["count"].intValue();
        EXPECT_GE(count, lastCount);
        lastCount = count;
    }
}

// The tweak holding the lock for long must not hold up the app's start or its screen: the reading
// waits only briefly, is left out, and stores no stamp, so the next reading merges at once.
TEST_F(BatteryHistory, AReadingDoesNotWaitForALockHeldLongAndTheNextReadingMerges)
{
    writeHistory({ { kToday, record("2700.00", "2716", "400", "2") } });
    testing_support::HistoryLockHolder tweak;
    ASSERT_TRUE(tweak.locked());
    auto manager = this->manager();
    EXPECT_TRUE(tweak.holding()) << "the app waited for the tweak's merge";
    EXPECT_EQ(lastUpdate(), 0);
    EXPECT_EQ(history()[kToday]["count"], Value("2"));
    std::string log = platform::readFile(platform::kSystemLogPath).value_or("");
    EXPECT_NE(log.find("Tamsio_Ruzuz: history: the other writer held the lock for more than 0.1 s"), std::string::npos)
        << log;

    tweak.letGo();
    EXPECT_TRUE(platform::BackgroundWork::waitUntilIdle(10));
    EXPECT_EQ(history()[kToday]["count"], Value("2")) << "nothing is left to be written later";
    clock().advance(20);
    changeRegistry("AppleRawMaxCapacity", 2690);
    manager->refreshBatteryData();
    EXPECT_EQ(history()[kToday], record("2696.67", "2716", "412", "3"));
    EXPECT_EQ(lastUpdate(), platform::nowSinceReferenceDate());
}

// The app's reading meets the lock held; the tweak, holding it, merges a later reading. However the
// lock is handed on, the day keeps the later reading's cycle count.
TEST_F(BatteryHistory, AReadingLeftOutUnderAHeldLockNeverPutsItsCycleCountBackOverALaterOne)
{
    writeHistory({ { kToday, record("2700.00", "2716", "400", "2") } });
    {
        testing_support::HistoryLockHolder tweak;
        ASSERT_TRUE(tweak.locked());
        manager();
        // The tweak's merge of its reading at 600 cycles, written while it holds the lock.
        writeHistory({ { kToday, record("2700.00", "2716", "600", "3") } });
    }
    EXPECT_TRUE(platform::BackgroundWork::waitUntilIdle(10));
    runUntilIdle();
    EXPECT_EQ(history()[kToday], record("2700.00", "2716", "600", "3")) << history().description();

    // The app's next reading is as new as the battery: it records what it reads.
    changeRegistry("CycleCount", 600);
    clock().advance(20);
    manager()->refreshBatteryData();
    EXPECT_EQ(history()[kToday], record("2700.00", "2716", "600", "4"));
}

TEST_F(BatteryHistory, TwoProcessesMergingAtOnceBothLandInTheFile)
{
    auto days = manyDays(3650);
    auto manager = this->manager();
    for (int round = 0; round < 6; ++round) {
        days[kToday] = record("3000.00", "3000", "1", "1");
        writeHistory(days);
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = ::fork();
            ASSERT_GE(children[i], 0);
            if (children[i] == 0) {
                ::close(go[1]);
                char byte;
                if (::read(go[0], &byte, 1) != 1)
                    ::_exit(2);
                manager->setMaxCapacity(i == 0 ? 1000 : 5000);
                manager->setDesignCapacity(3000);
                manager->updateBatteryHistoryManually(true);
                // A merge that waited too long for the other's lock is written in the background.
                platform::BackgroundWork::waitUntilIdle(20);
                ::_exit(0);
            }
        }
        ::close(go[0]);
        ASSERT_EQ(::write(go[1], "gg", 2), 2);
        ::close(go[1]);
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }

        auto file = platform::readDictionary(kHistoryFilePath);
        ASSERT_TRUE(file) << "round " << round;
        EXPECT_EQ(file->count(), 3651u);
        // Both merges, one after the other, whichever came first: (3000 + 1000) / 2 then (2 x 2000 + 5000) / 3,
        // or (3000 + 5000) / 2 then (2 x 4000 + 1000) / 3.
        EXPECT_EQ((*file)[kToday], record("3000.00", "3000", "412", "3")) << (*file)[kToday].description();
    }
}

}
