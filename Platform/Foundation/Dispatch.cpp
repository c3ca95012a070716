/*
 * Implements dispatch queues. The main queue hands its blocks to the main run loop, and the global
 * queue hands them to the runtime's worker pool. Each queue is one object, allocated on first use
 * and never destroyed. dispatch_sync turns async into a wait on a promise. dispatch_after
 * schedules a one-shot timer on the main run loop that passes the block on to its queue.
 */
#include "Dispatch.h"

#include "NSTimer.h"
#include <Base/Clock.h>
#include <Base/RunLoop.h>

#include <future>

namespace platform {

namespace {

    class MainQueue final : public DispatchQueue {
    public:
        void async(std::function<void()> block) override { RunLoop::main().perform(std::move(block)); }
        bool isMain() const override { return true; }
    };

    // The global queue's blocks run on the runtime's pool of worker threads.
    class GlobalQueue final : public DispatchQueue {
    public:
        void async(std::function<void()> block) override { performOnGlobalQueue(std::move(block)); }
    };

    MainQueue& mainQueue()
    {
        static auto* s_queue = new MainQueue;
        return *s_queue;
    }

    GlobalQueue& globalQueue()
    {
        static auto* s_queue = new GlobalQueue;
        return *s_queue;
    }

}

}

dispatch_queue_t dispatch_get_main_queue() { return &platform::mainQueue(); }

// Priority and flags are ignored: every call returns the same global queue.
dispatch_queue_t dispatch_get_global_queue(long, unsigned long) { return &platform::globalQueue(); }

void dispatch_async(dispatch_queue_t queue, std::function<void()> block)
{
    if (queue)
        queue->async(std::move(block));
}

void dispatch_sync(dispatch_queue_t queue, std::function<void()> block)
{
    if (!queue)
        return;
    // Waiting here on the main thread would block the run loop that has to run the block, so it
    // runs inline.
    if (queue->isMain() && platform::isMainThread()) {
        block();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing by reference holds because the caller stays blocked until set_value has run.
    queue->async([&] {
        block();
        done.set_value();
    });
    finished.wait();
}

void dispatch_after(double seconds, dispatch_queue_t queue, std::function<void()> block)
{
    if (!queue)
        return;
    // The timer fires on the main run loop even for the global queue; only then is the block
    // passed to its own queue.
    auto timer = NSTimer::timerWithFireDate(platform::now() + seconds, 0, false,
        [queue, block = std::move(block)](NSTimer&) mutable { queue->async(std::move(block)); });
    platform::RunLoop::main().addTimer(timer);
}
