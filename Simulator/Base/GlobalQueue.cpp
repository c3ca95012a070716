/*
 * Runs blocks on a pool of two to four detached worker threads that all pull from one FIFO deque
 * under one mutex. m_pending counts blocks that are queued or running. It rises when a block is
 * queued and falls only after the block has run and been destroyed, so waiting for idle also
 * covers blocks queued by running blocks. A worker that brings the count to zero wakes the idle
 * waiters and the main run loop.
 */
#include "GlobalQueue.h"

#include "Clock.h"
#include "RunLoop.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

    class WorkerPool {
    public:
        WorkerPool()
        {
            // hardware_concurrency may report 0 when unknown; the clamp turns 0 or 1 into 2 and 8
            // into 4.
            unsigned count = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
            for (unsigned i = 0; i < count; ++i)
                std::thread([this] { work(); }).detach();
        }

        void async(std::function<void()> block)
        {
            {
                std::lock_guard guard(m_lock);
                m_blocks.push_back(std::move(block));
                // Counted under the same lock as the push, so a waiter never sees zero while a
                // block sits queued but uncounted.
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
            // With an empty deque, one running block and one clock sleeper, 1 <= 1 reports idle.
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
                    // Decremented only after the block is released, so an idle waiter sees its
                    // captures already gone.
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

    WorkerPool& globalQueue()
    {
        // Never deleted, so the detached workers, which loop forever, never touch a destroyed
        // pool.
        static auto* s_queue = new WorkerPool;
        return *s_queue;
    }

}

void performOnGlobalQueue(std::function<void()> block) { globalQueue().async(std::move(block)); }

void waitForGlobalQueue() { globalQueue().waitUntilIdle(); }

bool globalQueueIsIdle()
{
    auto clock = Clock::current();
    // The cast relies on isManual; with the system clock no block counts as sleeping.
    size_t sleeping = clock->isManual() ? static_cast<ManualClock&>(*clock).sleepers() : 0;
    return globalQueue().isIdle(sleeping);
}

}
