#include "HistoryFile.h"

#include <Base/Clock.h>
#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Foundation/Format.h>
#include <Foundation/NSDateFormatter.h>
#include <SimulatedDevice/SystemLog.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

bool historyThrottlePasses(double last, double now)
{
    // A stamp that cannot be an earlier write (not a number, or later than now: a damaged preferences
    // file, a clock set back) counts as none; kept, it would hold every merge back until then, or for ever.
    return last == 0 || !(last <= now) || now > last + kHistoryThrottle;
}

std::string historyDayKey(double sinceReferenceDate)
{
    NSDateFormatter formatter;
    formatter.setDateFormat("dd.MM.yyyy");
    return formatter.stringFromDate(sinceReferenceDate + platform::kTimeIntervalBetween1970AndReferenceDate);
}

platform::ReadResult<platform::Value> readHistoryFile()
{
    // One read tells all three apart; asking first whether the file exists would race with a deletion.
    return platform::readDictionary(kHistoryFilePath);
}

namespace {

// Only a regular file counts as the lock: a FIFO at the path would otherwise wait for a writer for ever.
int openLockFile() { return platform::openRegularFile(kHistoryLockFilePath, O_RDONLY | O_CREAT, 0644); }

const char* programOf(HistoryWriter writer) { return writer == HistoryWriter::App ? "Tamsio_Ruzuz" : "tamsio"; }

}

HistoryFileLock::HistoryFileLock()
    : HistoryFileLock(std::numeric_limits<double>::infinity())
{
}

HistoryFileLock::HistoryFileLock(double seconds)
{
    m_descriptor = openLockFile();
    if (m_descriptor < 0)
        return;
    if (!std::isfinite(seconds)) {
        while (::flock(m_descriptor, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_descriptor);
                m_descriptor = -1;
                return;
            }
        }
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline
        = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Short pauses first: the other writer's merge is usually over within a few milliseconds.
    auto pause = std::chrono::microseconds(500);
    for (;;) {
        if (::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(m_descriptor);
            m_descriptor = -1;
            return;
        }
        auto now = Clock::now();
        if (now >= deadline) {
            ::close(m_descriptor);
            m_descriptor = -1;
            m_busy = true;
            return;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
    }
}

HistoryFileLock::~HistoryFileLock()
{
    // Closing the descriptor lets the lock go.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

namespace {

// The merge itself, for a caller that holds the lock or found none it could use.
HistoryMergeOutcome mergeWithLockTaken(
    HistoryWriter writer, const HistoryFigures& figures, double now, HistoryFileCache* cache)
{
    platform::Value root;
    auto stamp = platform::fileStamp(kHistoryFilePath);
    if (cache && stamp && *stamp == cache->stamp && cache->root.isDictionary()) {
        root = std::move(cache->root);
    } else {
        auto contents = readHistoryFile();
        if (contents.isUnreadable()) {
            if (cache)
                *cache = {};
            return HistoryMergeOutcome::FileUnreadable;
        }
        root = std::move(contents).value_or(platform::Value(platform::Dictionary {}));
    }
    if (cache)
        *cache = {};

    std::string dayKey = historyDayKey(now);
    auto record = mergedHistoryRecord(writer, root.find(dayKey), figures);
    if (!record)
        return HistoryMergeOutcome::NothingToRecord;
    root.set(std::move(dayKey), std::move(*record));
    // The cache takes the stamp of the file we wrote, not of whatever is at the path afterwards: a
    // writer that takes no lock may rename its file over ours at once.
    auto written = platform::writeFileAtomicallyStamped(kHistoryFilePath, platform::propertyListBytes(root));
    if (!written)
        return HistoryMergeOutcome::WriteFailed;
    if (cache)
        *cache = { *written, std::move(root) };
    return HistoryMergeOutcome::Merged;
}

}

HistoryMergeOutcome mergeIntoHistoryFile(
    HistoryWriter writer, const HistoryFigures& figures, double now, HistoryFileCache* cache, double lockWait)
{
    if (!historyFiguresRecorded(writer, figures))
        return HistoryMergeOutcome::NothingToRecord;
    HistoryFileLock lock(lockWait);
    if (lock.busy()) {
        // The other writer's merge changes the file anyway.
        if (cache)
            *cache = {};
        platform::systemLog(programOf(writer),
            platform::stringWithFormat("history: the other writer held the lock for more than %.1f s; this reading "
                                       "is not recorded, the next one is",
                lockWait));
        return HistoryMergeOutcome::LockBusy;
    }
    return mergeWithLockTaken(writer, figures, now, cache);
}
