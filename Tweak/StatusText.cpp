#include "StatusText.h"

#include "Hooks.h"
#include "TweakState.h"

#include <Base/Value.h>
#include <Foundation/Format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tamsio {

namespace {

    bool isTimeLeft(int32_t type) { return type == StatusItemTimeLeft || type == StatusItemTimeLeftHours; }
    bool isMeanCurrent(int32_t type) { return type == StatusItemCurrentValue || type == StatusItemCurrentWithUnit; }
    bool isPercentType(int32_t type)
    {
        return type == StatusItemPercent || type == StatusItemPercentSpaced || type == StatusItemPercentDecimal;
    }

    void itemTypes(int32_t& t1, int32_t& t2)
    {
        t1 = statusBarSwitch;
        t2 = statusBarSwitch2;
        if (chargerConnected == 1) {
            t1 = statusBarSwitch21;
            t2 = statusBarSwitch22;
        }
    }

    SampleWindow& window(std::shared_ptr<SampleWindow>& array)
    {
        // The windows exist once the tweak is enabled; a post before that finds an empty one.
        if (!array)
            array = std::make_shared<SampleWindow>();
        return *array;
    }

    // Appends the current's text, first dropping the oldest sample when the window is over its size,
    // and gives the mean of the window. Only one sample goes per push, so a window that a settings
    // change made smaller keeps its length until it is emptied.
    double pushSample(SampleWindow& samples)
    {
        if (static_cast<int64_t>(samples.size()) > xAverage && !samples.empty())
            samples.erase(samples.begin());
        samples.push_back(platform::doubleValueOfString(*instantAmperage));
        double sum = 0;
        for (double sample : samples)
            sum += sample;
        return sum / static_cast<double>(samples.size());
    }

    void averageItem(int32_t type, SampleWindow& samples, double& value)
    {
        if (isTimeLeft(type)) {
            if (chargerConnected == 1) {
                samples.clear();
                value = 0;
                return;
            }
            double mean = pushSample(samples);
            value = mean < 0 ? -(capacity / mean) * 60.0 : 0;
        } else if (isMeanCurrent(type)) {
            value = pushSample(samples);
            if (value > kMeanCurrentCap)
                value = kMeanCurrentCap;
        }
    }

    // The charge in percent of the full-charge capacity, single precision; 0 while no full-charge
    // capacity is known, so that nothing divides by zero.
    float chargePercent()
    {
        double full = maxCapacity.load();
        if (!(full > 0))
            return 0;
        return static_cast<float>(capacity / full * 100.0);
    }

    double designPercent()
    {
        double design = designCapacity.load();
        if (!(design > 0))
            return 0;
        return capacity / design * 100.0;
    }

    std::string percentText() { return platform::localizedStringWithFormat("%i%%", roundedCapacity); }

    // The text of one item. `first` tells item 1 from item 2: only item 1 shows a plus sign on a
    // charging current. An estimate-less time left leaves the text empty and `fallback` set.
    std::string itemText(int32_t type, double v, bool first, float p, bool& fallback)
    {
        using platform::localizedStringWithFormat;
        fallback = false;
        switch (type) {
        case StatusItemPercent:
            return percentText();
        case StatusItemChargeValue:
            return localizedStringWithFormat("%.0f", capacity);
        case StatusItemChargeWithUnit:
            return localizedStringWithFormat("%.0fmAh", capacity);
        case StatusItemTemperatureValue:
            return localizedStringWithFormat("%.1f", temperature);
        case StatusItemTemperatureWithUnit:
            return iUnit == 1 ? localizedStringWithFormat("%.1f°C", temperature)
                              : localizedStringWithFormat("%.1f°F", temperature);
        case StatusItemTimeLeft:
        case StatusItemTimeLeftHours:
            if (v >= kNoEstimateLimit)
                return percentText();
            if (v > 60) {
                if (type == StatusItemTimeLeftHours)
                    return localizedStringWithFormat("%.1fh", v / 60.0);
                int n = static_cast<int>(v);
                return localizedStringWithFormat("%01d:%02d", n / 60, n % 60);
            }
            if (v > 0)
                return localizedStringWithFormat("%.0fm", v);
            fallback = true;
            return {};
        case StatusItemPercentSpaced:
            return localizedStringWithFormat("%i %%", roundedCapacity);
        case StatusItemPercentDecimal:
            return localizedStringWithFormat("%.1f", static_cast<double>(p));
        case StatusItemCurrentValue:
            if (v >= kNoEstimateLimit)
                return percentText();
            if (first && v > 0)
                return localizedStringWithFormat("+%.0f", v);
            return localizedStringWithFormat("%.0f", v);
        case StatusItemCurrentWithUnit:
            if (v >= kNoEstimateLimit)
                return percentText();
            if (first && v > 0)
                return localizedStringWithFormat("+%.0fmA", v);
            return localizedStringWithFormat("%.0fmA", v);
        case StatusItemDesignPercentValue:
            return localizedStringWithFormat("%.0f", designPercent());
        case StatusItemDesignPercent:
            return localizedStringWithFormat("%.0f%%", designPercent());
        case StatusItemDesignPercentDecimal:
            return localizedStringWithFormat("%.1f", designPercent());
        default:
            return {};
        }
    }

}

void retrieveBatteryCapacity()
{
    temperature = iUnit == 2 ? temperatureOrig * 1.8 + 32.0 : temperatureOrig;

    double full = maxCapacity.load();
    if (capacity > full)
        capacity = full;
    else if (capacity < 1)
        capacity = 1;
    float p = chargePercent();
    // The percentage is finite and within 0-100 for any figures but broken ones; those show 0.
    roundedCapacity = std::isfinite(p) ? static_cast<int32_t>(std::clamp(p, 0.0f, 100.0f) + 0.5f) : 0;

    if (!instantAmperage) {
        averageValue = averageValue2 = kNoCurrentKnown;
        chargerConnectedPrev = chargerConnected;
        return;
    }

    int32_t t1, t2;
    itemTypes(t1, t2);
    auto& samples1 = window(averageArray);
    auto& samples2 = window(averageArray2);
    if (chargerConnectedPrev != chargerConnected) {
        samples1.clear();
        samples2.clear();
    }
    averageItem(t1, samples1, averageValue);
    averageItem(t2, samples2, averageValue2);
    chargerConnectedPrev = chargerConnected;
}

std::string createBatteryString()
{
    std::string item1, item2;
    bool join = false;
    int32_t t1, t2;
    itemTypes(t1, t2);
    float p = chargePercent();

    bool fallback = false;
    item1 = itemText(t1, averageValue, true, p, fallback);
    if (fallback && !isPercentType(t2)) {
        item2 = percentText();
        join = true;
    }
    // Item 2's own text replaces a percentage that item 1's fallback put there; an item 2 of no
    // type leaves it.
    std::string own2 = itemText(t2, averageValue2, false, p, fallback);
    if (!own2.empty())
        item2 = own2;
    else if (fallback && !isPercentType(t1))
        item2 = percentText();

    if (item2.empty())
        return item1;
    return join ? item1 + item2 : item1 + " " + item2;
}

MessageValue _retrieveBatteryCapacity(const id&, SEL, const MessageArguments&)
{
    retrieveBatteryCapacity();
    return {};
}

MessageValue _createBatteryString(const id&, SEL, const MessageArguments&)
{
    return platform::Value(createBatteryString());
}

}
