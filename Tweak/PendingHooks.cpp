// The status text, the status-bar data and battery-symbol hooks and the lock-screen hooks are
// installed by initialize but do not change anything yet: each replacement hands the message on to
// the implementation it replaced, and the added methods answer nil.
// FIXME: fill these in with the status text, the symbol settings and the history merge.

#include "Hooks.h"

namespace tamsio {

#define TAMSIO_FORWARD(name)                                                                                           \
    IMP original_##name;                                                                                               \
    MessageValue replaced_##name(const id& self, SEL cmd, const MessageArguments& arguments)                           \
    {                                                                                                                  \
        return original_##name ? original_##name(self, cmd, arguments) : MessageValue();                               \
    }

TAMSIO_FORWARD(currentlyShowsPercentage)
TAMSIO_FORWARD(shouldShowBolt)
TAMSIO_FORWARD(statusBarStateAggregatorDidFinishPostwithData13)
TAMSIO_FORWARD(statusBarStateAggregatorDidFinishPostwithData12)
TAMSIO_FORWARD(statusBarStateAggregatorDidFinishPostwithData11)
TAMSIO_FORWARD(statusBarStateAggregatorDidFinishPostwithData10)
TAMSIO_FORWARD(statusBarStateAggregatorDidFinishPostwithData93)
TAMSIO_FORWARD(statusBarStateAggregatorDidFinishPostwithData)
TAMSIO_FORWARD(updateAccessoryImage)
TAMSIO_FORWARD(contentsImage)
TAMSIO_FORWARD(contentsImageForStyle)
TAMSIO_FORWARD(setChargePercentagedetailed)
TAMSIO_FORWARD(setPrimaryChargePercentage)
TAMSIO_FORWARD(setChargePercentage)
TAMSIO_FORWARD(setUILocked)

#undef TAMSIO_FORWARD

MessageValue _retrieveBatteryCapacity(const id&, SEL, const MessageArguments&) { return {}; }
MessageValue _createBatteryString(const id&, SEL, const MessageArguments&) { return {}; }
MessageValue _createBlankImageSet(const id&, SEL, const MessageArguments&) { return {}; }

}
