#pragma once

// The view animations of the process, in the order they were started: the screen applies each end
// state at once, so tests read here how long and with which curve it would have run. They are kept
// only while a test asks (platform::keepingRecordsForTests): a program starts one every second for as
// long as it runs. An observer hears of each animation as it starts, before its changes apply, so a
// test can see the state the animation starts from (a colour that then fades away).

#include <functional>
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
    // Forgets the records and the observer.
    void clear();
    // Called on the animating thread when an animation starts, before its changes apply.
    void setObserver(std::function<void(const AnimationRecord&)>);

private:
    mutable std::mutex m_lock;
    std::vector<AnimationRecord> m_records;
    std::function<void(const AnimationRecord&)> m_observer;
};

}
