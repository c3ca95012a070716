#include "BatteryDataManager.h"

#include <algorithm>

#include "StringUtilities.h"
#include "SystemVersion.h"
#include "UIColorFlatColor.h"
#include "WebServiceConfiguration.h"

#include <Base/Clock.h>
#include <Base/SharedInstance.h>
#include <Darwin/Symbols.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSLocale.h>
#include <Foundation/NSNotificationCenter.h>
#include <Foundation/NSTimer.h>
#include <Foundation/NSUserDefaults.h>
#include <IOKit/IOKitLib.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UINavigationBar.h>
#include <UIKit/UIWindow.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace {

platform::SharedInstance<BatteryDataManager> s_sharedBatteryDataManager {
    &BatteryDataManager::resetSharedInstanceForTesting
};

constexpr long kCountdownStart = 20;

// Names of the IOKit functions and of the registry entry's keys, kept encoded.
constexpr char kIOServiceMatchingName[] = "SU9TZXJ2aWNlTWF0Y2hpbmc=";
constexpr char kIOServiceGetMatchingServiceName[] = "SU9TZXJ2aWNlR2V0TWF0Y2hpbmdTZXJ2aWNl";
constexpr char kIORegistryEntryCreateCFPropertiesName[] = "SU9SZWdpc3RyeUVudHJ5Q3JlYXRlQ0ZQcm9wZXJ0aWVz";
constexpr char kIOObjectReleaseName[] = "SU9PYmplY3RSZWxlYXNl";
constexpr char kIOMasterPortDefaultName[] = "a0lPTWFzdGVyUG9ydERlZmF1bHQ=";
constexpr char kPowerSourceServiceName[] = "SU9QTVBvd2VyU291cmNl";
constexpr char kDesignCapacityKey[] = "RGVzaWduQ2FwYWNpdHk=";
constexpr char kRawCurrentCapacityKey[] = "QXBwbGVSYXdDdXJyZW50Q2FwYWNpdHk=";
constexpr char kRawMaxCapacityKey[] = "QXBwbGVSYXdNYXhDYXBhY2l0eQ==";
constexpr char kAmperageKey[] = "QW1wZXJhZ2U=";
constexpr char kTemperatureKey[] = "VGVtcGVyYXR1cmU=";
constexpr char kCycleCountKey[] = "Q3ljbGVDb3VudA==";
constexpr char kVoltageKey[] = "Vm9sdGFnZQ==";
constexpr char kSerialKey[] = "U2VyaWFs";
constexpr char kInstantAmperageKey[] = "SW5zdGFudEFtcGVyYWdl";
constexpr char kUpdateTimeKey[] = "VXBkYXRlVGltZQ==";
constexpr char kFullyChargedKey[] = "RnVsbHlDaGFyZ2Vk";
constexpr char kIsChargingKey[] = "SXNDaGFyZ2luZw==";

// Default rated hours of a model the runtime table in use does not hold, in use order.
constexpr double kDefaultRatedHours[] = { 0, 14, 12, 13, 13, 13, 50, 240 };

// A registry value only counts where it converts as the platform's number conversions do (a number
// or a numeric text); an array, a dictionary or data reads as a missing key.
const platform::Value* numeric(const platform::Value& properties, const char* encodedKey)
{
    const platform::Value* value = properties.find(base64Decoded(encodedKey));
    return value && (value->isNumber() || value->isString()) ? value : nullptr;
}

int intOf(const platform::Value& properties, const char* encodedKey)
{
    auto* value = numeric(properties, encodedKey);
    return value ? value->intValue() : 0;
}

// Not-a-number and infinite values (a broken registry entry) read as missing, so no figure derived
// from them reaches a conversion to an integer.
double doubleOf(const platform::Value& properties, const char* encodedKey)
{
    auto* value = numeric(properties, encodedKey);
    double number = value ? value->doubleValue() : 0;
    return std::isfinite(number) ? number : 0;
}

struct RatedHoursRow {
    std::initializer_list<const char*> models;
    const char* hours[8];
};

