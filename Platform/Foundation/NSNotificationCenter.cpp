/*
 * Keeps a list of registrations under one mutex and delivers each post synchronously on the
 * posting thread. A post first copies the token and block of every match while locked, then calls
 * the blocks unlocked, so a block may add or remove observers or post again without deadlocking.
 * Holding blocks by shared_ptr keeps each one alive through its call even if its registration is
 * removed meanwhile. Registrations added during a post are not in its copy and get nothing from
 * it.
 */
#include "NSNotificationCenter.h"

#include <algorithm>

NSNotificationCenter& NSNotificationCenter::defaultCenter()
{
    // Never destroyed, so observers still reach it while exit handlers run.
    static auto* s_center = new NSNotificationCenter;
    return *s_center;
}

uint64_t NSNotificationCenter::addObserver(const void* observer, std::string name, const void* object, Block block)
{
    std::lock_guard guard(m_lock);
    // Tokens start at 1 and only grow, so 0 never names a registration.
    uint64_t token = m_nextToken++;
    m_registrations.push_back({ token, observer, std::move(name), object, std::make_shared<Block>(std::move(block)) });
    return token;
}

void NSNotificationCenter::removeObserver(const void* observer)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_registrations, [&](auto& r) { return r.observer == observer; });
}

void NSNotificationCenter::removeObserver(const void* observer, const std::string& name)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_registrations, [&](auto& r) { return r.observer == observer && r.name == name; });
}

void NSNotificationCenter::removeObserverToken(uint64_t token)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_registrations, [&](auto& r) { return r.token == token; });
}

void NSNotificationCenter::postNotificationName(const std::string& name, const void* object, platform::Value userInfo)
{
    std::vector<std::pair<uint64_t, std::shared_ptr<Block>>> matching;
    {
        std::lock_guard guard(m_lock);
        for (auto& r : m_registrations) {
            // An empty registered name or a null registered object matches any post; one
            // registered for object A gets nothing from a post made with a null object.
            if ((r.name.empty() || r.name == name) && (!r.object || r.object == object))
                matching.emplace_back(r.token, r.block);
        }
    }
    NSNotification notification { name, object, std::move(userInfo) };
    for (auto& [token, block] : matching) {
        // A registration removed by an earlier observer of the same post is not called.
        bool stillRegistered;
        {
            std::lock_guard guard(m_lock);
            // Linear scan per delivered block: removal by an earlier block in this post is seen
            // here.
            stillRegistered = std::any_of(
                m_registrations.begin(), m_registrations.end(), [&, t = token](auto& r) { return r.token == t; });
        }
        if (stillRegistered)
            (*block)(notification);
    }
}

size_t NSNotificationCenter::observerCount(const std::string& name) const
{
    std::lock_guard guard(m_lock);
    // Counts by name only, ignoring objects, and includes the empty-name registrations for every
    // name.
    return size_t(std::count_if(
        m_registrations.begin(), m_registrations.end(), [&](auto& r) { return r.name.empty() || r.name == name; }));
}
