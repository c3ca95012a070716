#include "HistoryCommand.h"

#include "Subcommands.h"

#include <CommandLoop/CommandLoop.h>
#include <Foundation/Clock.h>
#include <Foundation/FileSystem.h>
#include <Foundation/Format.h>
#include <Foundation/PropertyList.h>
#include <HistoryFile.h>
#include <PackageLayout.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

namespace device {

namespace {

    // The device's today: its stored time, or the real clock when that is later, as a run would start.
    double deviceNowSinceReferenceDate()
    {
        return std::max(platform::SystemClock().now(), platform::storedDeviceTime())
            - platform::kTimeIntervalBetween1970AndReferenceDate;
    }

    int show()
    {
        auto history = readHistoryFile();
        if (history.isMissing()) {
            std::cout << "no history yet\n";
            return 0;
        }
        if (!history) {
            std::cerr << "error: " << platform::hostPath(kHistoryFilePath).string()
                      << " is not a history file: " << history.error() << "\n";
            return 1;
        }
        std::cout << platform::propertyListXml(*history);
        return 0;
    }

    int fill(int days, double design, double full, int cycles)
    {
        // Each day the battery loses a little and goes through most of a cycle, as an owner's phone
        // does; the count of merged readings varies from day to day.
        constexpr double kWearPerDay = 0.00012;
        constexpr double kCyclesPerDay = 0.8;
        double today = deviceNowSinceReferenceDate();
        platform::Dictionary history;
        for (int day = 0; day < days; ++day) {
            int daysBeforeToday = days - 1 - day;
            double fullOfDay = std::max(0.0, full * (1 - kWearPerDay * day));
            history[historyDayKey(today - 86400.0 * daysBeforeToday)] = platform::Value(platform::Dictionary {
                { "mC", platform::stringWithFormat("%.2f", fullOfDay) },
                { "dC", platform::stringWithFormat("%.0f", design) },
                { "cy", platform::stringWithFormat("%i", cycles + int(day * kCyclesPerDay)) },
                { "count", platform::stringWithFormat("%i", 1 + day * 7 % 12) },
            });
        }
        if (!platform::createDirectories(kPreferencesFolder)
            || !platform::writePropertyListAtomically(kHistoryFilePath, platform::Value(std::move(history)))) {
            std::cerr << "error: could not write " << platform::hostPath(kHistoryFilePath).string() << "\n";
            return 1;
        }
        std::cout << "history: " << days << " day" << (days == 1 ? "" : "s") << " up to " << historyDayKey(today)
                  << "\n";
        return 0;
    }

}

void registerHistoryCommand()
{
    registerSubcommand("history", "show the battery history file or fill it with days", [](CLI::App& command) {
        command.require_subcommand(1);
        auto* showCommand = command.add_subcommand("show", "print the history file");
        auto* fillCommand = command.add_subcommand(
            "fill", "replace the history with DAYS days up to the device's today (its stored or real time)");
        auto days = std::make_shared<int>(0);
        auto design = std::make_shared<double>(2716);
        auto full = std::make_shared<double>(2716);
        auto cycles = std::make_shared<int>(0);
        fillCommand->add_option("DAYS", *days, "how many days, 1 to 36500")->required()->check(CLI::Range(1, 36500));
        fillCommand->add_option("--design", *design, "design capacity in mAh")->check(CLI::Range(1.0, 100000.0));
        fillCommand->add_option("--full", *full, "full-charge capacity of the first day in mAh")
            ->check(CLI::Range(0.0, 100000.0));
        fillCommand->add_option("--cycles", *cycles, "cycle count of the first day")->check(CLI::Range(0, 100000));
        return [showCommand, days, design, full, cycles] {
            if (showCommand->parsed())
                return show();
            return fill(*days, *design, *full, *cycles);
        };
    });
}

}
