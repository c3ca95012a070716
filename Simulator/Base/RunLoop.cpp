#include "RunLoop.h"

#include "BackgroundWork.h"
#include "Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

class RunLoopTimerAccess {
public:
    static uint64_t& sequence(RunLoopTimer& t) { return t.m_sequence; }
    static void setFireDate(RunLoopTimer& t, double d) { t.m_fireDate = d; }
};

RunLoopTimer::RunLoopTimer(double fireDate, double interval, bool repeats)
    : m_fireDate(fireDate)
    , m_interval(interval)
    , m_repeats(repeats)
{
}

void RunLoopTimer::invalidate()
{
    if (!m_valid)
        return;
    m_valid = false;
    RunLoop::main().removeTimer(this);
}

namespace {

    // Longer than any transfer's own time-out, so a transfer always ends first.
    constexpr double kBackgroundWorkWait = 40;

}

struct RunLoop::Impl {
    std::mutex lock;
    std::deque<std::function<void()>> work;
    std::vector<std::shared_ptr<RunLoopTimer>> timers;
    std::map<int, std::shared_ptr<std::function<void()>>> sources;
    uint64_t nextSequence { 1 };
    int wakeFd { -1 };
    std::atomic<bool> stopped { false };
    std::atomic<bool> suspended { false };
    std::atomic<std::thread::id> mainThread {};
    // Threads inside poll(2) for this loop; set and read under `lock` along with `work`.
    int waiting { 0 };
    std::function<void()> beforeWaiting;

    void wake()
    {
        uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
    }

    void drainWake()
    {
        uint64_t value;
        while (::read(wakeFd, &value, sizeof value) > 0) { }
    }

    // Runs the work queued so far; returns whether there was any.
    bool runWork()
    {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard guard(lock);
            batch.swap(work);
        }
        for (auto& block : batch)
            block();
        return !batch.empty();
    }

    // Fires the earliest timer that is due at `time`; returns whether one fired.
    bool fireOneDueTimer(double time)
    {
        if (suspended)
            return false;
        std::shared_ptr<RunLoopTimer> due;
        {
            std::lock_guard guard(lock);
            for (auto& timer : timers) {
                if (!timer->isValid() || timer->fireDate() > time)
                    continue;
                if (!due || timer->fireDate() < due->fireDate()
                    || (timer->fireDate() == due->fireDate()
                        && RunLoopTimerAccess::sequence(*timer) < RunLoopTimerAccess::sequence(*due)))
                    due = timer;
            }
            if (!due)
                return false;
            if (due->repeats()) {
                // A repeating timer keeps its rhythm; firings missed while the loop was busy are skipped.
                double next = due->fireDate() + due->timeInterval();
                if (next <= time && due->timeInterval() > 0)
                    next += std::ceil((time - next) / due->timeInterval() + 1e-9) * due->timeInterval();
                if (next <= time)
                    next = time + std::max(due->timeInterval(), 1e-4);
                RunLoopTimerAccess::setFireDate(*due, next);
                RunLoopTimerAccess::sequence(*due) = nextSequence++;
            }
        }
        due->fire();
        pruneTimers();
        return true;
    }

    void pruneTimers()
    {
        std::lock_guard guard(lock);
        timers.erase(std::remove_if(timers.begin(), timers.end(), [](auto& t) { return !t->isValid(); }), timers.end());
    }

    double nextFireDate()
    {
        std::lock_guard guard(lock);
        double next = std::numeric_limits<double>::infinity();
        if (suspended)
            return next;
        for (auto& timer : timers) {
            if (timer->isValid())
                next = std::min(next, timer->fireDate());
        }
        return next;
    }

    // Waits up to `seconds` real time for work, wake-ups or readable sources, and serves the sources;
    // returns whether a source was served.
    bool poll(double seconds)
    {
        std::vector<pollfd> fds;
        std::vector<std::shared_ptr<std::function<void()>>> handlers;
        {
            std::lock_guard guard(lock);
            fds.push_back({ wakeFd, POLLIN, 0 });
            handlers.push_back(nullptr);
            for (auto& [fd, handler] : sources) {
                fds.push_back({ fd, POLLIN, 0 });
                handlers.push_back(handler);
            }
            if (!work.empty())
                seconds = 0;
            ++waiting;
        }
        int timeout = seconds <= 0 ? 0 : int(std::min(seconds * 1000.0 + 0.999, 3600000.0));
        int ready = ::poll(fds.data(), fds.size(), timeout);
        {
            std::lock_guard guard(lock);
            --waiting;
        }
        if (ready <= 0)
            return false;
        if (fds[0].revents)
            drainWake();
        bool served = false;
        for (size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                bool stillRegistered;
                {
                    std::lock_guard guard(lock);
                    auto it = sources.find(fds[i].fd);
                    stillRegistered = it != sources.end() && it->second == handlers[i];
                }
                if (stillRegistered) {
                    (*handlers[i])();
                    served = true;
                }
            }
        }
        return served;
    }

    // Everything that is ready now, without advancing time; returns whether anything ran. The sources
    // are looked at after anything ran, and before the loop is idle. With `deferFirstLook` the first
    // look waits until the queued work has run: a scripted clock fires a timer a second of device
    // time, whose work is queued, and one look after it sees all either of them made ready.
    bool settle(bool deferFirstLook = false)
    {
        bool ranAny = false;
        bool lookPending = deferFirstLook;
        for (int round = 0; round < 10000; ++round) {
            if (round > 0 || !deferFirstLook)
                ranAny = poll(0) || ranAny;
            bool any = runWork();
            any = fireOneDueTimer(Clock::current()->now()) || any;
            if (round > 0)
                lookPending = false;
            if (!any) {
                if (!lookPending)
                    return ranAny;
                lookPending = false;
                if (!poll(0))
                    return ranAny;
            }
            ranAny = true;
        }
        return ranAny;
    }
};

