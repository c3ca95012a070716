#pragma once

// Durations as text, as the platform's date-components formatter makes them for the units allowed:
// the interval is split into whole days, hours, minutes and seconds (the remainder below the smallest
// allowed unit is dropped), units whose value is 0 are left out, and ICU writes the rest in the
// device's current locale ("1d 2h 3m", "59s" in en_US with the abbreviated style). An interval of
// nothing shows the smallest allowed unit at 0.
//
//     NSDateComponentsFormatter formatter;
//     formatter.setUnitsStyle(NSDateComponentsFormatterUnitsStyle::Abbreviated);
//     formatter.setAllowedUnits(NSCalendarUnitHour | NSCalendarUnitMinute);
//     std::string text = formatter.stringFromTimeInterval(5400).value_or("");   // "1h 30m"

#include <optional>
#include <string>

enum NSCalendarUnit : unsigned {
    NSCalendarUnitDay = 1u << 4,
    NSCalendarUnitHour = 1u << 5,
    NSCalendarUnitMinute = 1u << 6,
    NSCalendarUnitSecond = 1u << 7,
};

enum class NSDateComponentsFormatterUnitsStyle { Abbreviated = 1 };

class NSDateComponentsFormatter {
public:
    // Days, hours, minutes and seconds; other bits are ignored.
    void setAllowedUnits(unsigned units) { m_allowedUnits = units; }
    void setUnitsStyle(NSDateComponentsFormatterUnitsStyle style) { m_unitsStyle = style; }

    // nullopt when no unit is allowed or the interval is not a finite number.
    std::optional<std::string> stringFromTimeInterval(double seconds) const;

private:
    unsigned m_allowedUnits { NSCalendarUnitDay | NSCalendarUnitHour | NSCalendarUnitMinute | NSCalendarUnitSecond };
    NSDateComponentsFormatterUnitsStyle m_unitsStyle { NSDateComponentsFormatterUnitsStyle::Abbreviated };
};
