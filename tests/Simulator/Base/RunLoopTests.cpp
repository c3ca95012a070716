#include "Support/DeviceFixture.h"

#include <Base/RunLoop.h>
#include <Foundation/Dispatch.h>
#include <Foundation/NSTimer.h>

#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using RunLoopTests = testing_support::DeviceFixture;

TEST_F(RunLoopTests, RepeatingTimerFiresOncePerIntervalOfManualTime)
{
    int fired = 0;
    NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer&) { ++fired; });
    platform::RunLoop::main().runFor(0.5);
    EXPECT_EQ(fired, 0);
    platform::RunLoop::main().runFor(20);
    EXPECT_EQ(fired, 20);
}

TEST_F(RunLoopTests, OneShotTimerInvalidatesItselfAndInvalidatedTimersNeverFire)
{
    int once = 0, never = 0;
    NSTimer::scheduledTimerWithTimeInterval(2.0, false, [&](NSTimer&) { ++once; });
    auto cancelled = NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](NSTimer&) { ++never; });
    cancelled->invalidate();
    platform::RunLoop::main().runFor(10);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(never, 0);
    EXPECT_EQ(platform::RunLoop::main().timerCount(), 0u);
}

TEST_F(RunLoopTests, ASuspendedLoopHoldsItsTimersAndResumesTheirRhythmOnce)
{
    auto& loop = platform::RunLoop::main();
    std::vector<double> firings;
    NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer&) { firings.push_back(clock().now()); });
    bool worked = false;
    loop.runFor(2.5);
    ASSERT_EQ(firings.size(), 2u);

    loop.setSuspended(true);
    dispatch_async(dispatch_get_main_queue(), [&] { worked = true; });
    double start = clock().now();
    loop.runFor(65);
    EXPECT_EQ(firings.size(), 2u) << "no timer fires while suspended";
    EXPECT_TRUE(worked) << "work handed to the main queue still runs";
    EXPECT_DOUBLE_EQ(clock().now(), start + 65);

    // Back: the overdue timer fires once, not once per missed second, then every second again.
    loop.setSuspended(false);
    loop.runPending();
    ASSERT_EQ(firings.size(), 3u);
    EXPECT_DOUBLE_EQ(firings.back(), start + 65);
    loop.runFor(2);
    EXPECT_EQ(firings.size(), 5u);
}

TEST_F(RunLoopTests, DelayedWorkRunsInTimeOrderAndTheClockEndsAtTheTarget)
{
    std::vector<int> order;
    double start = clock().now();
    dispatch_after(2.0, dispatch_get_main_queue(), [&] { order.push_back(2); });
    dispatch_after(1.0, dispatch_get_main_queue(), [&] { order.push_back(1); });
    dispatch_async(dispatch_get_main_queue(), [&] { order.push_back(0); });
    platform::RunLoop::main().runFor(3);
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));
    EXPECT_DOUBLE_EQ(clock().now(), start + 3);
}

TEST_F(RunLoopTests, GlobalQueueHandsResultsBackToTheMainThread)
{
    std::atomic<bool> ranOnMain { false };
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
        EXPECT_FALSE(platform::isMainThread());
        dispatch_async(dispatch_get_main_queue(), [&] { ranOnMain = platform::isMainThread(); });
    });
    runUntilIdle();
    EXPECT_TRUE(ranOnMain.load());
}

TEST_F(RunLoopTests, DispatchSyncToMainFromAWorkerWaitsForTheMainThread)
{
    std::atomic<int> value { 0 };
    std::atomic<bool> done { false };
    dispatch_async(dispatch_get_global_queue(0, 0), [&] {
        dispatch_sync(dispatch_get_main_queue(), [&] { value = 7; });
        done = value == 7;
    });
    runUntilIdle();
    EXPECT_TRUE(done.load());
}

// The observer before waiting is what a screen redraws from: it runs once after a batch of work,
// whatever ran (posted work, an input source), and not again until more work ran.
TEST_F(RunLoopTests, TheObserverBeforeWaitingRunsOnceAfterEachBatchOfWork)
{
    auto& loop = platform::RunLoop::main();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::vector<std::string> seen;
    std::vector<std::string> ran;
    loop.perform([&] { ran.push_back("first"); });
    loop.perform([&] { ran.push_back("second"); });
    loop.addSource(pipeFds[0], [&] {
        char byte;
        [[maybe_unused]] auto n = ::read(pipeFds[0], &byte, 1);
        ran.push_back("input");
    });
    loop.setBeforeWaiting([&] {
        seen.push_back(std::to_string(ran.size()));
        if (seen.size() == 1) [[maybe_unused]]
            auto n = ::write(pipeFds[1], "x", 1);
        else
            loop.stop();
    });
    loop.run();
    loop.setBeforeWaiting(nullptr);
    loop.removeSource(pipeFds[0]);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_EQ(ran, (std::vector<std::string> { "first", "second", "input" }));
    EXPECT_EQ(seen, (std::vector<std::string> { "2", "3" }));
}

// The loop is woken only while it waits; work queued from another thread then must still wake it at
// once (run() on a manual clock would otherwise wait an hour), and work the loop queues for itself runs
// before it waits.
TEST_F(RunLoopTests, WorkFromAnotherThreadWakesAWaitingLoopAndItsOwnRunsBeforeItWaits)
{
    auto& loop = platform::RunLoop::main();
    std::vector<std::string> ran;
    loop.perform([&] {
        ran.push_back("own");
        loop.perform([&] { ran.push_back("queued by its own work"); });
    });
    std::thread other([&] {
        ::usleep(50000);
        loop.perform([&] {
            ran.push_back("from another thread");
            loop.stop();
        });
    });
    loop.run();
    other.join();
    EXPECT_EQ(ran, (std::vector<std::string> { "own", "queued by its own work", "from another thread" }));
}

// A scripted wait fires its timers one after another; what a timer makes ready for a source (a
// notification to the program itself) is served at that timer's time, not a few ticks later.
TEST_F(RunLoopTests, ASourceATimerMakesReadyIsServedAtThatTimersTime)
{
    auto& loop = platform::RunLoop::main();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    double start = clock().now();
    std::vector<double> served;
    loop.addSource(pipeFds[0], [&] {
        char byte;
        [[maybe_unused]] auto n = ::read(pipeFds[0], &byte, 1);
        served.push_back(clock().now() - start);
    });
    int fired = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer&) {
        if (++fired == 3 || fired == 7) [[maybe_unused]]
            auto n = ::write(pipeFds[1], "x", 1);
    });
    loop.runFor(10);
    timer->invalidate();
    loop.removeSource(pipeFds[0]);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_EQ(served, (std::vector<double> { 3.0, 7.0 }));
}
