#pragma once

// Whether some work costs time in proportion to its input, told apart from work whose cost grows with
// the input's square: the work runs on a thread of its own and must end within a bound far above what
// it takes in linear time (seconds where it takes a fraction of one), so a loaded machine does not fail
// it, while quadratic work on the same input takes minutes to hours. Speed itself is measured in bench/.
//
//     EXPECT_TRUE(testing_support::endsWithin(60, [&] { lines = wrapText(longWord, 80); }));
//
// Work that has not ended by then cannot be stopped: the test fails and its process ends at once.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace testing_support {

inline bool endsWithin(double seconds, std::function<void()> work)
{
    std::packaged_task<void()> task(std::move(work));
    auto done = task.get_future();
    std::thread thread(std::move(task));
    if (done.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) {
        std::fprintf(stderr, "the work did not end within %g s: its cost grows faster than its input\n", seconds);
        std::fflush(stderr);
        std::_Exit(1);
    }
    thread.join();
    done.get();
    return true;
}

}
