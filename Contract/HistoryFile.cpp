#include "HistoryFile.h"

#include <Foundation/Clock.h>
#include <Foundation/FileSystem.h>
#include <Foundation/NSDateFormatter.h>
#include <Foundation/PropertyList.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool historyThrottlePasses(double last, double now) { return last == 0 || now > last + kHistoryThrottle; }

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

HistoryFileLock::HistoryFileLock()
{
    m_descriptor = platform::openFile(kHistoryLockFilePath, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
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

HistoryFileLock::~HistoryFileLock()
{
    // Closing the descriptor lets the lock go.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

HistoryMergeOutcome mergeIntoHistoryFile(
    HistoryWriter writer, const HistoryFigures& figures, double now, HistoryFileCache* cache)
{
    if (!historyFiguresRecorded(writer, figures))
        return HistoryMergeOutcome::NothingToRecord;

    HistoryFileLock lock;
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
