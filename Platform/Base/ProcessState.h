#pragma once

// State that lives as long as the process: registries, recorders, hooks, singletons. A test starts
// without any of it, so each library that keeps some lists once how to forget it, and the test
// environment forgets everything listed between tests, whichever libraries the test program links:
//
//     namespace { platform::ProcessStateReset s_forgetEvents([] { AnalyticsKit::reset(); }); }
//
// Programs never forget their state; only tests call resetProcessState().

#include <cstdint>
#include <functional>

namespace platform {

// Lists a reset for as long as the object lives.
class ProcessStateReset {
public:
    explicit ProcessStateReset(std::function<void()> reset);
    ~ProcessStateReset();

    ProcessStateReset(const ProcessStateReset&) = delete;
    ProcessStateReset& operator=(const ProcessStateReset&) = delete;

private:
    uint64_t m_token;
};

// Runs every listed reset, the latest listed first.
void resetProcessState();

}
