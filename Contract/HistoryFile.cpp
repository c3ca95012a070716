#include "HistoryFile.h"

#include <Base/BackgroundWork.h>
#include <Base/Clock.h>
#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Foundation/Format.h>
#include <Foundation/NSDateFormatter.h>
#include <Foundation/NSThread.h>
#include <SimulatedDevice/SystemLog.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
{
    m_descriptor = openLockFile();
    if (m_descriptor < 0)
        return;
    while (::flock(m_descriptor, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_descriptor);
            m_descriptor = -1;
            return;
        }
    }
}

HistoryFileLock::HistoryFileLock(double seconds)
{
    m_descriptor = openLockFile();
    if (m_descriptor < 0)
        return;
    using Clock = std::chrono::steady_clock;
    const bool bounded = std::isfinite(seconds);
    const auto deadline = Clock::now()
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded ? seconds : 0));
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
        if (platform::BackgroundWork::isStopping() || (bounded && now >= deadline)) {
            ::close(m_descriptor);
            m_descriptor = -1;
            m_busy = true;
            return;
        }
        std::this_thread::sleep_for(bounded ? std::min<Clock::duration>(pause, deadline - now) : pause);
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
    HistoryWriter writer, const HistoryFigures& figures, double now, HistoryFileCache* cache)
{
    if (!historyFiguresRecorded(writer, figures))
        return HistoryMergeOutcome::NothingToRecord;
    HistoryFileLock lock;
    return mergeWithLockTaken(writer, figures, now, cache);
}

struct HistoryMergeQueue::Deferred {
    HistoryWriter writer;
    HistoryFigures figures;
    double now;
};

struct HistoryMergeQueue::State {
    std::mutex lock;
    std::vector<Deferred> merges;
    bool writing { false };
    // When the oldest merge still waiting first asked for the lock.
    std::chrono::steady_clock::time_point since;

    // Writes the merges handed over so far, oldest first, so that a later reading's cycle count is
    // never overwritten by an earlier one's. For a caller holding the file lock, or going on without
    // it.
    void writeHandedOver(bool lockHeld)
    {
        std::vector<Deferred> batch;
        std::chrono::steady_clock::time_point waitingSince;
        {
            std::lock_guard guard(lock);
            batch.swap(merges);
            waitingSince = since;
        }
        if (batch.empty())
            return;
        int written = 0;
        for (const auto& merge : batch) {
            if (mergeWithLockTaken(merge.writer, merge.figures, merge.now, nullptr) == HistoryMergeOutcome::Merged)
                ++written;
        }
        double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - waitingSince).count();
        platform::systemLog(programOf(batch.front().writer),
            platform::stringWithFormat("history: %d of %d merge%s written %.1f s after %s asked for the lock%s",
                written, int(batch.size()), batch.size() == 1 ? "" : "s", waited,
                batch.size() == 1 ? "it" : "the first", lockHeld ? "" : " (written without it)"));
    }

    // The background task: waits for the lock and writes what was handed over, until nothing is left.
    void writeInBackground()
    {
        for (;;) {
            {
                std::lock_guard guard(lock);
                if (merges.empty()) {
                    writing = false;
                    return;
                }
            }
            HistoryFileLock fileLock(std::numeric_limits<double>::infinity());
            writeHandedOver(fileLock.held());
        }
    }
};

HistoryMergeQueue::HistoryMergeQueue()
    : m_state(std::make_shared<State>())
{
}

HistoryMergeOutcome HistoryMergeQueue::merge(
    HistoryWriter writer, const HistoryFigures& figures, double now, HistoryFileCache* cache)
{
    if (!historyFiguresRecorded(writer, figures))
        return HistoryMergeOutcome::NothingToRecord;
    auto asked = std::chrono::steady_clock::now();
    HistoryFileLock lock(kHistoryLockWaitOnMainThread);
    if (!lock.busy()) {
        m_state->writeHandedOver(lock.held());
        return mergeWithLockTaken(writer, figures, now, cache);
    }

    // The other writer's merge changes the file anyway.
    if (cache)
        *cache = {};
    bool startWriting = false;
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->merges.empty())
            m_state->since = asked;
        m_state->merges.push_back({ writer, figures, now });
        startWriting = !m_state->writing;
        m_state->writing = true;
    }
    platform::systemLog(programOf(writer),
        platform::stringWithFormat(
            "history: the other writer held the lock for more than %.1f s; the merge goes on in the background",
            kHistoryLockWaitOnMainThread));
    // A thread of its own: waiting on the lock must not take one of the global queue's few workers.
    if (startWriting)
        NSThread::detachNewThreadWithBlock([state = m_state] { state->writeInBackground(); });
    return HistoryMergeOutcome::Deferred;
}

size_t HistoryMergeQueue::deferredCount() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->merges.size();
}
