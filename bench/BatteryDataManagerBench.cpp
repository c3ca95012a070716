// A reading of the battery manager on a device laid out like the default one, the history merge into
// ten years of records, and a reading whose history write is throttled; next to them, in the same run,
// one read of that history file and libplist's own parse and write of the same file.

#include <Engine/BatteryDataManager.h>
#include <HistoryFile.h>
#include <Screens/ChartViewController.h>
#include <Screens/HistoryDays.h>
#include <Screens/HistoryExport.h>

#include <Base/Clock.h>
#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/RunLoop.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSUserDefaults.h>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <plist/plist.h>

namespace {

// A benchmark on a device that could not be laid out would measure nothing: stop at once.
void mustWrite(platform::Outcome written)
{
    if (!written) {
        std::fprintf(stderr, "cannot lay out the benchmark's device: %s\n", written.error().c_str());
        std::abort();
    }
}

using platform::Dictionary;
using platform::Value;

class Device {
public:
    Device()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamsio-bench-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        platform::setDeviceRoot(m_root);
        m_clock = std::make_shared<platform::ManualClock>(1700000000.0);
        platform::Clock::setCurrent(m_clock);
        platform::RunLoop::main().claimCurrentThread();
        platform::createDirectories("/var/mobile/Library/Preferences");
        platform::createDirectories("/.device/registry");
        platform::createDirectories("/Applications/Tamsio_Ruzuz.app/en.lproj");
        mustWrite(platform::writePropertyListAtomically("/.device/device.plist",
            Value(Dictionary { { "locale", "en_US" }, { "timeZone", "Europe/Berlin" }, { "model", "iPhone10,3" },
                { "systemVersion", "13.3" }, { "idiom", "phone" } })));
        mustWrite(platform::writePropertyListAtomically("/.device/registry/IOPMPowerSource.plist",
            Value(Dictionary { { "DesignCapacity", 2716 }, { "AppleRawCurrentCapacity", 1350 },
                { "AppleRawMaxCapacity", 2700 }, { "CurrentCapacity", 50 }, { "Amperage", -250 },
                { "InstantAmperage", -345 }, { "Temperature", 2950 }, { "CycleCount", 412 }, { "Voltage", 3870 },
                { "Serial", "F5D8123ABCD" }, { "FullyCharged", false }, { "IsCharging", false },
                { "ExternalConnected", false }, { "UpdateTime", 1699999990 } })));
        mustWrite(platform::writePropertyListAtomically("/Applications/Tamsio_Ruzuz.app/Info.plist",
            Value(Dictionary {
                { "CFBundleIdentifier", "com.kelvanoria.Tamsio" }, { "CFBundleShortVersionString", "2.4.1" } })));
        mustWrite(platform::writeFileAtomically("/Applications/Tamsio_Ruzuz.app/en.lproj/Localizable.strings",
            "\"fullyCharged\" = \"Fully charged\";\n\"chargerActive\" = \"Charging\";\n\"WearLevel2\" = \"Very "
            "good\";\n"));
        NSBundle::setMainBundle(std::make_shared<NSBundle>("/Applications/Tamsio_Ruzuz.app"));
        NSUserDefaults::resetStandardUserDefaults();
        BatteryDataManager::resetSharedInstanceForTesting();
    }