// Rated hours per model, in stored order; models with equal figures share a row.
const RatedHoursRow s_runtimeRows[] = {
    { { "iPhone2,1" }, { "12", "5", "5", "0", "9", "10", "30", "300" } },
    { { "iPhone3,1", "iPhone3,2", "iPhone3,3" }, { "14", "7", "6", "0", "10", "10", "40", "300" } },
    { { "iPhone4,1" }, { "14", "8", "6", "0", "9", "10", "30", "200" } },
    { { "iPhone5,1", "iPhone5,2" }, { "0", "8", "8", "8", "10", "10", "40", "225" } },
    { { "iPhone6,1", "iPhone6,2", "iPhone5,3", "iPhone5,4" }, { "0", "10", "8", "10", "10", "10", "40", "250" } },
    { { "iPhone7,2" }, { "0", "14", "10", "10", "11", "11", "50", "250" } },
    { { "iPhone7,1" }, { "0", "24", "12", "12", "12", "14", "80", "384" } },
    { { "iPhone8,1" }, { "0", "14", "10", "10", "11", "11", "50", "240" } },
    { { "iPhone8,2" }, { "0", "24", "12", "12", "12", "14", "80", "384" } },
    { { "iPhone8,4" }, { "0", "14", "12", "13", "13", "13", "50", "240" } },
    { { "iPhone9,1", "iPhone9,3" }, { "0", "14", "12", "12", "14", "13", "40", "240" } },
    { { "iPhone9,2", "iPhone9,4" }, { "0", "21", "13", "12", "15", "14", "60", "384" } },
    { { "iPhone10,1", "iPhone10,4" }, { "0", "14", "12", "12", "12", "13", "40", "240" } },
    { { "iPhone10,2", "iPhone10,5" }, { "0", "21", "13", "13", "13", "14", "60", "384" } },
    { { "iPhone10,3", "iPhone10,6" }, { "0", "21", "12", "12", "12", "13", "60", "240" } },
    { { "iPhone11,2" }, { "0", "20", "12", "12", "12", "14", "60", "240" } },
    { { "iPhone11,4", "iPhone11,6" }, { "0", "25", "13", "13", "13", "15", "65", "384" } },
    { { "iPhone11,8" }, { "0", "25", "15", "15", "15", "16", "65", "384" } },
    { { "iPad1,1", "iPad1,2", "iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4" },
        { "0", "0", "9", "0", "9", "10", "140", "720" } },
    { { "iPad2,5", "iPad2,6", "iPad2,7", "iPad3,1", "iPad3,2", "iPad3,3", "iPad3,4", "iPad3,5", "iPad3,6", "iPad4,1",
          "iPad4,2", "iPad4,3", "iPad4,4", "iPad4,5", "iPad4,6" },
        { "0", "0", "9", "9", "9", "10", "140", "720" } },
    { { "iPad5,3", "iPad5,4" }, { "0", "0", "9", "9", "10", "10", "140", "720" } },
    { { "iPad4,7", "iPad4,8", "iPad4,9", "iPad5,1", "iPad5,2" }, { "0", "0", "9", "10", "10", "10", "140", "720" } },
    { { "iPad6,7" }, { "0", "0", "0", "0", "10", "10", "140", "720" } },
    { { "iPad6,8" }, { "0", "0", "9", "9", "10", "10", "140", "720" } },
    { { "iPad6,3" }, { "0", "0", "0", "0", "10", "10", "140", "720" } },
    { { "iPad6,4" }, { "0", "0", "9", "9", "10", "10", "140", "720" } },
    { { "iPad7,1" }, { "0", "0", "0", "0", "10", "10", "140", "720" } },
    { { "iPad7,2" }, { "0", "0", "9", "9", "10", "10", "140", "720" } },
    { { "iPad7,3" }, { "0", "0", "0", "0", "10", "10", "140", "720" } },
    { { "iPad7,4" }, { "0", "0", "9", "9", "10", "10", "140", "720" } },
    { { "iPad8,1", "iPad8,2", "iPad8,3", "iPad8,4", "iPad8,5", "iPad8,6", "iPad8,7", "iPad8,8" },
        { "0", "0", "10", "10", "10", "10", "140", "720" } },
    { { "iPad6,11" }, { "0", "0", "0", "0", "10", "10", "140", "720" } },
    { { "iPad6,12" }, { "0", "0", "9", "9", "10", "10", "140", "720" } },
    { { "iPad7,5" }, { "0", "0", "0", "0", "10", "10", "140", "720" } },
    { { "iPad7,6" }, { "0", "0", "9", "9", "10", "10", "140", "720" } },
    { { "iPod1,1" }, { "0", "0", "0", "0", "0", "5", "22", "0" } },
    { { "iPod2,1" }, { "0", "0", "0", "0", "0", "6", "36", "0" } },
    { { "iPod3,1" }, { "0", "0", "0", "0", "0", "6", "30", "0" } },
    { { "iPod4,1" }, { "0", "0", "0", "0", "0", "7", "40", "0" } },
    { { "iPod5,1", "iPod7,1" }, { "0", "0", "0", "0", "0", "8", "40", "0" } },
};

}

