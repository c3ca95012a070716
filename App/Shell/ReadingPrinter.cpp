#include "ReadingPrinter.h"

#include "Engine/BatteryDataManager.h"

#include <Foundation/Format.h>
#include <Foundation/NSNotificationCenter.h>
#include <UIKit/HostCommands.h>
#include <UIKit/UIApplication.h>

#include <cstdio>

namespace {

void printReading(const char* heading)
{
    auto manager = BatteryDataManager::sharedInstance();
    const platform::Value& texts = manager->displayTexts();
    auto text = [&](const char* key) { return texts[key].stringValue(); };
    std::printf("%s\n", heading);
    std::printf("  health          %s\n", platform::localizedStringWithFormat("%.2f", manager->health()).c_str());
    std::printf("  verdict         %s\n", manager->healthStatusText().c_str());
    std::printf("  level           %s %%\n", platform::localizedStringWithFormat("%.0f", manager->batteryLevel()).c_str());
    std::printf("  charge          %s of %s mAh (design %i mAh)\n",
        platform::localizedStringWithFormat("%.0f", manager->currentCapacity()).c_str(),
        platform::localizedStringWithFormat("%.0f", manager->maxCapacity()).c_str(), manager->designCapacity());
    std::printf("  voltage         %s\n", text(RawDataVoltageRowID).c_str());
    std::printf("  cycle count     %s\n", text(RawDataCycleCountRowID).c_str());
    std::printf("  temperature     %s\n", text(RawDataTemperatureRowID).c_str());
    std::printf("  charging state  %s\n", text(RawDataChargingStateRowID).c_str());
    std::printf("  current         %s\n", text(RawDataCurrentRowID).c_str());
    std::printf("  charger current %s\n", text(RawDataChargerCurrentRowID).c_str());
    std::printf("  next reading in %ld s\n", manager->countdown());
    std::fflush(stdout);
}

}

void ReadingPrinter::start()
{
    printReading("reading at launch");
    static int s_observer;
    NSNotificationCenter::defaultCenter().addObserver(&s_observer, BatteryDataRefreshedNotification, nullptr,
        [](const NSNotification&) { printReading("announced reading"); });
    startFetchOutput();
}

void ReadingPrinter::startFetchOutput()
{
    platform::HostCommands::shared().add("fetch", "fetch: perform a background fetch", [](const std::vector<std::string>&) {
        auto result = platform::performBackgroundFetch();
        std::printf("background fetch: %s\n", result == UIBackgroundFetchResult::NewData ? "newData" : "other");
        printReading("reading of the background fetch");
    });
}
