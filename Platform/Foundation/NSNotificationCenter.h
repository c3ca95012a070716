#pragma once

// In-process notifications. Posting delivers synchronously, on the posting thread, to every
// registration whose name and object match; each registration delivers once per post.
//
//     auto token = NSNotificationCenter::defaultCenter().addObserver(this, BatteryDataRefreshedNotification,
//         nullptr, [this](const NSNotification&) { reload(); });
//     ...
//     NSNotificationCenter::defaultCenter().removeObserver(this);

#include <Base/Value.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct NSNotification {
    std::string name;
    const void* object { nullptr };
    platform::Value userInfo;
};

class NSNotificationCenter {
public:
    using Block = std::function<void(const NSNotification&)>;

    static NSNotificationCenter& defaultCenter();

    // `observer` identifies the registration for removal; an empty name or a null object matches any.
    // Returns a token that also removes this one registration.
    uint64_t addObserver(const void* observer, std::string name, const void* object, Block);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);
    void removeObserverToken(uint64_t token);

    void postNotificationName(const std::string& name, const void* object = nullptr, platform::Value userInfo = {});

    size_t observerCount(const std::string& name) const;

private:
    struct Registration {
        uint64_t token;
        const void* observer;
        std::string name;
        const void* object;
        std::shared_ptr<Block> block;
    };
    mutable std::mutex m_lock;
    std::vector<Registration> m_registrations;
    uint64_t m_nextToken { 1 };
};
