#pragma once

// The main run loop: posted work (the main dispatch queue, delayed performs), timers, and file
// descriptors that feed input (Darwin notifications, a host's standard input). The thread that first
// runs it is the main thread. With a ManualClock, runFor() moves the clock from one due timer to the
// next, so scripted runs and tests see exactly the timer firings that the time span holds; before it
// moves the clock it waits for counted background work (web transfers, see BackgroundWork.h).

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// What the main run loop fires: a date on the platform clock and, for a repeating timer, the interval
// to the next. The loop holds an added timer until it is invalidated; the platform's timers derive
// from it and say what firing does.
class RunLoopTimer {
public:
    // `fireDate` is in seconds since 1970.
    RunLoopTimer(double fireDate, double interval, bool repeats);
    virtual ~RunLoopTimer() = default;
    RunLoopTimer(const RunLoopTimer&) = delete;
    RunLoopTimer& operator=(const RunLoopTimer&) = delete;

    // Takes the timer off the main run loop for good.
    void invalidate();
    bool isValid() const { return m_valid; }
    double fireDate() const { return m_fireDate; }
    double timeInterval() const { return m_interval; }
    bool repeats() const { return m_repeats; }

    // Runs the action now; a one-shot timer is invalidated afterwards. The run loop calls it when due.
    virtual void fire() = 0;

private:
    friend class RunLoopTimerAccess;
    double m_fireDate;
    double m_interval;
    bool m_repeats;
    bool m_valid { true };
    uint64_t m_sequence { 0 };
};

class RunLoop {
public:
    static RunLoop& main();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The calling thread becomes the main thread.
    void claimCurrentThread();
    bool isMainThread() const;

    // Thread-safe: queue work to run on the main thread, in order.
    void perform(std::function<void()>);
    void addTimer(std::shared_ptr<RunLoopTimer>);
    // Thread-safe: makes a waiting loop look at its conditions again.
    void wakeUp();

    // A suspended process (an app the system has sent to the background) fires no timers: they wait,
    // and a repeating one fires once when the process resumes, then keeps its rhythm. Work handed to
    // the main queue and input sources are still served, as in the moments the system lets a
    // background app run (a background fetch).
    void setSuspended(bool);

    // Input sources: `onReadable` runs on the main thread whenever `fd` can be read.
    void addSource(int fd, std::function<void()> onReadable);
    void removeSource(int fd);

    // Runs queued work and due timers, and polls the sources once, without advancing time; true when
    // anything ran.
    bool runPending();
    // Waits up to `realSeconds` for posted work or a readable source (serving the sources), without
    // running the posted work; for callers that wait on other threads between runs.
    void waitForWork(double realSeconds);
    // Runs for `seconds` of clock time (manual clock: at once, stepping timer to timer).
    void runFor(double seconds);
    // Runs until `done` holds or `realTimeout` real seconds pass; true when `done` held.
    bool runUntil(const std::function<bool()>& done, double realTimeout);
    // Runs until stop().
    void run();
    void stop();
    // Called by run() on the main thread each time the loop is about to wait after it ran anything
    // (posted work, a timer, an input source), once however much ran: the place to show what that
    // work changed. nullptr removes it.
    void setBeforeWaiting(std::function<void()>);

    // Number of timers waiting; for tests.
    size_t timerCount() const;
    // The fire date of the earliest valid timer (infinity without one, or while suspended).
    double nextTimerFireDate() const;
    // Forgets queued work, timers, sources and a suspension; for tests that start from a clean loop.
    void reset();

private:
    // An invalidated timer takes itself off the loop.
    friend class RunLoopTimer;
    void removeTimer(const RunLoopTimer*);

    RunLoop();
    ~RunLoop();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

bool isMainThread();

}
