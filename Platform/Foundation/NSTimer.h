#pragma once

// Timers of the main run loop. A scheduled timer is held by the run loop until it is invalidated
// (a one-shot timer invalidates itself after firing); the action is a block that receives the timer.

#include <Base/RunLoop.h>

#include <functional>
#include <memory>

class NSTimer : public platform::RunLoopTimer, public std::enable_shared_from_this<NSTimer> {
public:
    using Action = std::function<void(NSTimer&)>;

    // Creates a timer firing `interval` seconds from now and adds it to the main run loop.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double interval, bool repeats, Action);
    // Creates a timer that is not yet scheduled; `fireDate` is in seconds since 1970.
    static std::shared_ptr<NSTimer> timerWithFireDate(double fireDate, double interval, bool repeats, Action);

    NSTimer(double fireDate, double interval, bool repeats, Action);

    // Runs the action now; a one-shot timer is invalidated afterwards. The run loop calls it when due.
    void fire() override;

private:
    Action m_action;
};
