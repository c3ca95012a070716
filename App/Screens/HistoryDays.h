#pragma once

// The history file as the history page, its export and the chart page read it. Every day key is
// parsed strictly as "dd.MM.yyyy" in the current calendar and time zone and the record is re-keyed
// to the text "%.0f" of that day's seconds since the reference date (1 January 2001); a day whose
// midnight the clocks skip counts from 01:00. A key that does not parse becomes "0", the reference
// date itself, so of several such records one is kept.
// The pages then order the keys as texts, by the localized case-insensitive comparison: keys of the
// same number of digits order by date.
//
//     auto history = readRekeyedHistory();
//     for (auto& key : sortedHistoryKeys(history.days)) // oldest first
//         show(history.days[key]);

#include <HistoryFile.h>

#include <Base/Value.h>

#include <string>
#include <vector>

struct RekeyedHistory {
    // There is no history file at all. A file that is there but cannot be read as a dictionary is not
    // missing: it gives no days, and nobody here writes over it.
    bool missing { true };
    // Re-keyed text to the day's record as stored.
    platform::Value days { platform::Dictionary {} };
};

RekeyedHistory readRekeyedHistory();

// The re-keyed texts of `days`, ascending by the localized case-insensitive comparison.
std::vector<std::string> sortedHistoryKeys(const platform::Value& days);

// The moment a re-keyed text stands for, in seconds since 1970 (its doubleValue since the reference date).
double historyKeyDate(const std::string& key);
