/*
 * Holds the process-wide clock behind a lock; the first use creates a SystemClock. Both clocks
 * sleep on condition variables that a BackgroundWork stop cuts short. ManualClock records each
 * sleeper's wake time in a multiset, so a scripted run can count sleepers and find the next time
 * to advance to. set and advance wake every sleeper to check again.
 */
#include "Clock.h"

#include "BackgroundWork.h"

#include <chrono>
#include <iterator>
#include <thread>

namespace platform {

namespace {

    // Never destroyed: a thread that asks for the time while the exit handlers run still gets it.
    std::mutex& clockLock()
    {
        static auto* s_lock = new std::mutex;
        return *s_lock;
    }

    std::shared_ptr<Clock>& currentClock()
    {
        static auto* s_clock = new std::shared_ptr<Clock>;
        return *s_clock;
    }

}

std::shared_ptr<Clock> Clock::current()
{
    std::lock_guard lock(clockLock());
    auto& clock = currentClock();
    if (!clock)
        clock = std::make_shared<SystemClock>();
    return clock;
}

void Clock::setCurrent(std::shared_ptr<Clock> clock)
{
    std::lock_guard lock(clockLock());
    currentClock() = std::move(clock);
}

double SystemClock::now() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void SystemClock::sleepUntil(double time)
{
    double remaining = time - now();
    if (remaining <= 0)
        return;
    std::unique_lock lock(m_lock);
    m_interrupted.wait_for(lock, std::chrono::duration<double>(remaining), [] { return BackgroundWork::isStopping(); });
}

void SystemClock::interruptSleeps()
{
    {
        // Taking and dropping the lock before notifying means a sleeper that has checked
        // isStopping but has not yet started waiting cannot miss the wake-up.
        std::lock_guard lock(m_lock);
    }
    m_interrupted.notify_all();
}

ManualClock::ManualClock(double start)
    : m_now(start)
{
}

double ManualClock::now() const
{
    std::lock_guard lock(m_lock);
    return m_now;
}

void ManualClock::sleepUntil(double time)
{
    std::unique_lock lock(m_lock);
    if (m_now >= time)
        return;
    // The wake time stays recorded until this sleeper returns. The notify lets any waiter on
    // m_changed see that a new sleeper has arrived.
    auto wake = m_wakeTimes.insert(time);
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_now >= time || BackgroundWork::isStopping(); });
    m_wakeTimes.erase(wake);
}

size_t ManualClock::sleepers() const
{
    std::lock_guard lock(m_lock);
    // Only wake times after now count. For example, at now 100 with sleepers waiting for 100 and
    // 105, one is counted, since the first is already due to wake.
    return size_t(std::distance(m_wakeTimes.upper_bound(m_now), m_wakeTimes.end()));
}

std::optional<double> ManualClock::nextWakeTime() const
{
    std::lock_guard lock(m_lock);
    auto next = m_wakeTimes.upper_bound(m_now);
    if (next == m_wakeTimes.end())
        return std::nullopt;
    return *next;
}

void ManualClock::interruptSleeps()
{
    {
        std::lock_guard lock(m_lock);
    }
    m_changed.notify_all();
}

void ManualClock::set(double time)
{
    {
        std::lock_guard lock(m_lock);
        m_now = time;
    }
    m_changed.notify_all();
}

void ManualClock::advance(double seconds)
{
    {
        std::lock_guard lock(m_lock);
        m_now += seconds;
    }
    m_changed.notify_all();
}

double now() { return Clock::current()->now(); }

double nowSinceReferenceDate() { return Clock::current()->sinceReferenceDate(); }

void sleepFor(double seconds)
{
    auto clock = Clock::current();
    clock->sleepUntil(clock->now() + seconds);
}

}
