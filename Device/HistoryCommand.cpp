#include "HistoryCommand.h"

#include "Subcommands.h"

#include <Base/Clock.h>
#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <CommandLoop/CommandLoop.h>
#include <Foundation/Format.h>
#include <Foundation/NSDateFormatter.h>
#include <HistoryFile.h>
#include <PackageLayout.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace device {

namespace {

    // The device's today: its stored time, or the real clock when that is later, as a run would start.
    double deviceNowSinceReferenceDate()
    {
        return std::max(platform::SystemClock().now(), platform::storedDeviceTime())
            - platform::kTimeIntervalBetween1970AndReferenceDate;
    }

    // Noon of the day `sinceReferenceDate` falls on, in the device's time zone. Days are counted back
    // from noon in steps of 24 hours: from a time near midnight such a step lands on the wrong day
    // across a change to or from summer time, and one day would be written twice and another never.
    double noonOfDay(double sinceReferenceDate)
    {
        NSDateFormatter formatter;
        formatter.setDateFormat("HH:mm:ss");
        int hours = 0, minutes = 0, seconds = 0;
        std::string clock
            = formatter.stringFromDate(sinceReferenceDate + platform::kTimeIntervalBetween1970AndReferenceDate);
        if (std::sscanf(clock.c_str(), "%d:%d:%d", &hours, &minutes, &seconds) != 3)
            return sinceReferenceDate;
        return sinceReferenceDate - (hours * 3600 + minutes * 60 + seconds) + 12 * 3600;
    }

    CLI::Validator finiteNumber()
    {
        return CLI::Validator(
            [](std::string& text) {
                double value = 0;
                if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value))
                    return std::string("must be a finite number");
                return std::string();
            },
            "");
    }

    // A number from `lowest` to `highest`, said in those words (the library's range writes its ends
    // with six decimals).
    CLI::Validator within(double lowest, double highest)
    {
        auto text = [](double number) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%g", number);
            return std::string(buffer);
        };
        return CLI::Validator(
            [=](std::string& input) {
                double value = 0;
                if (CLI::detail::lexical_cast(input, value) && value >= lowest && value <= highest)
                    return std::string();
                return "must be from " + text(lowest) + " to " + text(highest) + ", not " + input;
            },
            "");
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

    // The text the history, export and chart pages re-key a day to: its seconds since the reference
    // date, "%.0f" of the day key parsed back. The pages order these texts as texts.
    std::string rekeyedDay(const std::string& dayKey)
    {
        NSDateFormatter formatter;
        formatter.setDateFormat("dd.MM.yyyy");
        double seconds = formatter.dateFromString(dayKey).value_or(platform::kTimeIntervalBetween1970AndReferenceDate);
        return platform::stringWithFormat("%.0f", seconds - platform::kTimeIntervalBetween1970AndReferenceDate);
    }

    // The pages order days as texts, which is their order by date only while every text has the same
    // number of digits: from 3 March 2004 (100000000 s after the reference date) to 9 September 2032.
    // The most days up to `today` that stay within those bounds, at most `days`.
    int daysInTextOrder(double today, int days)
    {
        const size_t digits = rekeyedDay(historyDayKey(today)).size();
        auto fits = [&](int count) {
            std::string earliest = rekeyedDay(historyDayKey(today - 86400.0 * (count - 1)));
            return earliest.size() == digits && earliest.front() != '-';
        };
        if (fits(days))
            return days;
        int low = 1;
        int high = days;
        while (high - low > 1) {
            int middle = low + (high - low) / 2;
            (fits(middle) ? low : high) = middle;
        }
        return low;
    }

    int fill(int days, double design, double full, int cycles)
    {
        // Each day the battery loses a little and goes through most of a cycle, as an owner's phone
        // does; the count of merged readings varies from day to day.
        constexpr double kWearPerDay = 0.00012;
        constexpr double kCyclesPerDay = 0.8;
        double today = noonOfDay(deviceNowSinceReferenceDate());
        if (int most = daysInTextOrder(today, days); most < days) {
            std::cerr << "error: " << days << " days would reach back to "
                      << historyDayKey(today - 86400.0 * (days - 1))
                      << ", but the history pages order their days correctly only from "
                      << historyDayKey(today - 86400.0 * (most - 1)) << " on: at most " << most << " days fit up to "
                      << historyDayKey(today) << "\n";
            return 1;
        }

        // The writers' lock, so that a merge of the app or the tweak meanwhile is neither lost nor
        // overwritten.
        HistoryFileLock lock;
        // Today belongs to the device's own readings: a made-up record there would disagree with the
        // battery's figures on the raw-data page. Whatever today's record the device wrote is kept.
        std::string todayKey = historyDayKey(today);
        platform::Dictionary history;
        if (auto existing = readHistoryFile(); existing && existing->find(todayKey))
            history[todayKey] = *existing->find(todayKey);
        const bool keptToday = !history.empty();
        for (int day = 0; day < days - 1; ++day) {
            int daysBeforeToday = days - 1 - day;
            double fullOfDay = std::max(0.0, full * (1 - kWearPerDay * day));
            history[historyDayKey(today - 86400.0 * daysBeforeToday)] = platform::Value(platform::Dictionary {
                { HistoryRecordKey::mC, platform::stringWithFormat("%.2f", fullOfDay) },
                { HistoryRecordKey::dC, platform::stringWithFormat("%.0f", design) },
                { HistoryRecordKey::cy, platform::stringWithFormat("%i", cycles + int(day * kCyclesPerDay)) },
                { HistoryRecordKey::count, platform::stringWithFormat("%i", 1 + day * 7 % 12) },
            });
        }
        if (!platform::createDirectories(kPreferencesFolder)
            || !platform::writePropertyListAtomically(kHistoryFilePath, platform::Value(std::move(history)))) {
            std::cerr << "error: could not write " << platform::hostPath(kHistoryFilePath).string() << "\n";
            return 1;
        }
        std::cout << "history: " << days << " day" << (days == 1 ? "" : "s") << " up to " << todayKey
                  << (keptToday ? "; today's record is the device's own, kept as it was\n"
                                : "; today is left to the device's own readings\n");
        return 0;
    }

}

