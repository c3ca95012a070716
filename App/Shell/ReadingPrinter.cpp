/*
 * Prints the battery reading once at start and again each time a refreshed reading is announced,
 * as a heading followed by one labelled line per figure. In an interactive terminal the text
 * replaces the footer kept under the screen; otherwise it goes to standard output.
 */
#include "ReadingPrinter.h"

#include "Engine/BatteryDataManager.h"

#include <CommandLoop/HostCommands.h>
#include <Foundation/Format.h>
#include <Foundation/NSNotificationCenter.h>

#include <cstdio>

namespace {

std::string readingText(const char* heading)
{
    auto manager = BatteryDataManager::sharedInstance();
    const platform::Value& texts = manager->displayTexts();
    auto text = [&](const char* key) { return texts[key].stringValue(); };
    std::string out = std::string(heading) + "\n";
    auto line = [&](const char* label, const std::string& value) {
        // Labels are padded to 16 columns, so a level of 85 reads "  level           85 %".
        out += platform::stringWithFormat("  %-16s%s\n", label, value.c_str());
    };
    line("health", platform::localizedStringWithFormat("%.2f", manager->health()));
    line("verdict", manager->healthStatusText());
    // The doubled percent sign prints one literal percent sign after the number.
    line("level", platform::localizedStringWithFormat("%.0f %%", manager->batteryLevel()));
    line("charge",
        platform::localizedStringWithFormat("%.0f of %.0f mAh (design %i mAh)", manager->currentCapacity(),
            manager->maxCapacity(), manager->designCapacity()));
    line("voltage", text(RawDataVoltageRowID));
    line("cycle count", text(RawDataCycleCountRowID));
    line("temperature", text(RawDataTemperatureRowID));
    line("charging state", text(RawDataChargingStateRowID));
    line("current", text(RawDataCurrentRowID));
    line("charger current", text(RawDataChargerCurrentRowID));
    return out;
}

// In a terminal the latest reading stays under the screen; otherwise each one is printed.
void printReading(const char* heading)
{
    std::string text = readingText(heading);
    if (platform::HostCommands::isInteractive()) {
        platform::HostCommands::shared().setFooter(text);
        return;
    }
    std::fputs(text.c_str(), stdout);
    // Flushed at once so a piped reader sees each reading as it comes.
    std::fflush(stdout);
}

}

void ReadingPrinter::start()
{
    printReading("reading at launch");
    // Its address serves only to identify the observer; being static, it lasts the whole process.
    static int s_observer;
    NSNotificationCenter::defaultCenter().addObserver(&s_observer, BatteryDataRefreshedNotification, nullptr,
        [](const NSNotification&) { printReading("announced reading"); });
}
