#pragma once

// Everything a test shares with the rest of its process, owned by one object: a fresh device root with
// a fixed locale and time zone, a manual clock, the main run loop claimed by the test's thread and
// emptied, no main bundle, fresh user defaults, and every library's process state (singletons,
// registries, recorders, hooks) forgotten, the recorders that only tests read switched on
// (platform::keepRecordsForTests). The test moves work and time on through it:
//
//     testing_support::TestEnvironment environment;
//     notify_post("com.example.changed");
//     environment.runUntilIdle(); // the main loop and the global queue have nothing left to do
//     EXPECT_EQ(deliveries, 0);   // so what did not happen by now never will without more time
//     environment.runFor(60);     // a minute of timers and background sleeps, each in its turn
//
// No test waits in real time to show that nothing happened. Destroying the environment finishes the
// background work that is left and forgets everything again.

#include "Support/TemporaryFolder.h"

#include <Base/Clock.h>
#include <Base/Value.h>

#include <filesystem>
#include <memory>
#include <string>

namespace testing_support {

class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    const std::filesystem::path& root() const { return m_root.path(); }
    platform::ManualClock& clock() { return *m_clock; }

    // Runs the main run loop, without moving the clock, until it has no work or due timer left,
    // every block of the global queue has finished or sleeps on the clock, and no counted background
    // work (a web request and its handler, a background thread) is left. A hang past a real-time
    // limit fails the test instead of blocking it; returns false then.
    bool runUntilIdle();
    // Moves the clock on by `seconds`, stopping at each timer's fire date and each background sleep's
    // end on the way, and runs until idle at every stop.
    void runFor(double seconds);

    // Merges `settings` into ".device/device.plist" (locale, timeZone, model, systemVersion, ...).
    void setDeviceSettings(const platform::Value& settings);
    // Writes a property list or raw bytes at a device path, creating its folders; false on failure.
    bool writePlist(const std::string& devicePath, const platform::Value& value);
    bool writeFile(const std::string& devicePath, const std::string& bytes);
    // Makes a bundle folder with an Info.plist and an English strings table, makes it the main bundle
    // and starts the user defaults afresh for it.
    bool installMainBundle(
        const std::string& devicePath, const platform::Value& info, const std::string& englishStrings = {});

    // Forgets what a process keeps, as a new process on the same device starts: the main run loop's
    // work and timers, the main bundle, the user defaults and every library's process state. The root,
    // its files and the clock stay.
    void forgetProcessState();

    // The real-time limit of one run until idle.
    static constexpr double kRealTimeLimit = 20;

private:
    // Removed last, once nothing of the test can write there any more.
    TemporaryFolder m_root;
    std::shared_ptr<platform::ManualClock> m_clock;
};

}
