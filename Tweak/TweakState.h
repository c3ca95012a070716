#pragma once

// The tweak's process-wide state: the settings globals that initialize and initPrefs fill, the
// battery figures that a reading fills, and the process state of start-up and reading. Everything is
// written on the main thread; the figures that the history merge reads on a global queue are atomic,
// so that reader always sees each of them whole.

#include <Runtime/Runtime.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSTimer;

namespace tamsio {

// Settings globals.
extern int32_t statusBarSwitch;
extern int32_t statusBarSwitch2;
extern int32_t statusBarSwitch21;
extern int32_t statusBarSwitch22;
extern int32_t showChargingIndicator;
extern int32_t hideBatterySymbol;
extern int32_t hideBatterySymbol2;
extern int32_t iUnit;
extern int32_t xAverage;

// Start-up state.
extern bool tmTweakEnabled;
extern id springBoardInstance;

// Figures of the latest reading.
extern double capacity;
extern std::atomic<double> maxCapacity;
extern std::atomic<double> designCapacity;
extern std::atomic<int32_t> cycleCount;
extern double temperatureOrig;
extern std::optional<std::string> instantAmperage;
extern int32_t chargerConnected;

// Reading state.
extern bool IOKitOpened;
extern bool ioDataSent;
extern std::shared_ptr<NSTimer> batteryUpdateTimer;

// The averaging windows, created when the tweak is enabled at load. Each sample is the current's
// text as read, kept as the number it reads as: a post then adds numbers instead of reading every
// text of a window again (the same sum, in the same order).
using SampleWindow = std::vector<double>;
extern std::shared_ptr<SampleWindow> averageArray;
extern std::shared_ptr<SampleWindow> averageArray2;

// What the status text shows, derived at every status-bar post.
extern double temperature;
extern int32_t roundedCapacity;
extern int32_t chargerConnectedPrev;
extern double averageValue;
extern double averageValue2;

// Time of the latest history merge (seconds since the reference date), 0 until the first. Set on a
// global queue and read by the lock hook on the main thread.
extern std::atomic<double> lastHistory;

// Puts every global back to its state at load; for tests that start a fresh process in place.
void resetTweakState();

}
