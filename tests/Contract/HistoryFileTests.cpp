#include "DayRecord.h"
#include "Support/DeviceFixture.h"
#include "Support/HistoryLockHolder.h"
#include "Support/ValuePrinting.h"

#include <HistoryFile.h>

#include <Base/BackgroundWork.h>
#include <Base/Clock.h>
#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Foundation/Format.h>
#include <SimulatedDevice/SystemLog.h>

#include <csignal>
#include <ostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::Value;

// The fixture's clock stands at 14 November 2023, 22:13:20 UTC.
constexpr char kToday[] = "14.11.2023";

const char* nameOf(HistoryWriter writer) { return writer == HistoryWriter::App ? "App" : "Tweak"; }

class HistoryFile : public testing_support::DeviceFixture {
protected:
    Value history() { return platform::readDictionary(kHistoryFilePath).value_or(Value()); }
    double now() { return platform::nowSinceReferenceDate(); }

    // A year of earlier days, so that a merge reads and writes as much as on a phone that kept its
    // history.
    void writeYearOfHistory()
    {
        platform::Dictionary days;
        for (int i = 0; i < 365; ++i)
            days[platform::stringWithFormat("%02d.%02d.%04d", i % 28 + 1, i / 28 % 12 + 1, 2022 - i / 336)]
                = dayRecord("2700.00", "2716", "400", "3");
        writePlist(kHistoryFilePath, Value(std::move(days)));
    }
};

class HistoryFileWriters : public HistoryFile, public ::testing::WithParamInterface<HistoryWriter> {
protected:
    HistoryMergeOutcome merge()
    {
        return mergeIntoHistoryFile(
            GetParam(), { 2700, 2716, 412 }, now(), GetParam() == HistoryWriter::App ? &m_cache : nullptr);
    }

private:
    HistoryFileCache m_cache;
};

TEST_P(HistoryFileWriters, AFileDeletedBetweenTwoStepsOfAMergeStartsANewHistory)
{
    writePlist(kHistoryFilePath, platform::Dictionary { { kToday, dayRecord("2600.00", "2716", "410", "5") } });
    platform::setFileStepObserverForTesting([](platform::FileStep step, std::string_view path) {
        if (step == platform::FileStep::WillOpenForReading && path == kHistoryFilePath)
            platform::removeItem(kHistoryFilePath);
    });
    EXPECT_EQ(merge(), HistoryMergeOutcome::Merged);
    platform::setFileStepObserverForTesting(nullptr);
    EXPECT_EQ(history(), Value(platform::Dictionary { { kToday, dayRecord("2700.00", "2716", "412", "1") } }));
}

TEST_P(HistoryFileWriters, AnUnreadableFileIsLeftAsItIs)
{
    writeFile(kHistoryFilePath, "<plist><dict><key>14.11.2023</key>");
    EXPECT_EQ(merge(), HistoryMergeOutcome::FileUnreadable);
    EXPECT_EQ(platform::readFile(kHistoryFilePath), "<plist><dict><key>14.11.2023</key>");
}

TEST_P(HistoryFileWriters, WithoutAUsableLockFileTheMergeGoesOnUnlocked)
{
    // Things at the lock's path that cannot be a lock: a folder of the same name, and a FIFO, which an
    // ordinary open would wait on for a writer that never comes (the alarm ends such a hang).
    for (const char* kind : { "folder", "FIFO" }) {
        SCOPED_TRACE(kind);
        platform::removeItem(kHistoryFilePath);
        platform::removeItem(kHistoryLockFilePath);
        if (kind == std::string("folder"))
            platform::createDirectories(kHistoryLockFilePath);
        else
            ASSERT_EQ(::mkfifo(platform::hostPath(kHistoryLockFilePath).c_str(), 0644), 0);
        ::alarm(30);
        EXPECT_FALSE(HistoryFileLock().held());
        EXPECT_FALSE(HistoryFileLock(kHistoryLockWait).held());
        EXPECT_FALSE(HistoryFileLock(kHistoryLockWait).busy());
        EXPECT_EQ(merge(), HistoryMergeOutcome::Merged);
        EXPECT_EQ(mergeIntoHistoryFile(GetParam(), { 2700, 2716, 412 }, now(), nullptr, kHistoryLockWait),
            HistoryMergeOutcome::Merged);
        ::alarm(0);
        EXPECT_EQ(history()[kToday], dayRecord("2700.00", "2716", "412", "2"));
    }
}