RunLoop& RunLoop::main()
{
    static RunLoop* s_main = new RunLoop;
    return *s_main;
}

RunLoop::RunLoop()
    : m_impl(std::make_unique<Impl>())
{
    m_impl->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_impl->mainThread = std::this_thread::get_id();
}

RunLoop::~RunLoop() { ::close(m_impl->wakeFd); }

void RunLoop::claimCurrentThread() { m_impl->mainThread = std::this_thread::get_id(); }

bool RunLoop::isMainThread() const { return m_impl->mainThread.load() == std::this_thread::get_id(); }

void RunLoop::perform(std::function<void()> block)
{
    bool waiting;
    {
        std::lock_guard guard(m_impl->lock);
        m_impl->work.push_back(std::move(block));
        waiting = m_impl->waiting > 0;
    }
    // A loop that is not waiting sees the work before it next waits (it looks under the same lock), so
    // only a waiting one is woken: the main thread queues work for itself thousands of times a scripted
    // minute, and each wake-up is two system calls.
    if (waiting)
        m_impl->wake();
}

void RunLoop::addTimer(std::shared_ptr<RunLoopTimer> timer)
{
    if (!timer || !timer->isValid())
        return;
    {
        std::lock_guard guard(m_impl->lock);
        if (std::find(m_impl->timers.begin(), m_impl->timers.end(), timer) != m_impl->timers.end())
            return;
        RunLoopTimerAccess::sequence(*timer) = m_impl->nextSequence++;
        m_impl->timers.push_back(std::move(timer));
    }
    m_impl->wake();
}

void RunLoop::removeTimer(const RunLoopTimer* timer)
{
    std::lock_guard guard(m_impl->lock);
    m_impl->timers.erase(
        std::remove_if(m_impl->timers.begin(), m_impl->timers.end(), [&](auto& t) { return t.get() == timer; }),
        m_impl->timers.end());
}

void RunLoop::wakeUp() { m_impl->wake(); }

