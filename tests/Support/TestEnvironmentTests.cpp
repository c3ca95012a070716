/*
 * Checks the environment's own promises. runUntilIdle follows work that hops between the main
 * queue and the global queue without moving the manual clock. runFor wakes timers and background
 * sleeps in time order. Each environment starts with process state forgotten, and its destructor
 * finishes background work that is still asleep. A Journal stamps each event with the clock's time
 * since the start, so an expected order reads as a list of texts.
 */
#include "Support/TestEnvironment.h"

#include <Base/Clock.h>
#include <Base/ProcessState.h>
#include <Base/RunLoop.h>
#include <Foundation/Dispatch.h>
#include <Foundation/NSTimer.h>

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

using testing_support::TestEnvironment;

dispatch_queue_t globalQueue() { return dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0); }

// What happened, in order, with the clock's time since the start.
class Journal {
public:
    explicit Journal(double start)
        : m_start(start)
    {
    }
    void note(const std::string& what)
    {
        std::lock_guard guard(m_lock);
        // Time is truncated to whole tenths of a second: 1.5 s after the start gives "@15". The
        // lock is needed because workers and the main thread both note.
        m_entries.push_back(what + "@" + std::to_string(int((platform::now() - m_start) * 10)));
    }
    std::vector<std::string> entries() const
    {
        std::lock_guard guard(m_lock);
        return m_entries;
    }

private:
    double m_start;
    // Mutable so that entries() can stay const and still take the lock.
    mutable std::mutex m_lock;
    std::vector<std::string> m_entries;
};

TEST(TestEnvironment, RunUntilIdleFollowsWorkBetweenTheMainLoopAndTheGlobalQueueButNeverMovesTheClock)
{
    TestEnvironment environment;
    double start = environment.clock().now();
    Journal journal(start);
    dispatch_async(globalQueue(), [&] {
        journal.note("worker");
        dispatch_async(dispatch_get_main_queue(), [&] {
            journal.note("main");
            dispatch_async(globalQueue(), [&] {
                bool onMain = false;
                // dispatch_sync from a worker returns only once runUntilIdle runs the main loop.
                // onMain proves the block ran on the thread the environment claimed.
                dispatch_sync(dispatch_get_main_queue(), [&] { onMain = platform::isMainThread(); });
                journal.note(onMain ? "worker asked main" : "wrong thread");
                dispatch_async(dispatch_get_main_queue(), [&] { journal.note("main again"); });
            });
        });
    });
    // Due 0.5 s later on the clock, so it must not run while runUntilIdle keeps time still.
    dispatch_after(0.5, dispatch_get_main_queue(), [&] { journal.note("later"); });

    EXPECT_TRUE(environment.runUntilIdle());
    EXPECT_EQ(
        journal.entries(), (std::vector<std::string> { "worker@0", "main@0", "worker asked main@0", "main again@0" }));
    EXPECT_EQ(environment.clock().now(), start) << "work that waits for time is not done";
}

TEST(TestEnvironment, RunForStopsAtEveryTimerAndEveryBackgroundSleepInTimeOrder)
{
    TestEnvironment environment;
    Journal journal(environment.clock().now());
    dispatch_async(globalQueue(), [&] {
        // A sleep on the manual clock. The worker counts as idle while it sleeps, and runFor wakes
        // it when the clock reaches 1.5 s.
        platform::sleepFor(1.5);
        journal.note("worker woke");
        dispatch_async(dispatch_get_main_queue(), [&] { journal.note("worker's result"); });
        platform::sleepFor(1.0);
        journal.note("worker woke again");
    });
    // Repeats each second, so within 3 s it fires at 1, 2 and 3, between the worker's wakes at 1.5
    // and 2.5.
    NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer&) { journal.note("tick"); });

    EXPECT_TRUE(environment.runUntilIdle()) << "a worker sleeping on the clock counts as idle";
    EXPECT_TRUE(platform::globalQueueIsIdle());
    EXPECT_TRUE(journal.entries().empty());

    environment.runFor(3.0);
    EXPECT_EQ(journal.entries(),
        (std::vector<std::string> {
            "tick@10", "worker woke@15", "worker's result@15", "tick@20", "worker woke again@25", "tick@30" }));
}

TEST(TestEnvironment, EachEnvironmentStartsWithoutTheProcessStateOfTheLastAndFinishesItsSleepers)
{
    int forgotten = 0;
    // Counted each time process state is forgotten: once when the environment is built and again
    // when it is destroyed.
    platform::ProcessStateReset listed([&] { ++forgotten; });
    std::atomic<bool> finished { false };
    {
        TestEnvironment environment;
        EXPECT_EQ(forgotten, 1);
        dispatch_async(globalQueue(), [&] {
            // An hour on the clock. Only the destructor's finishing of background work wakes it,
            // and the main-queue block it posts still runs then.
            platform::sleepFor(3600);
            dispatch_async(dispatch_get_main_queue(), [&] { finished = true; });
        });
        NSTimer::scheduledTimerWithTimeInterval(
            1.0, false, [&](NSTimer&) { ADD_FAILURE() << "timer of the last test"; });
        environment.runUntilIdle();
        EXPECT_FALSE(finished);
    }
    EXPECT_TRUE(finished) << "background work ends with its environment, on its clock";
    EXPECT_EQ(forgotten, 2);

    TestEnvironment next;
    // The one-shot timer of the last environment is gone, so running ten seconds cannot fire it.
    EXPECT_EQ(platform::RunLoop::main().timerCount(), 0u);
    next.runFor(10);
}

}
