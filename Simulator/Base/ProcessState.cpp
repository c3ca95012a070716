/*
 * Keeps the listed resets in a map keyed by a token that only increases, so walking the map
 * backwards runs them latest listed first. A flag read with relaxed order records whether tests
 * want records kept.
 */
#include "ProcessState.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {

    struct Resets {
        std::mutex lock;
        uint64_t nextToken { 1 };
        std::map<uint64_t, std::function<void()>> byToken;
    };

    // Never destroyed: statics of other libraries unlist themselves while the process exits.
    Resets& resets()
    {
        static auto* s_resets = new Resets;
        return *s_resets;
    }

    std::atomic<bool> s_keepingRecords { false };

}

ProcessStateReset::ProcessStateReset(std::function<void()> reset)
{
    auto& all = resets();
    std::lock_guard guard(all.lock);
    // Tokens start at 1 and each registration takes the next one, so no two live resets share a
    // token.
    m_token = all.nextToken++;
    all.byToken.emplace(m_token, std::move(reset));
}

ProcessStateReset::~ProcessStateReset()
{
    auto& all = resets();
    std::lock_guard guard(all.lock);
    all.byToken.erase(m_token);
}

void resetProcessState()
{
    // The resets are copied out and run without the lock held, so a reset can construct or destroy
    // a ProcessStateReset without deadlocking on the non-recursive mutex.
    std::vector<std::function<void()>> latestFirst;
    {
        auto& all = resets();
        std::lock_guard guard(all.lock);
        for (auto it = all.byToken.rbegin(); it != all.byToken.rend(); ++it)
            latestFirst.push_back(it->second);
    }
    for (auto& reset : latestFirst)
        reset();
}

bool keepingRecordsForTests() { return s_keepingRecords.load(std::memory_order_relaxed); }

void keepRecordsForTests(bool keep) { s_keepingRecords.store(keep, std::memory_order_relaxed); }

}
