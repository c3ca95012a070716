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

// Recorders of what a program did that only tests read back (the view animations it started, the
// analytics events it logged, the pages a page controller turned) keep it only while a test asks for
// it: nothing in a program reads them, and a program left running would keep every record for as long
// as it runs. Off unless switched on; the test environment switches it on for every test.
//
//     if (platform::keepingRecordsForTests())
//         m_records.push_back(record);
bool keepingRecordsForTests();
void keepRecordsForTests(bool);

}
