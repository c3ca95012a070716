#pragma once

// The history file that the app and the tweak both write and the app's history, export and chart
// pages read: a dictionary of one HistoryDayRecord a day under its `dayKey`, replaced whole and
// atomically at every merge. A writer holds the lock file beside it from its read to its rename, so
// neither writer overwrites a merge of the other; readers need no lock, as every rename hands them a
// whole file.
//
//     if (historyThrottlePasses(last, now)
//         && mergeIntoHistoryFile(HistoryWriter::Tweak, { full, design, cycles }, now, nullptr, kHistoryLockWait)
//             != HistoryMergeOutcome::LockBusy)
//         last = now;

#include "HistoryDayRecord.h"

#include <Base/FileStamp.h>
#include <Base/ReadResult.h>
#include <Base/Value.h>

#include <limits>
#include <string>

inline constexpr char kHistoryFilePath[] = "/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.history.plist";
inline constexpr char kHistoryLockFilePath[] = "/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.history.lock";

// Each writer merges at most once in this many seconds, timed by a clock of its own (the app's
// survives restarts in its defaults, the tweak's lives in memory), so a day's count adds up both.
inline constexpr double kHistoryThrottle = 19.5;

// Whether a writer whose latest merge was at `last` (0: none yet) may merge at `now`, both in seconds
// since the reference date: only when `now` is strictly later than `last` + 19.5. A `last` that is not
// a number or lies after `now` counts as none.
bool historyThrottlePasses(double last, double now);

// The `dayKey` of a moment in seconds since the reference date: "dd.MM.yyyy" in the current calendar
// and time zone.
std::string historyDayKey(double sinceReferenceDate);

// One read of the history file: its dictionary, "missing" (nothing at the path starts a new history)
// or "unreadable" (someone's data, left exactly as it is; a root that is not a dictionary included).
platform::ReadResult<platform::Value> readHistoryFile();

// How long a writer that must not stall (the app's readings on its main thread, the tweak's merge,
// which a scripted SpringBoard waits for before its next command) and the history page's deletion
// wait for the other writer's lock, in seconds of real time. A merge holds the lock for a few
// milliseconds, about 25 ms for ten years of days on a busy phone (bench/README.md), so four such
// merges fit; and 0.1 s is about as long as a touch can wait before the owner sees the screen stick.
inline constexpr double kHistoryLockWait = 0.1;

// Holds the writers' lock for its lifetime. The lock file is opened as the readers open files:
// without ever blocking on what is at the path, and used only when it is a regular file. Where it
// cannot be used (no folder, no rights, a FIFO or a folder of that name) the lock holds nothing and
// the merge goes on unlocked: a merge the other writer may overwrite is better than no merge at all.
class HistoryFileLock {
public:
    // Waits for the lock for as long as the other writer holds it.
    HistoryFileLock();
    // Waits at most `seconds` of real time (infinity: until it is held).
    explicit HistoryFileLock(double seconds);
    ~HistoryFileLock();
    HistoryFileLock(const HistoryFileLock&) = delete;
    HistoryFileLock& operator=(const HistoryFileLock&) = delete;

    bool held() const { return m_descriptor >= 0; }
    // The lock file can be used, but another writer still held the lock when the wait ran out.
    bool busy() const { return m_busy; }

private:
    int m_descriptor { -1 };
    bool m_busy { false };
};

// What a writer keeps of its last write so that its next merge need not read and parse years of
// records again: valid while the file still carries the stamp of the file it wrote.
struct HistoryFileCache {
    platform::FileStamp stamp;
    platform::Value root;
};

enum class HistoryMergeOutcome { Merged, NothingToRecord, FileUnreadable, WriteFailed, LockBusy };

// Merges `figures` into the record of `now`'s day the way `writer` does: under the lock, reads the
// file (or takes the cache), merges, and writes the whole file atomically. Waits for the lock at most
// `lockWait` seconds of real time (by default as long as it takes). When another writer still holds
// it then, nothing is written and the answer is LockBusy: the writer records its next reading instead,
// with that reading's figures. A day keeps means, so a reading left out loses no day, and a merge
// never waits to be written later, where it could land after a deletion or put an older cycle count
// back over the other writer's newer one.
HistoryMergeOutcome mergeIntoHistoryFile(HistoryWriter, const HistoryFigures&, double now,
    HistoryFileCache* cache = nullptr, double lockWait = std::numeric_limits<double>::infinity());