void RunLoop::setSuspended(bool suspended)
{
    m_impl->suspended = suspended;
    m_impl->wake();
}

void RunLoop::addSource(int fd, std::function<void()> onReadable)
{
    {
        std::lock_guard guard(m_impl->lock);
        m_impl->sources[fd] = std::make_shared<std::function<void()>>(std::move(onReadable));
    }
    m_impl->wake();
}

void RunLoop::removeSource(int fd)
{
    std::lock_guard guard(m_impl->lock);
    m_impl->sources.erase(fd);
}

bool RunLoop::runPending() { return m_impl->settle(); }

void RunLoop::waitForWork(double realSeconds) { m_impl->poll(realSeconds); }

void RunLoop::runFor(double seconds)
{
    auto clock = Clock::current();
    double target = clock->now() + seconds;
    m_impl->stopped = false;
    if (clock->isManual()) {
        auto* manual = static_cast<ManualClock*>(clock.get());
        // The device's network is quick next to a scripted clock: work in flight (a request a timer
        // started) is over before time moves on, so its answer never meets a time-out it did not earn.
        auto settleWithBackgroundWork = [&](bool afterTimer) {
            m_impl->settle(afterTimer);
            if (BackgroundWork::count() > 0) {
                BackgroundWork::waitUntilIdle(kBackgroundWorkWait);
                m_impl->settle();
            }
        };
        for (bool fired = false;; fired = true) {
            settleWithBackgroundWork(fired);
            double next = m_impl->nextFireDate();
            if (next > target || m_impl->stopped)
                break;
            if (next > manual->now())
                manual->set(next);
            m_impl->fireOneDueTimer(next);
        }
        if (manual->now() < target)
            manual->set(target);
        settleWithBackgroundWork(false);
        return;
    }
    while (!m_impl->stopped) {
        m_impl->settle();
        double current = clock->now();
        if (current >= target)
            break;
        double wait = std::min(target, m_impl->nextFireDate()) - current;
        m_impl->poll(std::max(wait, 0.0));
    }
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realTimeout)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realTimeout);
    auto clock = Clock::current();
    for (;;) {
        m_impl->settle();
        if (done())
            return true;
        auto remaining = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (remaining <= 0)
            return false;
        double wait = std::min(remaining, 0.05);
        if (!clock->isManual())
            wait = std::min(wait, std::max(m_impl->nextFireDate() - clock->now(), 0.0));
        m_impl->poll(wait);
    }
}

void RunLoop::run()
{
    m_impl->stopped = false;
    auto clock = Clock::current();
    bool ran = true;
    while (!m_impl->stopped) {
        ran = m_impl->settle() || ran;
        if (m_impl->stopped)
            break;
        if (ran && m_impl->beforeWaiting) {
            // A copy, so the observer may replace itself.
            auto observer = m_impl->beforeWaiting;
            observer();
        }
        double wait = clock->isManual() ? 3600.0 : m_impl->nextFireDate() - clock->now();
        ran = m_impl->poll(std::clamp(wait, 0.0, 3600.0));
    }
}

void RunLoop::setBeforeWaiting(std::function<void()> observer) { m_impl->beforeWaiting = std::move(observer); }

void RunLoop::stop()
{
    m_impl->stopped = true;
    m_impl->wake();
}

size_t RunLoop::timerCount() const
{
    std::lock_guard guard(m_impl->lock);
    return size_t(std::count_if(m_impl->timers.begin(), m_impl->timers.end(), [](auto& t) { return t->isValid(); }));
}

double RunLoop::nextTimerFireDate() const { return m_impl->nextFireDate(); }

void RunLoop::reset()
{
    std::lock_guard guard(m_impl->lock);
    m_impl->work.clear();
    m_impl->timers.clear();
    m_impl->sources.clear();
    m_impl->stopped = false;
    m_impl->suspended = false;
    m_impl->beforeWaiting = nullptr;
}

bool isMainThread() { return RunLoop::main().isMainThread(); }

}
