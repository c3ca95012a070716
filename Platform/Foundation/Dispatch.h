#pragma once

// Dispatch queues: the main queue runs on the main run loop; the global queue is a small thread pool
// (Base/GlobalQueue.h). Delays are measured by the platform clock.

#include <Base/GlobalQueue.h>

#include <functional>

namespace platform {

class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;
    virtual void async(std::function<void()>) = 0;
    virtual bool isMain() const { return false; }
};

}

using dispatch_queue_t = platform::DispatchQueue*;

constexpr long DISPATCH_QUEUE_PRIORITY_HIGH = 2;
constexpr long DISPATCH_QUEUE_PRIORITY_DEFAULT = 0;
constexpr long DISPATCH_QUEUE_PRIORITY_LOW = -2;
constexpr long DISPATCH_QUEUE_PRIORITY_BACKGROUND = -32768;

dispatch_queue_t dispatch_get_main_queue();
dispatch_queue_t dispatch_get_global_queue(long identifier, unsigned long flags);
void dispatch_async(dispatch_queue_t, std::function<void()>);
// On the main queue from the main thread the block runs at once; otherwise the caller waits for it.
void dispatch_sync(dispatch_queue_t, std::function<void()>);
// Runs the block on the queue `seconds` from now by the platform clock.
void dispatch_after(double seconds, dispatch_queue_t, std::function<void()>);