    ~Device()
    {
        BatteryDataManager::resetSharedInstanceForTesting();
        platform::RunLoop::main().reset();
        NSBundle::setMainBundle(nullptr);
        NSUserDefaults::resetStandardUserDefaults();
        platform::Clock::setCurrent(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    platform::ManualClock& clock() { return *m_clock; }

    static void writeHistory(int days)
    {
        Dictionary history;
        for (int i = 0; i < days; ++i) {
            // Ten years of distinct day keys, each with a record as the writers leave it.
            int day = i % 28 + 1;
            int month = i / 28 % 12 + 1;
            int year = 2000 + i / 336;
            history[platform::stringWithFormat("%02d.%02d.%04d", day, month, year)]
                = Value(Dictionary { { "mC", "2698.42" }, { "dC", "2716" }, { "cy", "411" }, { "count", "37" } });
        }
        mustWrite(platform::writePropertyListAtomically(kHistoryFilePath, Value(std::move(history))));
    }

private:
    std::filesystem::path m_root;
    std::shared_ptr<platform::ManualClock> m_clock;
};

// A full reading that also merges into a short history (the clock moves past the throttle each time).
void BM_Reading(benchmark::State& state)
{
    Device device;
    Device::writeHistory(30);
    auto manager = BatteryDataManager::sharedInstance();
    for (auto _ : state) {
        device.clock().advance(20);
        manager->refreshBatteryData();
    }
}
BENCHMARK(BM_Reading)->Unit(benchmark::kMicrosecond);

// A reading within 19.5 s of the last write: no history I/O.
void BM_ThrottledReading(benchmark::State& state)
{
    Device device;
    Device::writeHistory(30);
    auto manager = BatteryDataManager::sharedInstance();
    for (auto _ : state)
        manager->refreshBatteryData();
}
BENCHMARK(BM_ThrottledReading)->Unit(benchmark::kMicrosecond);

// The throttle test on its own.
void BM_ThrottledHistoryCheck(benchmark::State& state)
{
    Device device;
    auto manager = BatteryDataManager::sharedInstance();
    for (auto _ : state)
        manager->updateBatteryHistoryManually(false);
}
BENCHMARK(BM_ThrottledHistoryCheck)->Unit(benchmark::kMicrosecond);

// One merge into a history of 3650 days: read, merge, atomic write, time stamp.
void BM_HistoryMerge3650Days(benchmark::State& state)
{
    Device device;
    Device::writeHistory(3650);
    auto manager = BatteryDataManager::sharedInstance();
    for (auto _ : state)
        manager->updateBatteryHistoryManually(true);
}
BENCHMARK(BM_HistoryMerge3650Days)->Unit(benchmark::kMillisecond);

// The same merge when another writer (the tweak) replaced the file since: the whole file is read again.
void BM_HistoryMerge3650DaysAfterAnotherWriter(benchmark::State& state)
{
    Device device;
    Device::writeHistory(3650);
    auto manager = BatteryDataManager::sharedInstance();
    for (auto _ : state) {
        state.PauseTiming();
        Device::writeHistory(3650);
        state.ResumeTiming();
        manager->updateBatteryHistoryManually(true);
    }
}
BENCHMARK(BM_HistoryMerge3650DaysAfterAnotherWriter)->Unit(benchmark::kMillisecond);

// One read of the 3650-day file as the app's pages read it: the bytes and our parse.
void BM_HistoryRead3650Days(benchmark::State& state)
{
    Device device;
    Device::writeHistory(3650);
    for (auto _ : state) {
        auto history = readHistoryFile();
        if (!history)
            state.SkipWithError("the history file did not read");
        benchmark::DoNotOptimize(history);
    }
}
BENCHMARK(BM_HistoryRead3650Days)->Unit(benchmark::kMillisecond);

// The history page's reload of 3650 days: the read, the re-keying of every day and the order of the keys.
void BM_HistoryPageReload3650Days(benchmark::State& state)
{
    Device device;
    Device::writeHistory(3650);
    for (auto _ : state) {
        auto history = readRekeyedHistory();
        auto keys = sortedHistoryKeys(history.days);
        if (keys.size() != 3650)
            state.SkipWithError("the page did not see every day");
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(BM_HistoryPageReload3650Days)->Unit(benchmark::kMillisecond);

// The history export of 3650 days: the read and the semicolon-separated text.
void BM_HistoryExport3650Days(benchmark::State& state)
{
    Device device;
    Device::writeHistory(3650);
    for (auto _ : state) {
        auto text = historyExportText(readRekeyedHistory().days);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_HistoryExport3650Days)->Unit(benchmark::kMillisecond);

// The chart page's preparing and drawing of 3650 days: the series from the file, the graph reloaded
// from it, and the newest day shown.
void BM_ChartRefresh3650Days(benchmark::State& state)
{
    Device device;
    Device::writeHistory(3650);
    auto chart = std::make_shared<ChartViewController>();
    chart->view();
    for (auto _ : state) {
        chart->refreshData();
        if (chart->graphData().empty() || chart->graphData().front().size() != 3650)
            state.SkipWithError("the chart did not take every day");
    }
}
BENCHMARK(BM_ChartRefresh3650Days)->Unit(benchmark::kMillisecond);

// The baseline: libplist reads the same bytes into its tree.
void BM_LibplistParse3650Days(benchmark::State& state)
{
    Device device;
    Device::writeHistory(3650);
    for (auto _ : state) {
        auto bytes = platform::readFile(kHistoryFilePath);
        plist_t root = nullptr;
        plist_from_memory(bytes->data(), static_cast<uint32_t>(bytes->size()), &root);
        if (!root)
            state.SkipWithError("libplist did not parse the history file");
        plist_free(root);
    }
}
BENCHMARK(BM_LibplistParse3650Days)->Unit(benchmark::kMillisecond);

// The baseline of a merge: libplist parses the file and writes it back through the same atomic write
// (with its flush) that the merge uses.
void BM_LibplistParseAndWrite3650Days(benchmark::State& state)
{
    Device device;
    Device::writeHistory(3650);
    for (auto _ : state) {
        auto bytes = platform::readFile(kHistoryFilePath);
        plist_t root = nullptr;
        plist_from_memory(bytes->data(), static_cast<uint32_t>(bytes->size()), &root);
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(root, &xml, &length);
        if (!xml || !platform::writeFileAtomically(kHistoryFilePath, std::string_view(xml, length)))
            state.SkipWithError("libplist did not write the history file");
        plist_to_xml_free(xml);
        plist_free(root);
    }
}
BENCHMARK(BM_LibplistParseAndWrite3650Days)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
