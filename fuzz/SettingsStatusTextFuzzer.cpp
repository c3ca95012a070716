// Any settings file and any figures give a status text: no crash, no undefined conversion.

#include "FuzzSupport.h"

#include <Base/FileSystem.h>
#include <SettingsFile.h>
#include <StatusText.h>
#include <TweakState.h>
#include <tamsio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool s_ready = [] {
        platform::setDeviceRoot(fuzz::scratchRoot());
        return true;
    }();
    (void)s_ready;
    // Five figures first, the settings file after them.
    double figures[5] = { 1393, 2444, 2716, 2500, -345 };
    // Up to forty bytes fill the five doubles in order. A shorter input replaces only the first
    // figures; twelve bytes, for instance, replace capacity and half of maxCapacity's bytes, and
    // the defaults stay after that.
    size_t used = std::min(size, sizeof figures);
    std::memcpy(figures, data, used);
    std::string bytes(reinterpret_cast<const char*>(data) + used, size - used);
    // The rest of the input, possibly empty, becomes the settings file that initPrefs reads below.
    if (!platform::writeFileAtomically(kSettingsFilePath, bytes)) {
        std::fprintf(stderr, "settings status text: cannot lay out the settings file\n");
        std::abort();
    }

    tamsio::averageArray = std::make_shared<tamsio::SampleWindow>();
    tamsio::averageArray2 = std::make_shared<tamsio::SampleWindow>();
    tamsio::initPrefs();
    tamsio::capacity = figures[0];
    tamsio::maxCapacity = figures[1];
    tamsio::designCapacity = figures[2];
    // The fourth figure is divided by 100, so the default 2500 gives 25 degrees.
    tamsio::temperatureOrig = figures[3] / 100;
    char amperage[64];
    std::snprintf(amperage, sizeof amperage, "%g", figures[4]);
    tamsio::instantAmperage = std::string(amperage);
    // Three posts set the charger flag to 0, 1, 0, so both states reach retrieveBatteryCapacity
    // and the text. The volatile store keeps the call from being dropped.
    for (int post = 0; post < 3; ++post) {
        tamsio::chargerConnected = post % 2;
        tamsio::retrieveBatteryCapacity();
        volatile size_t length = tamsio::createBatteryString().size();
        (void)length;
    }
    return 0;
}
