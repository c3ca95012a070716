#include "LockScreen.h"

#include "Hooks.h"
#include "TweakState.h"

#include <Foundation/Clock.h>
#include <Foundation/Dispatch.h>
#include <Foundation/FileSystem.h>
#include <Foundation/Format.h>
#include <Foundation/NSDateFormatter.h>
#include <Foundation/PropertyList.h>

#include <climits>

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

    MessageValue callOriginal(IMP original, const id& self, SEL cmd, const MessageArguments& arguments)
    {
        return original ? original(self, cmd, arguments) : MessageValue();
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

    double last = lastHistory.load();
    if (last != 0 && !(platform::nowSinceReferenceDate() > last + kHistoryThrottle))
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
    const double full = maxCapacity.load();
    const double design = designCapacity.load();
    const int32_t cycles = cycleCount.load();

    // Without a reading there is nothing to record: the file's readers divide by the design
    // capacity, so a record of zeros would only spoil the day's means. The throttle is left alone so
    // that the next lock or unlock, with figures, merges at once.
    if (!(design > 0))
        return;

    const double now = platform::nowSinceReferenceDate();
    lastHistory = now;

    std::optional<platform::Value> root;
    if (platform::fileExists(kHistoryFile))
        root = platform::readDictionary(kHistoryFile);
    else
        root = platform::Value(platform::Dictionary {});
    // A file that is there but unreadable is someone's data: leave it exactly as it is.
    if (!root)
        return;

    NSDateFormatter formatter;
    formatter.setDateFormat("dd.MM.yyyy");
    std::string dayKey = formatter.stringFromDate(now + platform::kTimeIntervalBetween1970AndReferenceDate);

    platform::Dictionary record;
    const platform::Value* old = root->find(dayKey);
    if (old && old->isDictionary()) {
        // A count that cannot be a number of merges is taken as none, so the means never divide by
        // zero or overflow.
        int32_t n = (*old)["count"].intValue();
        if (n < 0 || n == INT_MAX)
            n = 0;
        double meanFull = ((*old)["mC"].doubleValue() * n + full) / (n + 1);
        // The old design capacities are summed in 32-bit integers, as the app does; unsigned steps
        // wrap without undefined behaviour. The mean itself is taken in double and rounded.
        int32_t oldDesignSum
            = static_cast<int32_t>(static_cast<uint32_t>(n) * static_cast<uint32_t>((*old)["dC"].intValue()));
        double meanDesign = (oldDesignSum + design) / (n + 1);
        record["mC"] = platform::stringWithFormat("%.2f", meanFull);
        record["dC"] = platform::stringWithFormat("%.0f", meanDesign);
        record["cy"] = platform::stringWithFormat("%i", cycles);
        record["count"] = platform::stringWithFormat("%i", n + 1);
    } else {
        record["mC"] = platform::stringWithFormat("%.2f", full);
        record["dC"] = platform::stringWithFormat("%.0f", design);
        record["cy"] = platform::stringWithFormat("%i", cycles);
        record["count"] = "1";
    }
    root->set(std::move(dayKey), platform::Value(std::move(record)));
    // A failed write loses this merge only.
    platform::writePropertyListAtomically(kHistoryFile, *root);
}

}
