#pragma once

// The history page's export: the whole history as a semicolon-separated text, a header of six
// localized column names and one line a day, oldest first, for a spreadsheet. Nothing is quoted: no
// field can hold a semicolon or a line break. Each line, the last one too, ends with "\n".
//
//     Date;Measurements;Cycle count;Wear Level;Capacity;Actual Capacity
//     3/7/19;12;412;0.8 %;2716;2695

#include <Base/Value.h>

#include <string>

// The text for the re-keyed days of the history (see HistoryDays.h), in the current locale: the day
// in its short date style, the wear through its number formatter.
std::string historyExportText(const platform::Value& rekeyedDays);

// The mail's subject and body: Vietnamese where the current locale's identifier contains "vi",
// English elsewhere.
struct HistoryExportMail {
    std::string subject;
    std::string body;
};
HistoryExportMail historyExportMail();

inline constexpr char kHistoryExportFileName[] = "Tamsio.csv";
inline constexpr char kHistoryExportMimeType[] = "text/csv";