// MARK: - Creation

std::shared_ptr<BatteryDataManager> BatteryDataManager::sharedInstance()
{
    return s_sharedBatteryDataManager.get(&create);
}

std::shared_ptr<BatteryDataManager> BatteryDataManager::create()
{
    std::shared_ptr<BatteryDataManager> manager(new BatteryDataManager);
    manager->init();
    return manager;
}

void BatteryDataManager::resetSharedInstanceForTesting()
{
    auto manager = s_sharedBatteryDataManager.take();
    if (manager && manager->m_refreshTimer)
        manager->m_refreshTimer->invalidate();
}

BatteryDataManager::~BatteryDataManager()
{
    if (m_refreshTimer)
        m_refreshTimer->invalidate();
}

void BatteryDataManager::init()
{
    m_defaults = NSUserDefaults::standardUserDefaults();
    m_remainingRuntimes = platform::Value(platform::Dictionary {});
    m_displayTexts = platform::Value(platform::Dictionary {});

    refreshBatteryData();

    // A registry that tells when it last updated lets the first automatic reading follow its rhythm.
    if (m_updateTime == 0 || m_updateTime == 1)
        setCountdown(kCountdownStart);
    else {
        // A nonsensical time must not overflow the conversion; anything a battery reports stays within.
        double seconds = std::clamp(double(m_updateTime) - platform::now() + 23.0, -1e9, 1e9);
        setCountdown(static_cast<long>(seconds));
    }

    // The timer holds the manager weakly: the shared object lives for the process anyway, and a
    // manager dropped by a test must not keep ticking.
    std::weak_ptr<BatteryDataManager> weakSelf = shared_from_this();
    m_refreshTimer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [weakSelf](NSTimer&) {
        if (auto self = weakSelf.lock())
            self->countdownTick();
    });

    s_sharedBatteryDataManager.registered(shared_from_this());
}

// MARK: - Reading

void BatteryDataManager::refreshBatteryData()
{
    m_displayTexts = platform::Value(platform::Dictionary {});

    auto device = UIDevice::currentDevice();
    device->setBatteryMonitoringEnabled(true);
    float level = device->batteryLevel() * 100.0f;
    m_batteryLevel = double(level);
    device->setBatteryMonitoringEnabled(false);

    readRegistry();

    m_levelCapacity = m_maxCapacity * (m_batteryLevel / 100.0);

    updateBatteryHistoryManually(false);
    refreshAccessories();
    calculateRuntimes();
    updateRatioColors();
    updateHealthStatusText();
}

