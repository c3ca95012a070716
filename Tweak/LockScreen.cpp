#include "LockScreen.h"

#include "Hooks.h"
#include "TweakState.h"

#include <Base/Clock.h>
#include <Foundation/Dispatch.h>

namespace tamsio {

IMP original_setChargePercentagedetailed;
IMP original_setPrimaryChargePercentage;
IMP original_setChargePercentage;
IMP original_setUILocked;

namespace {

    MessageValue argument(const MessageArguments& arguments, size_t index)
    {
        return index < arguments.size() ? arguments[index] : MessageValue();
    }

}

MessageValue replaced_setChargePercentagedetailed(const id& self, SEL cmd, const MessageArguments& arguments)
{
    return callOriginal(original_setChargePercentagedetailed, self, cmd, { roundedCapacity, argument(arguments, 1) });
}

MessageValue replaced_setPrimaryChargePercentage(const id& self, SEL cmd, const MessageArguments& arguments)
{
    return callOriginal(original_setPrimaryChargePercentage, self, cmd,
        { roundedCapacity, argument(arguments, 1), argument(arguments, 2) });
}

MessageValue replaced_setChargePercentage(const id& self, SEL cmd, const MessageArguments&)
{
    return callOriginal(original_setChargePercentage, self, cmd, { roundedCapacity });
}

MessageValue replaced_setUILocked(const id& self, SEL cmd, const MessageArguments& arguments)
{
    MessageValue result = callOriginal(original_setUILocked, self, cmd, arguments);
    bool locking = argument(arguments, 0).boolValue();

    // The averages start afresh after the device was locked.
    if (locking && tmTweakEnabled) {
        if (averageArray)
            averageArray->clear();
        if (averageArray2)
            averageArray2->clear();
        averageValue = 0;
        averageValue2 = 0;
    }

    if (!historyThrottlePasses(lastHistory.load(), platform::nowSinceReferenceDate()))
        return result;

    // Before the first reading the figures are all 0; a disabled tweak reads only here.
    if (springBoardInstance && cycleCount.load() == 0)
        platform::sendMessage(springBoardInstance, "retrieveIOKitData:", { nullptr });

    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), mergeHistoryRecord);
    return result;
}

void mergeHistoryRecord()
{
    // Each figure is read whole, once: a reading on the main thread may change them meanwhile.
    const HistoryFigures figures { maxCapacity.load(), designCapacity.load(), cycleCount.load() };

    // Without a reading there is nothing to record. The throttle is left alone then, so that the next
    // lock or unlock, with figures, merges at once.
    if (!historyFiguresRecorded(HistoryWriter::Tweak, figures))
        return;

    double now = platform::nowSinceReferenceDate();
    const double previous = lastHistory.exchange(now);
    // An unreadable file is left as it is; a failed write loses this merge only. SpringBoard's main
    // thread may wait for this queue, so the wait for the app's lock is short; past it this merge is
    // left out and the throttle set back, so that the next lock or unlock merges its own figures.
    if (mergeIntoHistoryFile(HistoryWriter::Tweak, figures, now, nullptr, kHistoryLockWait)
        == HistoryMergeOutcome::LockBusy)
        lastHistory.compare_exchange_strong(now, previous);
}

}
