#include "HistoryDays.h"

#include <Base/Clock.h>
#include <Foundation/Format.h>
#include <Foundation/LocalizedCompare.h>
#include <Foundation/NSDateFormatter.h>

#include <algorithm>

RekeyedHistory readRekeyedHistory()
{
    auto file = readHistoryFile();
    RekeyedHistory history { file.isMissing(), platform::Value(platform::Dictionary {}) };
    auto* days = file ? file->dictionary() : nullptr;
    if (!days)
        return history;
    // One formatter of the same settings gives every key the text a fresh one would.
    NSDateFormatter formatter;
    formatter.setDateFormat("dd.MM.yyyy");
    // Where the clocks go forward at midnight that day has no 00:00, and a strict parse refuses its
    // key although the writers made it: such a day starts at 01:00, the moment midnight became.
    NSDateFormatter firstHourFormatter;
    firstHourFormatter.setDateFormat("dd.MM.yyyy HH:mm");
    auto& rekeyed = history.days.mutableDictionary();
    for (auto& [key, record] : *days) {
        double seconds = 0;
        auto date = formatter.dateFromString(key);
        if (!date)
            date = firstHourFormatter.dateFromString(key + " 01:00");
        if (date)
            seconds = *date - platform::kTimeIntervalBetween1970AndReferenceDate;
        rekeyed[platform::stringWithFormat("%.0f", seconds)] = record;
    }
    return history;
}

std::vector<std::string> sortedHistoryKeys(const platform::Value& days)
{
    std::vector<std::pair<std::string, std::string>> keyed;
    if (auto* dictionary = days.dictionary()) {
        platform::LocalizedCaseInsensitiveOrder order;
        keyed.reserve(dictionary->size());
        for (auto& [key, record] : *dictionary)
            keyed.emplace_back(order.sortKey(key), key);
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> keys;
    keys.reserve(keyed.size());
    for (auto& [sortKey, key] : keyed)
        keys.push_back(std::move(key));
    return keys;
}

double historyKeyDate(const std::string& key)
{
    return platform::doubleValueOfString(key) + platform::kTimeIntervalBetween1970AndReferenceDate;
}
