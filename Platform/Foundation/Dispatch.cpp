#include "Dispatch.h"

#include "NSTimer.h"
#include <Base/Clock.h>
#include <Base/RunLoop.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <thread>
#include <vector>

namespace platform {

namespace {

    class MainQueue final : public DispatchQueue {
    public:
        void async(std::function<void()> block) override { RunLoop::main().perform(std::move(block)); }
        bool isMain() const override { return true; }
    };

    // A small pool of worker threads, started on first use and kept for the life of the process.
    class GlobalQueue final : public DispatchQueue {
    public:
        GlobalQueue()
        {
            unsigned count = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
            for (unsigned i = 0; i < count; ++i)
                std::thread([this] { work(); }).detach();
        }

        void async(std::function<void()> block) override
        {
            {
                std::lock_guard guard(m_lock);
                m_blocks.push_back(std::move(block));
                ++m_pending;
            }
            m_available.notify_one();
        }

        void waitUntilIdle()
        {
            std::unique_lock lock(m_lock);
            m_idle.wait(lock, [&] { return m_pending == 0; });
        }

        bool isIdle(size_t sleepingOnTheClock)
        {
            std::lock_guard guard(m_lock);
            return m_blocks.empty() && m_pending <= sleepingOnTheClock;
        }

    private:
        void work()
        {
            for (;;) {
                std::function<void()> block;
                {
                    std::unique_lock lock(m_lock);
                    m_available.wait(lock, [&] { return !m_blocks.empty(); });
                    block = std::move(m_blocks.front());
                    m_blocks.pop_front();
                }
                // The block is destroyed before the work counts as done: what it holds goes with it.
                block();
                block = nullptr;
                bool idle;
                {
                    std::lock_guard guard(m_lock);
                    idle = --m_pending == 0;
                }
                if (idle) {
                    m_idle.notify_all();
                    // A main thread that waits for the queue while serving its run loop looks again.
                    RunLoop::main().wakeUp();
                }
            }
        }

        std::mutex m_lock;
        std::condition_variable m_available;
        std::condition_variable m_idle;
        std::deque<std::function<void()>> m_blocks;
        size_t m_pending { 0 };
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

void waitForGlobalQueue() { globalQueue().waitUntilIdle(); }

bool globalQueueIsIdle()
{
    auto clock = Clock::current();
    size_t sleeping = clock->isManual() ? static_cast<ManualClock&>(*clock).sleepers() : 0;
    return globalQueue().isIdle(sleeping);
}

}

dispatch_queue_t dispatch_get_main_queue() { return &platform::mainQueue(); }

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
    if (queue->isMain() && platform::isMainThread()) {
        block();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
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
    auto timer = NSTimer::timerWithFireDate(platform::now() + seconds, 0, false,
        [queue, block = std::move(block)](NSTimer&) mutable { queue->async(std::move(block)); });
    platform::RunLoop::main().addTimer(timer);
}
