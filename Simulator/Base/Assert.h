#pragma once

// Assertions for programmer errors only: a broken promise between two pieces of our own code, never
// bad input (files, replies and registry values get a harmless outcome instead). A failed assertion
// prints where and what, and aborts, in every build.
//
// PLATFORM_ASSERT_MAIN_THREAD() marks code that touches UI objects. Checking it costs a thread-id
// comparison, so it is on only where main-thread checks are enabled: in test runs (the test programs
// set TAMSIO_MAIN_THREAD_CHECKS=1).

namespace platform {

[[noreturn]] void assertionFailed(const char* expression, const char* file, int line, const char* function);
bool mainThreadChecksEnabled();
void assertMainThread(const char* file, int line, const char* function);

}

#define PLATFORM_ASSERT(expression)                                                                                    \
    ((expression) ? void(0) : ::platform::assertionFailed(#expression, __FILE__, __LINE__, __func__))

#define PLATFORM_ASSERT_MAIN_THREAD()                                                                                  \
    (::platform::mainThreadChecksEnabled() ? ::platform::assertMainThread(__FILE__, __LINE__, __func__) : void(0))
