#pragma once

// The global queue: a small pool of worker threads, started on first use and kept for the life of the
// process, that runs the blocks handed to it in turn. The platform's global queue hands its work here;
// a program's end (finishBackgroundWork) and the tests wait until it is idle.

#include <functional>

namespace platform {

void performOnGlobalQueue(std::function<void()>);
// Blocks until every block queued on the global queue so far (and what they queue) has finished.
void waitForGlobalQueue();
// True when no block waits to run on the global queue and every running one sleeps on the manual
// clock (only moving the clock wakes those). With the system clock: when no block runs or waits.
bool globalQueueIsIdle();

}
