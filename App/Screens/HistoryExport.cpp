/*
 * Produces the history export as semicolon-separated text, plus the mail subject and body for
 * sending it. historyExportText writes a header of six localized names, then one line per day in
 * the ascending key order from sortedHistoryKeys. Each figure is taken from the record's long key
 * when that key is present, otherwise from the short HistoryRecordKey field. The wear is derived
 * from the design and full capacities. historyExportMail picks the mail language from the current
 * locale.
 */
#include "HistoryExport.h"

#include "HistoryDays.h"

#include <Engine/StringUtilities.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSDateFormatter.h>
#include <Foundation/NSLocale.h>
#include <Foundation/NSNumberFormatter.h>

#include <cmath>

namespace {

// The header's localization keys, "Date", "Measurements", "cycleCount", "WearLevel", "capacity" and
// "ActualCapacity", and the long record keys "cycleCount", "designCapacity" and "currentMaxCapacity".
constexpr const char* kHeaderKeys[]
    = { "RGF0ZQ==", "TWVhc3VyZW1lbnRz", "Y3ljbGVDb3VudA==", "V2VhckxldmVs", "Y2FwYWNpdHk=", "QWN0dWFsQ2FwYWNpdHk=" };
constexpr char kLongCycleCountKey[] = "Y3ljbGVDb3VudA==";
constexpr char kLongDesignCapacityKey[] = "ZGVzaWduQ2FwYWNpdHk=";
constexpr char kLongMaxCapacityKey[] = "Y3VycmVudE1heENhcGFjaXR5";

constexpr char kProductAddress[] = "https://tamsio.kelvanoria.com";

}

std::string historyExportText(const platform::Value& rekeyedDays)
{
    std::string text = platform::stringWithFormat("%s;%s;%s;%s;%s;%s\n",
        localized(base64Decoded(kHeaderKeys[0])).c_str(), localized(base64Decoded(kHeaderKeys[1])).c_str(),
        localized(base64Decoded(kHeaderKeys[2])).c_str(), localized(base64Decoded(kHeaderKeys[3])).c_str(),
        localized(base64Decoded(kHeaderKeys[4])).c_str(), localized(base64Decoded(kHeaderKeys[5])).c_str());

    // The long keys are decoded once, outside the per-day loop.
    const std::string longCycleCount = base64Decoded(kLongCycleCountKey);
    const std::string longDesignCapacity = base64Decoded(kLongDesignCapacityKey);
    const std::string longMaxCapacity = base64Decoded(kLongMaxCapacityKey);

    // One formatter of each kind for all the days: a fresh one a day gives the same texts, slowly.
    NSDateFormatter dayFormatter;
    // Short date style with no time part.
    dayFormatter.setDateStyle(NSDateFormatterStyle::ShortStyle);
    dayFormatter.setTimeStyle(NSDateFormatterStyle::NoStyle);
    NSNumberFormatter wearFormatter;
    wearFormatter.setNumberStyle(NSNumberFormatterStyle::DecimalStyle);
    // At most two fraction digits, so 0.7732 becomes "0.77" with the locale's decimal separator.
    wearFormatter.setMaximumFractionDigits(2);

    for (auto& key : sortedHistoryKeys(rekeyedDays)) {
        const platform::Value& record = rekeyedDays[key];
        std::string day = dayFormatter.stringFromDate(historyKeyDate(key));
        int measurements = record[HistoryRecordKey::count].intValue();
        // A record holding the long cycle key uses it; otherwise the short cycle field is read.
        int cycles = record.contains(longCycleCount) ? record[longCycleCount].intValue()
                                                     : record[HistoryRecordKey::cy].intValue();
        double design = record.contains(longDesignCapacity) ? record[longDesignCapacity].doubleValue()
                                                            : double(record[HistoryRecordKey::dC].intValue());
        double full = record.contains(longMaxCapacity) ? record[longMaxCapacity].doubleValue()
                                                       : double(record[HistoryRecordKey::mC].intValue());
        // With a design of 2716 and a full capacity of 2695, the wear is (1 − 2695/2716) × 100 ≈
        // 0.77, exported as "0.77 %". A design of 0 gives an infinite value, or NaN when the full
        // capacity is also 0.
        float wear = float((1 - full / design) * 100);
        // Without a design capacity there is no wear: the field stays empty, which a spreadsheet
        // takes as a blank cell, rather than "-∞ %" or "NaN %".
        std::string wearField = std::isfinite(wear) ? wearFormatter.stringFromNumber(double(wear)) + " %" : "";
        // The capacities are rounded with "%.0f", so 2716.4 is written as "2716".
        text += platform::stringWithFormat(
            "%s;%i;%i;%s;%.0f;%.0f\n", day.c_str(), measurements, cycles, wearField.c_str(), design, full);
    }
    return text;
}

HistoryExportMail historyExportMail()
{
    // This is a substring search, so any identifier containing "vi", such as "vi_VN", gets the
    // Vietnamese text.
    if (NSLocale::currentLocale()->localeIdentifier().find("vi") != std::string::npos)
        return { "Xuất dữ liệu Tamsio",
            std::string("Cám ơn bạn đã sử dụng Tamsio (") + kProductAddress + ") để xuất lịch sử dữ liệu pin" };
    return { "Tamsio Data Export",
        std::string("Thank you for using Tamsio (") + kProductAddress + ") to export your historical battery data." };
}