bool BatteryDataManager::readRegistry()
{
    auto serviceMatching
        = reinterpret_cast<IOServiceMatchingFunction>(platform::lookupSymbol(base64Decoded(kIOServiceMatchingName)));
    auto getMatchingService = reinterpret_cast<IOServiceGetMatchingServiceFunction>(
        platform::lookupSymbol(base64Decoded(kIOServiceGetMatchingServiceName)));
    auto createProperties = reinterpret_cast<IORegistryEntryCreateCFPropertiesFunction>(
        platform::lookupSymbol(base64Decoded(kIORegistryEntryCreateCFPropertiesName)));
    auto objectRelease
        = reinterpret_cast<IOObjectReleaseFunction>(platform::lookupSymbol(base64Decoded(kIOObjectReleaseName)));
    auto masterPort = static_cast<const mach_port_t*>(platform::lookupSymbol(base64Decoded(kIOMasterPortDefaultName)));
    // Without any one of them there is no safe way to the entry: the figures stay as they were.
    if (!serviceMatching || !getMatchingService || !createProperties || !objectRelease || !masterPort)
        return false;

    CFMutableDictionaryRef matching = serviceMatching(base64Decoded(kPowerSourceServiceName).c_str());
    if (!matching)
        return false;
    io_service_t service = getMatchingService(*masterPort, matching);
    if (service == IO_OBJECT_NULL)
        return false;
    CFMutableDictionaryRef propertiesObject = nullptr;
    createProperties(service, &propertiesObject, kCFAllocatorDefault, 0);
    if (!propertiesObject) {
        objectRelease(service);
        return false;
    }
    const platform::Value& properties = platform::valueOf(propertiesObject);

    m_designCapacity = intOf(properties, kDesignCapacityKey);
    m_currentCapacity = doubleOf(properties, kRawCurrentCapacityKey);
    m_maxCapacity = doubleOf(properties, kRawMaxCapacityKey);
    m_amperage = intOf(properties, kAmperageKey);
    m_temperature = doubleOf(properties, kTemperatureKey) / 100.0;
    m_cycleCount = intOf(properties, kCycleCountKey);
    m_voltage = intOf(properties, kVoltageKey);
    const platform::Value& serial = properties[base64Decoded(kSerialKey)];
    m_batterySerial = serial.isString() ? std::optional<std::string>(*serial.string()) : std::nullopt;
    if (auto* instantAmperage = numeric(properties, kInstantAmperageKey))
        m_instantAmperage = instantAmperage->intValue();
    if (auto* updateTime = numeric(properties, kUpdateTimeKey))
        m_updateTime = updateTime->longLongValue();

    if (m_currentCapacity < 0)
        m_currentCapacity = 0;
    if (m_currentCapacity > m_maxCapacity)
        m_currentCapacity = m_maxCapacity;

    if (intOf(properties, kFullyChargedKey) == 1)
        m_chargingStatus = localized("fullyCharged");
    else if (intOf(properties, kIsChargingKey) == 1)
        m_chargingStatus = localized("chargerActive");
    else
        m_chargingStatus = "Inactive";

    // The texts are localizedStringWithFormat's, made piecewise with one look-up of the locale for
    // all six (the look-up is most of the cost of a reading); no format has a literal point.
    std::string separator = NSLocale::currentLocale()->decimalSeparator();
    auto localized
        = [&separator](const std::string& text) { return platform::localizeDecimalSeparator(text, separator); };
    bool celsius = m_defaults->integerForKey("temperatureUnit") == 0;
    m_displayTexts.set(RawDataVoltageRowID, localized(platform::stringWithFormat("%.2f V", m_voltage / 1000.0)));
    m_displayTexts.set(RawDataCycleCountRowID, localized(platform::stringWithFormat("%i", m_cycleCount)));
    m_displayTexts.set(RawDataTemperatureRowID,
        localized(celsius ? platform::stringWithFormat("%.1f \u00b0C", m_temperature)
                          : platform::stringWithFormat("%.1f \u00b0F", m_temperature * 1.8 + 32)));
    m_displayTexts.set(RawDataChargingStateRowID, m_chargingStatus);
    m_displayTexts.set(RawDataCurrentRowID, localized(platform::stringWithFormat("%i mA", m_instantAmperage)));
    m_displayTexts.set(RawDataChargerCurrentRowID, localized(platform::stringWithFormat("%i mA", m_amperage)));

    m_health = m_maxCapacity / double(m_designCapacity) * 100.0;
    if (m_health > 100)
        m_health = 100;

    CFRelease(propertiesObject);
    objectRelease(service);
    return true;
}

// MARK: - Countdown

void BatteryDataManager::setCountdown(long countdown)
{
    m_countdown = countdown;
    didChangeValueForKey("countdown", platform::Value(countdown));
}

void BatteryDataManager::countdownTick()
{
    if (m_countdown <= 1) {
        setCountdown(kCountdownStart);
        refreshBatteryData();
        NSNotificationCenter::defaultCenter().postNotificationName(BatteryDataRefreshedNotification, nullptr);
        return;
    }
    setCountdown(m_countdown - 1);
}

// MARK: - History

void BatteryDataManager::updateBatteryHistoryManually(bool manually)
{
    double last = m_defaults->doubleForKey(LastHistoryUpdateKey);
    double now = platform::nowSinceReferenceDate();
    if (!historyThrottlePasses(last, now) && !manually)
        return;

    // The readings run on the main thread, which must not freeze while the tweak (or anyone) holds the
    // history's lock: past a short wait this reading is left out and no stamp is stored, so the next
    // reading, 20 s on, merges at once with its own figures. A merge asked for outside the throttle has
    // no next reading to stand in for it, so it waits for the lock.
    auto outcome = mergeIntoHistoryFile(HistoryWriter::App, { m_maxCapacity, double(m_designCapacity), m_cycleCount },
        now, &m_historyCache, manually ? std::numeric_limits<double>::infinity() : kHistoryLockWait);
    if (outcome == HistoryMergeOutcome::LockBusy)
        return;

    // A file that is there but unreadable is left exactly as it is; a failed write goes unnoticed.
    // Either way the stamp is stored, so the next attempt waits out the throttle again.
    m_defaults->setDouble(now, LastHistoryUpdateKey);
    m_defaults->synchronize();
}

