#pragma once

// A network reachability monitor for one host. The device's ".device/device.plist" "network"
// (default true) says whether the network is up; a started monitor looks at it once a second on the
// main run loop and calls its reachable or unreachable block on each change (and once at the start
// for the state it finds). Cellular reachability is counted as reachable unless switched off; the
// simulated device has only one kind of network.

#include <functional>
#include <memory>
#include <string>

class NSTimer;

class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    using Block = std::function<void(Reachability&)>;

    static std::shared_ptr<Reachability> reachabilityWithHostname(std::string hostname);
    // The simulated device has one network for every host, so the name changes nothing.
    explicit Reachability(std::string hostname);
    ~Reachability();

    void setReachableOnWWAN(bool reachable) { m_reachableOnWWAN = reachable; }
    void setReachableBlock(Block block) { m_reachableBlock = std::move(block); }
    void setUnreachableBlock(Block block) { m_unreachableBlock = std::move(block); }

    bool startNotifier();
    void stopNotifier();
    // Looks at the network now, as the once-a-second check does.
    void check();

private:
    bool isReachable() const;

    bool m_reachableOnWWAN { true };
    Block m_reachableBlock;
    Block m_unreachableBlock;
    std::shared_ptr<NSTimer> m_timer;
    int m_lastState { -1 };
};
