// The tweak's work on every status-bar post: the averaging, the text and the copy into SpringBoard's
// data, with two averaged items and the longest window, next to snprintf of the same two texts into a
// stack buffer. Heap allocations are counted per iteration ("allocs").

#include <StatusBarHooks.h>
#include <StatusText.h>
#include <TweakState.h>

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <SimulatedDevice/DeviceSettings.h>

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

namespace {

// A benchmark on a device that could not be laid out would measure nothing: stop at once.
void mustWrite(platform::Outcome written)
{
    if (!written) {
        std::fprintf(stderr, "cannot lay out the benchmark's device: %s\n", written.error().c_str());
        std::abort();
    }
}

std::atomic<uint64_t> s_allocations { 0 };

}

// Every allocation of the program goes through these, the libraries' included; gcc cannot see that
// new and delete here pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

// A device root with the settings SpringBoard reads. The settings are read once and then kept until
// the device says they changed, as in SpringBoard, which observes the change.
class Device {
public:
    Device()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamsio-bench-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        platform::setDeviceRoot(m_root);
        platform::createDirectories("/.device");
        mustWrite(platform::writePropertyListAtomically(platform::DeviceSettings::path,
            platform::Value(platform::Dictionary { { "locale", "de_DE" }, { "systemVersion", "13.3" } })));
        platform::DeviceSettings::readOnlyWhenChanged();
    }
    ~Device()
    {
        platform::DeviceSettings::readOnlyWhenChanged(false);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

private:
    std::filesystem::path m_root;
};

void setUp(int32_t item1, int32_t item2)
{
    tamsio::resetTweakState();
    tamsio::averageArray = std::make_shared<tamsio::SampleWindow>();
    tamsio::averageArray2 = std::make_shared<tamsio::SampleWindow>();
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

void countAllocations(benchmark::State& state, uint64_t before)
{
    state.counters["allocs"] = benchmark::Counter(
        double(s_allocations.load() - before), benchmark::Counter::kAvgIterations, benchmark::Counter::kIs1000);
}

void BM_StatusBarPost(benchmark::State& state)
{
    Device device;
    setUp(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    std::vector<uint8_t> data(4096);
    // The windows fill up first, as they are on a running phone.
    for (int i = 0; i < 100; ++i)
        tamsio::retrieveBatteryCapacity();
    uint64_t before = s_allocations.load();
    for (auto _ : state) {
        tamsio::retrieveBatteryCapacity();
        tamsio::writeStatusBarData(
            data.data(), tamsio::SCD_Struct_IOS13::fields, tamsio::roundedCapacity, tamsio::createBatteryString());
        benchmark::DoNotOptimize(data.data());
    }
    countAllocations(state, before);
    tamsio::resetTweakState();
}
// Time left and mean current (both windows full), and charge and temperature with their units.
BENCHMARK(BM_StatusBarPost)->ArgNames({ "item1", "item2" })->Args({ 5, 9 })->Args({ 2, 4 });

// The baseline: the same two texts (as the post above makes them) with snprintf into a stack buffer.
void BM_SnprintfBaseline(benchmark::State& state)
{
    bool averaged = state.range(0) == 5;
    double minutes = 1393.0 / 345.0 * 60.0;
    double current = -345.0;
    double charge = 1393.0;
    double temperature = 29.5;
    uint64_t before = s_allocations.load();
    for (auto _ : state) {
        char buffer[64];
        int n = static_cast<int>(minutes);
        if (averaged)
            std::snprintf(buffer, sizeof buffer, "%01d:%02d %.0fmA", n / 60, n % 60, current);
        else
            std::snprintf(buffer, sizeof buffer, "%.0fmAh %.1f°C", charge, temperature);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(minutes);
        benchmark::DoNotOptimize(current);
        benchmark::DoNotOptimize(charge);
        benchmark::DoNotOptimize(temperature);
    }
    countAllocations(state, before);
}
BENCHMARK(BM_SnprintfBaseline)->ArgNames({ "item1", "item2" })->Args({ 5, 9 })->Args({ 2, 4 });

}

BENCHMARK_MAIN();