void registerHistoryCommand()
{
    registerSubcommand("history", "show the battery history file or fill it with days", [](CLI::App& command) {
        command.require_subcommand(1);
        auto* showCommand = command.add_subcommand("show", "print the history file");
        auto* fillCommand = command.add_subcommand("fill",
            "replace the history with DAYS days up to the device's today (its stored or real time); "
            "today's record stays the device's own");
        auto days = std::make_shared<int>(0);
        auto design = std::make_shared<double>(2716);
        auto full = std::make_shared<double>(2716);
        auto cycles = std::make_shared<int>(0);
        // The help names each value by what it is, without the checks' own descriptions.
        fillCommand->add_option("DAYS", *days, "how many days, 1 to 36500")
            ->required()
            ->type_name("N")
            ->check(within(1, 36500));
        // A range alone lets "nan" through: it compares false with both ends.
        fillCommand->add_option("--design", *design, "design capacity in mAh, 1 to 100000")
            ->type_name("MAH")
            ->check(finiteNumber())
            ->check(within(1, 100000));
        fillCommand->add_option("--full", *full, "full-charge capacity of the first day in mAh, 0 to 100000")
            ->type_name("MAH")
            ->check(finiteNumber())
            ->check(within(0, 100000));
        fillCommand->add_option("--cycles", *cycles, "cycle count of the first day, 0 to 100000")
            ->type_name("N")
            ->check(within(0, 100000));
        return [showCommand, days, design, full, cycles] {
            if (showCommand->parsed())
                return show();
            return fill(*days, *design, *full, *cycles);
        };
    });
}

}
