/*
 * Creates timers for the main run loop and runs their actions; the run loop calls fire() when a
 * timer is due.
 */
#include "NSTimer.h"

#include <Base/Clock.h>
#include <Base/RunLoop.h>

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, bool repeats, Action action)
{
    // The first fire date is now plus the interval, so an interval of 2 at time 100 fires at 102.
    auto timer = timerWithFireDate(platform::now() + interval, interval, repeats, std::move(action));
    platform::RunLoop::main().addTimer(timer);
    return timer;
}

std::shared_ptr<NSTimer> NSTimer::timerWithFireDate(double fireDate, double interval, bool repeats, Action action)
{
    return std::make_shared<NSTimer>(fireDate, interval, repeats, std::move(action));
}

NSTimer::NSTimer(double fireDate, double interval, bool repeats, Action action)
    : RunLoopTimer(fireDate, interval, repeats)
    , m_action(std::move(action))
{
}

void NSTimer::fire()
{
    if (!isValid())
        return;
    // Keep the timer alive while its action runs, even if the action drops the last reference.
    auto self = weak_from_this().lock();
    if (m_action)
        m_action(*this);
    // Invalidation comes after the action, so a one-shot timer's action still sees the timer as
    // valid.
    if (!repeats())
        invalidate();
}
