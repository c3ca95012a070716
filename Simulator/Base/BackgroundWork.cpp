#include "BackgroundWork.h"

#include "Clock.h"
#include "GlobalQueue.h"
#include "RunLoop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace {

    // Never destroyed: threads that end after the exit handlers have started still find it.
    struct State {
        std::mutex lock;
        std::condition_variable idle;
        size_t count { 0 };
        std::atomic<bool> stopping { false };
    };

    State& state()
    {
        static auto* s_state = new State;
        return *s_state;
    }

    void end()
    {
        auto& s = state();
        bool nowIdle;
        {
            std::lock_guard guard(s.lock);
            nowIdle = --s.count == 0;
        }
        if (nowIdle) {
            s.idle.notify_all();
            RunLoop::main().wakeUp();
        }
    }

}

BackgroundWork::Token BackgroundWork::begin()
{
    auto& s = state();
    {
        std::lock_guard guard(s.lock);
        ++s.count;
    }
    static const char s_marker = 0;
    return Token(&s_marker, [](const void*) { end(); });
}

size_t BackgroundWork::count()
{
    auto& s = state();
    std::lock_guard guard(s.lock);
    return s.count;
}

bool BackgroundWork::isStopping() { return state().stopping.load(); }

void BackgroundWork::stop()
{
    state().stopping = true;
    Clock::current()->interruptSleeps();
}

void BackgroundWork::resume() { state().stopping = false; }

void BackgroundWork::detachThread(std::function<void()> block)
{
    auto token = begin();
    std::thread([block = std::move(block), token = std::move(token)]() mutable {
        block();
        // Whatever the block held goes before the thread stops counting.
        block = nullptr;
        token.reset();
    }).detach();
}

bool BackgroundWork::waitUntilIdle(double realTimeout)
{
    if (count() == 0)
        return true;
    if (isMainThread())
        return RunLoop::main().runUntil([] { return count() == 0; }, realTimeout);
    auto& s = state();
    std::unique_lock lock(s.lock);
    return s.idle.wait_for(lock, std::chrono::duration<double>(realTimeout), [&] { return s.count == 0; });
}

void finishBackgroundWork()
{
    BackgroundWork::stop();
    // Stopped transfers end within a fraction of a second; the bound only keeps a stuck thread
    // from holding the quit forever.
    BackgroundWork::waitUntilIdle(10);
    if (isMainThread())
        RunLoop::main().runUntil(globalQueueIsIdle, 10);
    else
        waitForGlobalQueue();
}

}
