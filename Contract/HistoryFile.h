#pragma once

// The history file that the app and the tweak both write and the app's history, export and chart
// pages read: a dictionary of one HistoryDayRecord a day under its `dayKey`, replaced whole and
// atomically at every merge. A writer holds the lock file beside it from its read to its rename, so
// neither writer overwrites a merge of the other; readers need no lock, as every rename hands them a
// whole file.
//
//     if (historyThrottlePasses(last, now))
//         mergeIntoHistoryFile(HistoryWriter::Tweak, { full, design, cycles }, now);

#include "HistoryDayRecord.h"

#include <Foundation/FileStamp.h>
#include <Foundation/ReadResult.h>
#include <Foundation/Value.h>

#include <string>

inline constexpr char kHistoryFilePath[] = "/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.history.plist";
inline constexpr char kHistoryLockFilePath[] = "/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.history.lock";

// Each writer merges at most once in this many seconds, timed by a clock of its own (the app's
// survives restarts in its defaults, the tweak's lives in memory), so a day's count adds up both.
inline constexpr double kHistoryThrottle = 19.5;

// Whether a writer whose latest merge was at `last` (0: none yet) may merge at `now`, both in seconds
// since the reference date: only when `now` is strictly later than `last` + 19.5.
bool historyThrottlePasses(double last, double now);

// The `dayKey` of a moment in seconds since the reference date: "dd.MM.yyyy" in the current calendar
// and time zone.
std::string historyDayKey(double sinceReferenceDate);

// One read of the history file: its dictionary, "missing" (nothing at the path starts a new history)
// or "unreadable" (someone's data, left exactly as it is; a root that is not a dictionary included).
platform::ReadResult<platform::Value> readHistoryFile();

// Holds the writers' lock for its lifetime, waiting for it when constructed. Where the lock file
// cannot be opened (no folder, no rights) it holds nothing and the merge goes on unlocked: a merge
// the other writer may overwrite is better than no merge at all.
class HistoryFileLock {
public:
    HistoryFileLock();
    ~HistoryFileLock();
    HistoryFileLock(const HistoryFileLock&) = delete;
    HistoryFileLock& operator=(const HistoryFileLock&) = delete;

    bool held() const { return m_descriptor >= 0; }

private:
    int m_descriptor { -1 };
};

// What a writer keeps of its last write so that its next merge need not read and parse years of
// records again: valid while the file still carries the stamp of the file it wrote.
struct HistoryFileCache {
    platform::FileStamp stamp;
    platform::Value root;
};

enum class HistoryMergeOutcome { Merged, NothingToRecord, FileUnreadable, WriteFailed };

// Merges `figures` into the record of `now`'s day the way `writer` does: under the lock, reads the
// file (or takes the cache), merges, and writes the whole file atomically.
HistoryMergeOutcome mergeIntoHistoryFile(
    HistoryWriter, const HistoryFigures&, double now, HistoryFileCache* cache = nullptr);
