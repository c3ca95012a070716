#include "NSTimer.h"

#include <Base/Clock.h>
#include <Base/RunLoop.h>

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, bool repeats, Action action)
{
    auto timer = timerWithFireDate(platform::now() + interval, interval, repeats, std::move(action));
    platform::RunLoop::main().addTimer(timer);
    return timer;
}

std::shared_ptr<NSTimer> NSTimer::timerWithFireDate(double fireDate, double interval, bool repeats, Action action)
{
    return std::make_shared<NSTimer>(fireDate, interval, repeats, std::move(action));
}

NSTimer::NSTimer(double fireDate, double interval, bool repeats, Action action)
    : m_fireDate(fireDate)
    , m_interval(interval)
    , m_repeats(repeats)
    , m_action(std::move(action))
{
}

void NSTimer::invalidate()
{
    if (!m_valid)
        return;
    m_valid = false;
    platform::RunLoop::main().removeTimer(this);
}

void NSTimer::fire()
{
    if (!m_valid)
        return;
    // Keep the timer alive while its action runs, even if the action drops the last reference.
    auto self = weak_from_this().lock();
    if (m_action)
        m_action(*this);
    if (!m_repeats)
        invalidate();
}