TEST_P(HistoryFileWriters, AMergeThatCannotHaveTheLockSoonWritesNothingAndWaitsForNobody)
{
    writePlist(kHistoryFilePath, platform::Dictionary { { kToday, dayRecord("2700.00", "2716", "400", "2") } });
    HistoryFileCache cache;
    EXPECT_EQ(mergeIntoHistoryFile(GetParam(), { 2700, 2716, 412 }, now(), &cache), HistoryMergeOutcome::Merged);
    {
        testing_support::HistoryLockHolder other;
        ASSERT_TRUE(other.locked());
        EXPECT_EQ(mergeIntoHistoryFile(GetParam(), { 2700, 2716, 413 }, now(), &cache, kHistoryLockWait),
            HistoryMergeOutcome::LockBusy);
        EXPECT_TRUE(other.holding()) << "the merge waited for the other writer to let go";
        EXPECT_FALSE(cache.root.isDictionary()) << "the other writer changes the file meanwhile";
    }
    EXPECT_EQ(platform::BackgroundWork::count(), 0u);
    EXPECT_EQ(history()[kToday], dayRecord("2700.00", "2716", "412", "3"));
    EXPECT_NE(platform::readFile(platform::kSystemLogPath)
                  .value_or("")
                  .find(std::string(GetParam() == HistoryWriter::App ? "Tamsio_Ruzuz" : "tamsio")
                      + ": history: the other writer held the lock for more than 0.1 s"),
        std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Writers, HistoryFileWriters, ::testing::Values(HistoryWriter::App, HistoryWriter::Tweak),
    [](const auto& info) { return std::string(nameOf(info.param)); });

// The app and the tweak merge into one file from two processes as fast as they can, while a third
// reads it: every merge of both must be in the day's count, and the reader must never see the count
// go down (which is what a merge overwritten by the other writer looks like).
TEST_F(HistoryFile, TwoWritersInTwoProcessesLoseNoMergeAndTheCountNeverGoesDown)
{
    constexpr int kMergesEach = 200;
    writeYearOfHistory();
    const size_t earlierDays = history().count();
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i] = ::fork();
        ASSERT_GE(writers[i], 0);
        if (writers[i] == 0) {
            ::close(go[1]);
            char byte;
            if (::read(go[0], &byte, 1) != 1)
                ::_exit(2);
            // The app keeps its cache between merges, as it does between readings; the tweak reads
            // the file every time.
            HistoryWriter writer = i == 0 ? HistoryWriter::App : HistoryWriter::Tweak;
            HistoryFileCache cache;
            for (int merge = 0; merge < kMergesEach; ++merge) {
                if (mergeIntoHistoryFile(writer, { 2700, 2716, 412 }, now(), i == 0 ? &cache : nullptr)
                    != HistoryMergeOutcome::Merged)
                    ::_exit(1);
            }
            ::_exit(0);
        }
    }
    ::close(go[0]);
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    ::close(go[1]);

    int highest = 0;
    int reads = 0;
    int wentDown = 0;
    int whole = 0;
    int running = 2;
    while (running > 0) {
        for (pid_t& writer : writers) {
            int status = 0;
            if (writer > 0 && ::waitpid(writer, &status, WNOHANG) == writer) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a merge failed";
                writer = 0;
                --running;
            }
        }
        auto contents = readHistoryFile();
        ++reads;
        if (!contents)
            continue;
        ++whole;
        int count = (*contents)[kToday]["count"].intValue();
        if (count < highest)
            ++wentDown;
        highest = std::max(highest, count);
    }

    EXPECT_EQ(whole, reads) << "every read finds a whole file";
    EXPECT_EQ(wentDown, 0) << "of " << reads << " reads";
    auto file = history();
    EXPECT_EQ(file[kToday], dayRecord("2700.00", "2716", "412", std::to_string(2 * kMergesEach).c_str()));
    EXPECT_EQ(file.count(), earlierDays + 1);
}

}
