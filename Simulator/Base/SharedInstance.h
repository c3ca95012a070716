#pragma once

// The platform's singleton convention in one place: sharedInstance() creates the object once, however
// many threads ask at the same time, and every newly created object registers itself as the shared
// one (so an object made directly also becomes the one sharedInstance() returns). Tests start without
// the object: it is listed as process state, forgotten by take() or by the class's own `forget`
// function where forgetting it means more (stopping its timers).
//
//     namespace { platform::SharedInstance<SystemVersion> s_shared; }
//     std::shared_ptr<SystemVersion> SystemVersion::sharedInstance() { return s_shared.get(&SystemVersion::create); }
//     std::shared_ptr<SystemVersion> SystemVersion::create() { return
//     s_shared.registered(std::make_shared<SystemVersion>()); }

#include "ProcessState.h"

#include <memory>
#include <mutex>

namespace platform {

template <typename T> class SharedInstance {
public:
    SharedInstance()
        : m_reset([this] { take(); })
    {
    }
    explicit SharedInstance(void (*forget)())
        : m_reset([forget] { forget(); })
    {
    }

    // The registered object; when there is none, `create` makes one, which registers itself.
    template <typename Create> std::shared_ptr<T> get(Create create)
    {
        if (auto object = current())
            return object;
        std::lock_guard creating(m_creationLock);
        if (auto object = current())
            return object;
        return create();
    }

    std::shared_ptr<T> current() const
    {
        std::lock_guard guard(m_lock);
        return m_object;
    }

    // Makes `object` the shared one and hands it back.
    std::shared_ptr<T> registered(std::shared_ptr<T> object)
    {
        std::lock_guard guard(m_lock);
        m_object = object;
        return object;
    }

    // Forgets the shared object and hands it back (tests start afresh with it).
    std::shared_ptr<T> take()
    {
        std::lock_guard guard(m_lock);
        return std::move(m_object);
    }

private:
    mutable std::mutex m_lock;
    std::mutex m_creationLock;
    std::shared_ptr<T> m_object;
    ProcessStateReset m_reset;
};

}
