/*
 * Defines the tweak's process-wide globals with their load-time values and provides
 * resetTweakState, which sets each one back to that value. A file-scope ProcessStateReset object
 * hands that reset to the platform, so a fresh-process reset also reaches these globals.
 */
#include "TweakState.h"

#include <Base/ProcessState.h>
#include <Foundation/NSTimer.h>

namespace tamsio {

int32_t statusBarSwitch = 0;
int32_t statusBarSwitch2 = 0;
int32_t statusBarSwitch21 = 0;
int32_t statusBarSwitch22 = 0;
int32_t showChargingIndicator = 0;
int32_t hideBatterySymbol = 0;
int32_t hideBatterySymbol2 = 0;
int32_t iUnit = 0;
int32_t xAverage = 0;

bool tmTweakEnabled = false;
id springBoardInstance;

double capacity = 0;
std::atomic<double> maxCapacity { 0 };
std::atomic<double> designCapacity { 0 };
std::atomic<int32_t> cycleCount { 0 };
double temperatureOrig = 0;
std::optional<std::string> instantAmperage;
int32_t chargerConnected = 0;

bool IOKitOpened = false;
bool ioDataSent = false;
std::shared_ptr<NSTimer> batteryUpdateTimer;

std::shared_ptr<SampleWindow> averageArray;
std::shared_ptr<SampleWindow> averageArray2;

double temperature = 0;
int32_t roundedCapacity = 0;
int32_t chargerConnectedPrev = 0;
double averageValue = 0;
double averageValue2 = 0;

std::atomic<double> lastHistory { 0 };

void resetTweakState()
{
    statusBarSwitch = statusBarSwitch2 = statusBarSwitch21 = statusBarSwitch22 = 0;
    showChargingIndicator = hideBatterySymbol = hideBatterySymbol2 = iUnit = xAverage = 0;
    tmTweakEnabled = false;
    springBoardInstance = nullptr;
    capacity = 0;
    maxCapacity = 0;
    designCapacity = 0;
    cycleCount = 0;
    temperatureOrig = 0;
    instantAmperage.reset();
    chargerConnected = 0;
    IOKitOpened = false;
    ioDataSent = false;
    // The timer is invalidated before its pointer is dropped, so stopping it does not depend on
    // when the last shared_ptr owner lets go.
    if (batteryUpdateTimer)
        batteryUpdateTimer->invalidate();
    batteryUpdateTimer = nullptr;
    // Dropping the windows leaves them null, as at load; they are created again only when the
    // SpringBoard start-up finds the tweak enabled.
    averageArray = nullptr;
    averageArray2 = nullptr;
    temperature = 0;
    roundedCapacity = 0;
    chargerConnectedPrev = 0;
    averageValue = 0;
    averageValue2 = 0;
    lastHistory = 0;
}

}

namespace {

// The object is constructed during static initialisation, so the reset is registered before
// initialize can run.
platform::ProcessStateReset s_forgetTweakState([] { tamsio::resetTweakState(); });

}
