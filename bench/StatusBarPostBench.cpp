// The tweak's work on every status-bar post: the averaging, the text and the copy into SpringBoard's
// data, with two averaged items and the longest window.

#include <StatusBarHooks.h>
#include <StatusText.h>
#include <TweakState.h>

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

void setUp(int32_t item1, int32_t item2)
{
    tamsio::resetTweakState();
    tamsio::averageArray = std::make_shared<std::vector<std::string>>();
    tamsio::averageArray2 = std::make_shared<std::vector<std::string>>();
    tamsio::capacity = 1393;
    tamsio::maxCapacity = 2444;
    tamsio::designCapacity = 2716;
    tamsio::temperatureOrig = 29.5;
    tamsio::instantAmperage = "-345";
    tamsio::statusBarSwitch = item1;
    tamsio::statusBarSwitch2 = item2;
    tamsio::iUnit = 1;
    tamsio::xAverage = 45;
}

void BM_StatusBarPost(benchmark::State& state)
{
    setUp(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    std::vector<uint8_t> data(4096);
    for (auto _ : state) {
        tamsio::retrieveBatteryCapacity();
        tamsio::writeStatusBarData(
            data.data(), tamsio::SCD_Struct_IOS13::fields, tamsio::roundedCapacity, tamsio::createBatteryString());
        benchmark::DoNotOptimize(data.data());
    }
    tamsio::resetTweakState();
}
// Time left and mean current (both windows full), and two plain items.
BENCHMARK(BM_StatusBarPost)->Args({ 5, 9 })->Args({ 2, 4 });

}

BENCHMARK_MAIN();
