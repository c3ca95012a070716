/*
 * Holds one process-wide replaceable clock behind now, nowSinceReferenceDate and sleepFor. If no
 * clock is installed, the first call lazily creates a SystemClock. ManualClock's time moves only
 * through set and advance. Its sleepers record their wake times in a shared multiset and wait on a
 * condition variable, which each change of time wakes. Callers can count, or wait for, the
 * sleepers whose wake time is still ahead.
 */
#include "Clock.h"

#include <chrono>
#include <iterator>
#include <thread>

namespace platform {

namespace {

    std::mutex s_clockLock;
    std::shared_ptr<Clock> s_clock;

}

std::shared_ptr<Clock> Clock::current()
{
    // The lock makes the lazy creation happen once even when threads race on the first call.
    std::lock_guard lock(s_clockLock);
    if (!s_clock)
        s_clock = std::make_shared<SystemClock>();
    return s_clock;
}

void Clock::setCurrent(std::shared_ptr<Clock> clock)
{
    std::lock_guard lock(s_clockLock);
    s_clock = std::move(clock);
}

double SystemClock::now() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void SystemClock::sleepUntil(double time)
{
    double remaining = time - now();
    if (remaining > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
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
    // The wake time is recorded and a notify is sent, so a waitForSleepers caller sees the new
    // sleeper; erasing through the iterator removes only this sleeper's entry among equal times.
    auto wake = m_wakeTimes.insert(time);
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_now >= time; });
    m_wakeTimes.erase(wake);
}

size_t ManualClock::sleepers() const
{
    std::lock_guard lock(m_lock);
    // Only wake times after now count: with now 10 and wake times {10, 12, 15}, upper_bound(10)
    // starts at 12, giving 2.
    return size_t(std::distance(m_wakeTimes.upper_bound(m_now), m_wakeTimes.end()));
}

bool ManualClock::waitForSleepers(size_t count, double realTimeout) const
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::duration<double>(realTimeout),
        [&] { return size_t(std::distance(m_wakeTimes.upper_bound(m_now), m_wakeTimes.end())) >= count; });
}

std::optional<double> ManualClock::nextWakeTime() const
{
    std::lock_guard lock(m_lock);
    auto next = m_wakeTimes.upper_bound(m_now);
    if (next == m_wakeTimes.end())
        return std::nullopt;
    return *next;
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
    // The clock is read once, so the sleep and its start time come from the same clock even if
    // another is installed meanwhile.
    clock->sleepUntil(clock->now() + seconds);
}

}
