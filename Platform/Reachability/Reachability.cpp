/*
 * Turns changes of the device setting "network" into calls of the reachable or unreachable block.
 * startNotifier schedules a repeating one-second timer that calls check. check compares the
 * current state with m_lastState, so a block runs only on a change, and on the first look after
 * starting.
 */
#include "Reachability.h"

#include <Foundation/NSTimer.h>
#include <SimulatedDevice/DeviceSettings.h>

std::shared_ptr<Reachability> Reachability::reachabilityWithHostname(std::string hostname)
{
    return std::make_shared<Reachability>(std::move(hostname));
}

Reachability::Reachability(std::string) { }

Reachability::~Reachability() { stopNotifier(); }

bool Reachability::isReachable() const
{
    // A null value means the setting is absent, which counts as reachable.
    platform::Value network = platform::DeviceSettings::value("network");
    return network.isNull() || network.boolValue();
}

bool Reachability::startNotifier()
{
    if (m_timer)
        return true;
    // The timer's closure holds only a weak pointer, so it does not keep the monitor alive; the
    // destructor stops the timer.
    std::weak_ptr<Reachability> weakSelf = weak_from_this();
    m_timer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [weakSelf](NSTimer&) {
        if (auto self = weakSelf.lock())
            self->check();
    });
    // -1 matches neither 0 nor 1, so the check below always calls one of the blocks.
    m_lastState = -1;
    check();
    return true;
}

void Reachability::stopNotifier()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
}

void Reachability::check()
{
    int state = isReachable() ? 1 : 0;
    if (state == m_lastState)
        return;
    m_lastState = state;
    if (state && m_reachableBlock)
        m_reachableBlock(*this);
    else if (!state && m_unreachableBlock)
        m_unreachableBlock(*this);
}