// MARK: - Runtimes

const std::vector<std::string>& BatteryDataManager::runtimeUseKeys()
{
    static const std::vector<std::string> s_keys { "gsmTalkTime", "umtsTalkTime", "umtsBrowsing", "lteBrowsing",
        "wifiBrowsing", "video", "audio", "standby" };
    return s_keys;
}

const platform::Value& BatteryDataManager::builtInRuntimeTable()
{
    static const platform::Value s_table = [] {
        platform::Dictionary table;
        for (const auto& row : s_runtimeRows) {
            platform::Dictionary entry;
            for (size_t i = 0; i < runtimeUseKeys().size(); ++i)
                entry[runtimeUseKeys()[i]] = row.hours[i];
            for (const char* model : row.models)
                table[model] = platform::Value(entry);
        }
        return platform::Value(std::move(table));
    }();
    return s_table;
}

double* BatteryDataManager::ratedProperty(size_t useIndex)
{
    double* properties[] = { &m_ratedGsmTalkTime, &m_ratedUmtsTalkTime, &m_ratedUmtsBrowsing, &m_ratedLteBrowsing,
        &m_ratedWifiBrowsing, &m_ratedVideo, &m_ratedAudio, &m_ratedStandby };
    return properties[useIndex];
}

void BatteryDataManager::calculateRuntimes()
{
    m_remainingRuntimes = platform::Value(platform::Dictionary {});

    double chargeFraction = m_currentCapacity / m_maxCapacity;
    double healthFraction = m_maxCapacity / double(m_designCapacity);
    // A battery that reports no design capacity counts as new, as its health of 100 says: its time
    // follows its charge instead of coming out as no time at all.
    if (m_designCapacity == 0 && m_maxCapacity > 0)
        healthFraction = 1;

    std::string model = SystemVersion::sharedInstance()->platform();

    // A stored table is used on its own; one that is not a dictionary holds no models.
    platform::Value stored = m_defaults->objectForKey(webServiceSetting(RemoteRuntimeTableKey));
    const platform::Value& table = stored.isNull() ? builtInRuntimeTable() : stored;
    const platform::Value* entry = table.isDictionary() ? table.find(model) : nullptr;
    if (entry && !entry->isDictionary())
        entry = nullptr;

    const auto& uses = runtimeUseKeys();
    for (size_t i = 0; i < uses.size(); ++i)
        *ratedProperty(i) = entry ? (*entry)[uses[i]].doubleValue() : kDefaultRatedHours[i];

    double fraction = chargeFraction * healthFraction;
    // Before the first registry figures arrive (or without a full-charge capacity) the fractions are
    // not numbers; the battery then has no runtime to show rather than "nan" minutes.
    if (!std::isfinite(fraction))
        fraction = 0;
    for (size_t i = 0; i < uses.size(); ++i) {
        double remainingHours = *ratedProperty(i) * fraction;
        m_remainingRuntimes.set(uses[i], platform::stringWithFormat("%.2f", remainingHours * 60));
    }
}

// MARK: - Colours and verdict

void BatteryDataManager::updateRatioColors()
{
    m_ratioColor = FlatColor::colorFromRatio(m_health);
    m_ratioColorDark = FlatColor::darkerColor(*m_ratioColor);
}

void BatteryDataManager::applyThemeToNavigationBar(const std::shared_ptr<UINavigationBar>& bar)
{
    updateRatioColors();
    if (auto delegate = UIApplication::sharedApplication().delegate()) {
        if (auto window = delegate->window())
            window->setBackgroundColor(m_ratioColorDark);
    }
    if (!bar)
        return;
    bar->setBarTintColor(m_ratioColorDark);
    bar->setTintColor(UIColor::whiteColor());
    bar->setTitleTextAttributes({ .font = std::nullopt, .foregroundColor = UIColor::whiteColor() });
}

void BatteryDataManager::updateHealthStatusText()
{
    long level = 6;
    if (m_health >= 99.5)
        level = 1;
    else if (m_health >= 95)
        level = 2;
    else if (m_health >= 90)
        level = 3;
    else if (m_health >= 80)
        level = 4;
    else if (m_health >= 70)
        level = 5;
    m_healthStatusText = localized(platform::stringWithFormat("WearLevel%li", level));
}
