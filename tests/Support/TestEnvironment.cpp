#include "TestEnvironment.h"

#include <Base/BackgroundWork.h>
#include <Base/FileSystem.h>
#include <Base/ProcessState.h>
#include <Base/PropertyList.h>
#include <Base/RunLoop.h>
#include <Foundation/Dispatch.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSUserDefaults.h>
#include <SimulatedDevice/HTTPTransfer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

namespace testing_support {

namespace {

    constexpr double kStart = 1700000000.0;
    // Background work that sleeps again and again would keep a test's end busy for ever.
    constexpr int kMostStepsAtTheEnd = 1000;
    // A timer that fires again at once (an interval of 0) still moves on by a little each time; this
    // only stops a run that never reaches its target.
    constexpr long kMostStepsOfARun = 10000000;

}

TestEnvironment::TestEnvironment()
{
    if (root().empty())
        ADD_FAILURE() << "no temporary device root";
    platform::setDeviceRoot(root());
    std::filesystem::create_directories(m_root / "var/mobile/Library/Preferences");
    std::filesystem::create_directories(m_root / ".device/registry");
    m_clock = std::make_shared<platform::ManualClock>(kStart);
    platform::Clock::setCurrent(m_clock);
    platform::RunLoop::main().claimCurrentThread();
    // As a host does at start, on the main thread before any transfer.
    platform::initializeHTTP();
    forgetProcessState();
    setDeviceSettings(platform::Dictionary {
        { "locale", "en_US" },
        { "timeZone", "UTC" },
        { "model", "iPhone10,3" },
        { "systemVersion", "13.3" },
        { "idiom", "phone" },
        { "screenWidth", 375 },
        { "screenHeight", 667 },
    });
}

TestEnvironment::~TestEnvironment()
{
    // What the test left running finishes on this device and this clock, not on the next test's. Its
    // timers are dropped first: the clock moves on only to let sleeping background work end. A web
    // request still running is stopped, as a host's quit stops it.
    if (platform::BackgroundWork::count() > 0) {
        platform::BackgroundWork::stop();
        platform::BackgroundWork::waitUntilIdle(kRealTimeLimit);
        platform::BackgroundWork::resume();
    }
    runUntilIdle();
    platform::RunLoop::main().reset();
    for (int step = 0; step < kMostStepsAtTheEnd; ++step) {
        auto wake = m_clock->nextWakeTime();
        if (!wake)
            break;
        m_clock->set(*wake);
        runUntilIdle();
    }
    if (m_clock->sleepers() > 0)
        ADD_FAILURE() << "background work still sleeps on the clock at the end of the test";
    forgetProcessState();
    platform::Clock::setCurrent(nullptr);
}

void TestEnvironment::forgetProcessState()
{
    platform::resetProcessState();
    platform::keepRecordsForTests(true);
    platform::RunLoop::main().reset();
    NSBundle::setMainBundle(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
}

bool TestEnvironment::runUntilIdle()
{
    auto& loop = platform::RunLoop::main();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kRealTimeLimit);
    for (;;) {
        // The global queue first: when it is idle nothing but the main loop can hand out more work, so
        // a main loop that then finds nothing to do leaves both idle.
        bool workersIdle = platform::globalQueueIsIdle() && platform::BackgroundWork::count() == 0;
        bool ran = loop.runPending();
        if (workersIdle && !ran)
            return true;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the main run loop or the global queue was still busy after " << kRealTimeLimit
                          << " s of real time";
            return false;
        }
        if (!ran)
            loop.waitForWork(0.001);
    }
}

void TestEnvironment::runFor(double seconds)
{
    double target = m_clock->now() + seconds;
    auto& loop = platform::RunLoop::main();
    for (long step = 0;; ++step) {
        if (!runUntilIdle())
            return;
        if (step == kMostStepsOfARun) {
            ADD_FAILURE() << "the clock could not reach its target";
            return;
        }
        double next = std::min(loop.nextTimerFireDate(), m_clock->nextWakeTime().value_or(target + 1));
        if (next > target)
            break;
        m_clock->set(std::max(next, m_clock->now()));
    }
    m_clock->set(target);
    runUntilIdle();
}

void TestEnvironment::setDeviceSettings(const platform::Value& settings)
{
    platform::Value current
        = platform::readDictionary("/.device/device.plist").value_or(platform::Value(platform::Dictionary {}));
    if (auto* entries = settings.dictionary()) {
        for (auto& [key, value] : *entries)
            current.set(key, value);
    }
    EXPECT_TRUE(writePlist("/.device/device.plist", current));
}

bool TestEnvironment::writePlist(const std::string& devicePath, const platform::Value& value)
{
    std::filesystem::create_directories(platform::hostPath(devicePath).parent_path());
    return platform::writePropertyListAtomically(devicePath, value).succeeded();
}

bool TestEnvironment::writeFile(const std::string& devicePath, const std::string& bytes)
{
    std::filesystem::create_directories(platform::hostPath(devicePath).parent_path());
    return platform::writeFileAtomically(devicePath, bytes).succeeded();
}

bool TestEnvironment::installMainBundle(
    const std::string& devicePath, const platform::Value& info, const std::string& englishStrings)
{
    bool written = writePlist(devicePath + "/Info.plist", info)
        && writeFile(devicePath + "/en.lproj/Localizable.strings", englishStrings);
    NSBundle::setMainBundle(std::make_shared<NSBundle>(devicePath));
    NSUserDefaults::resetStandardUserDefaults();
    return written;
}

}
