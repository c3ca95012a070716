#pragma once

// All time of the platform layer goes through one clock: wall time, timers, delayed work and the
// sleeps of background queues. Programs run on the system clock; tests and scripted runs install a
// ManualClock and advance it, so no test waits for a 19.5 s throttle or a day in real time.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace platform {

// Seconds between 1970-01-01 and the platform's reference date 2001-01-01 (both UTC).
constexpr double kTimeIntervalBetween1970AndReferenceDate = 978307200.0;

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970.
    virtual double now() const = 0;
    virtual bool isManual() const { return false; }
    // Blocks the calling thread until the clock shows at least `time`, or until the program stops
    // its background work (see BackgroundWork), when every sleep ends at once.
    virtual void sleepUntil(double time) = 0;
    // Wakes every sleeper to look at the stop again.
    virtual void interruptSleeps() = 0;

    double sinceReferenceDate() const { return now() - kTimeIntervalBetween1970AndReferenceDate; }

    static std::shared_ptr<Clock> current();
    static void setCurrent(std::shared_ptr<Clock>);
};

class SystemClock final : public Clock {
public:
    double now() const override;
    void sleepUntil(double time) override;
    void interruptSleeps() override;

private:
    std::mutex m_lock;
    std::condition_variable m_interrupted;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1700000000.0);
    double now() const override;
    bool isManual() const override { return true; }
    void sleepUntil(double time) override;
    void interruptSleeps() override;

    void set(double time);
    void advance(double seconds);

    // Threads blocked in sleepUntil whose time has not come yet. A run until idle counts such threads
    // as idle, since only moving the clock wakes them.
    size_t sleepers() const;
    // The earliest time a sleeping thread waits for, if any thread sleeps.
    std::optional<double> nextWakeTime() const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    double m_now;
    std::multiset<double> m_wakeTimes;
};

// Shorthands for the current clock.
double now();
double nowSinceReferenceDate();
void sleepFor(double seconds);

}
