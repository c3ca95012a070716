#pragma once

// Threads of their own for work that must not wait for the global queue. A detached thread counts as
// background work until its block has returned, so a host's quit waits for it.

#include <functional>

class NSThread {
public:
    // Runs `block` on a new thread and returns at once.
    static void detachNewThreadWithBlock(std::function<void()> block);
};
