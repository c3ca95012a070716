/*
 * Reports a failed assertion on stderr and aborts. It also decides once per process, from the
 * TAMSIO_MAIN_THREAD_CHECKS environment variable, whether main-thread checks run.
 */
#include "Assert.h"

#include "RunLoop.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

    std::atomic<int>& checksState()
    {
        // -1: not decided yet; read from the environment on first use.
        static std::atomic<int> s_state { -1 };
        return s_state;
    }

}

void assertionFailed(const char* expression, const char* file, int line, const char* function)
{
    std::fprintf(stderr, "%s:%d: %s: assertion failed: %s\n", file, line, function, expression);
    std::fflush(stderr);
    std::abort();
}

bool mainThreadChecksEnabled()
{
    int state = checksState().load(std::memory_order_relaxed);
    if (state < 0) {
        const char* setting = std::getenv("TAMSIO_MAIN_THREAD_CHECKS");
        // Only the exact text 1 turns the checks on; an unset variable or any other text leaves
        // them off.
        state = setting && std::strcmp(setting, "1") == 0 ? 1 : 0;
        checksState().store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

void assertMainThread(const char* file, int line, const char* function)
{
    if (!isMainThread())
        assertionFailed("called on the main thread", file, line, function);
}

}
