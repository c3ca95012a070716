/*
 * Keeps a mutex-guarded list of observer, key path and block entries; didChangeValueForKey gathers
 * the blocks registered for the key under the lock and calls them only after releasing it.
 */
#include "KeyValueObserving.h"

namespace platform {

void KeyValueObservable::addObserver(const void* observer, std::string keyPath, Observer block)
{
    std::lock_guard guard(m_observationLock);
    m_observations.push_back({ observer, std::move(keyPath), std::make_shared<Observer>(std::move(block)) });
}

void KeyValueObservable::removeObserver(const void* observer, const std::string& keyPath)
{
    std::lock_guard guard(m_observationLock);
    std::erase_if(m_observations, [&](auto& o) { return o.observer == observer && o.keyPath == keyPath; });
}

void KeyValueObservable::didChangeValueForKey(const std::string& keyPath, const Value& newValue)
{
    std::vector<std::shared_ptr<Observer>> blocks;
    {
        std::lock_guard guard(m_observationLock);
        for (auto& o : m_observations) {
            if (o.keyPath == keyPath)
                blocks.push_back(o.block);
        }
    }
    // Outside the lock a block may add or remove observers without deadlock, and the shared_ptr
    // copies keep a removed block alive until it has been called.
    for (auto& block : blocks)
        (*block)(keyPath, newValue);
}

}
