#pragma once

// Every view animation of the process, in the order they were started: the screen applies each end
// state at once, so tests read here how long and with which curve it would have run.

#include <mutex>
#include <vector>

namespace platform {

struct AnimationRecord {
    double duration { 0 };
    double delay { 0 };
    unsigned options { 0 };
};

class AnimationRecorder {
public:
    static AnimationRecorder& shared();

    void record(AnimationRecord);
    std::vector<AnimationRecord> records() const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::vector<AnimationRecord> m_records;
};

}
