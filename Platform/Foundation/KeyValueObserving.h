#pragma once

// Key-value observation for the properties that other objects watch. A class derives from
// KeyValueObservable and calls didChangeValueForKey() from the property's setter; observers are told
// on the thread that made the change, with the new value.

#include <Base/Value.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class KeyValueObservable {
public:
    using Observer = std::function<void(const std::string& keyPath, const Value& newValue)>;

    virtual ~KeyValueObservable() = default;

    void addObserver(const void* observer, std::string keyPath, Observer);
    void removeObserver(const void* observer, const std::string& keyPath);

protected:
    void didChangeValueForKey(const std::string& keyPath, const Value& newValue);

private:
    struct Observation {
        const void* observer;
        std::string keyPath;
        std::shared_ptr<Observer> block;
    };
    mutable std::mutex m_observationLock;
    std::vector<Observation> m_observations;
};

}
