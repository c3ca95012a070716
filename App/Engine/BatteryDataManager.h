#pragma once

// The app's one source of battery figures. The shared object reads the battery controller's registry
// entry and UIKit's battery level, keeps every figure, the raw-data texts, the health with its colours
// and verdict, the runtimes and the connected accessories, and writes the day's history record. A
// one-second timer counts `countdown` down from 20 and takes a new reading each time it runs out;
// only those readings are announced with BatteryDataRefreshedNotification.
//
//     auto manager = BatteryDataManager::sharedInstance();
//     manager->refreshBatteryData();   // a reading of a page's own: no notification, countdown untouched
//     label->setText(manager->displayTexts()[RawDataVoltageRowID].stringValue());

#include <HistoryFile.h>

#include <Base/Value.h>
#include <Foundation/KeyValueObserving.h>
#include <UIKit/UIColor.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSTimer;
class UINavigationBar;
class NSUserDefaults;

// One connected accessory as the accessory framework reports it, each figure as its "%@" text.
struct AccessoryInfo {
    std::string name;
    std::string group;
    // The charge in percent.
    std::string charge;
    bool operator==(const AccessoryInfo&) const = default;
};

// Posted on the main thread after each timer-driven reading; object nil, no user information.
inline constexpr char BatteryDataRefreshedNotification[] = "addaa09d6e8a85a52998991bd96fa80b";

// Keys of displayTexts, shared with the raw-data page.
inline constexpr char RawDataVoltageRowID[] = "b66dd27488d4c98d221afc5b759cfc39";
inline constexpr char RawDataCycleCountRowID[] = "d401059ba1795134d126c670a70e06cc";
inline constexpr char RawDataTemperatureRowID[] = "a3563765e28850aafca0a8931ec05cba";
inline constexpr char RawDataChargingStateRowID[] = "fde9464023cdc0dd2d6a287cda4d652b";
inline constexpr char RawDataCurrentRowID[] = "a3d1113066e9836c2ef4556dfdc326d3";
inline constexpr char RawDataChargerCurrentRowID[] = "db7d6253f4bc759437cfb89d65b71c09";

// User-defaults key of the time of the app's last history write (seconds since the reference date).
inline constexpr char LastHistoryUpdateKey[] = "a6a1b137dd9fabaf80dd3cd2ffb29b7d";

class BatteryDataManager final : public platform::KeyValueObservable,
                                 public std::enable_shared_from_this<BatteryDataManager> {
public:
    // The one instance, created (with a first reading and the timer) on first use.
    static std::shared_ptr<BatteryDataManager> sharedInstance();
    // Creates a new manager, which becomes the shared one.
    static std::shared_ptr<BatteryDataManager> create();
    // Forgets the shared instance and stops its timer, so the next sharedInstance() starts afresh.
    static void resetSharedInstanceForTesting();

    // The eight uses of the runtime table, in their fixed order.
    static const std::vector<std::string>& runtimeUseKeys();
    // Model identifier -> use key -> rated hours (whole numbers as text).
    static const platform::Value& builtInRuntimeTable();

    ~BatteryDataManager() override;
    BatteryDataManager(const BatteryDataManager&) = delete;
    BatteryDataManager& operator=(const BatteryDataManager&) = delete;

    // Takes one full reading and brings history, accessories, runtimes, colours and verdict up to date.
    void refreshBatteryData();
    // The timer's action, once a second.
    void countdownTick();
    // Merges the current figures into today's history record; `manually` skips the 19.5 s throttle.
    // A reading's merge waits only briefly for the other writer's lock (the next reading stands in for
    // one left out); a manual one waits as long as it takes.
    void updateBatteryHistoryManually(bool manually);
    // Lists the connected accessories again from the accessory framework, loaded at run time; where
    // the framework, its controller or its listing is missing the list stays as it was.
    void refreshAccessories();
    void calculateRuntimes();
    void updateRatioColors();
    void updateHealthStatusText();
    // Colours a screen's navigation bar (when one is passed) and the window from the current health,
    // recomputed first. The side menu takes its own colour from the health (menuColorFromRatio).
    void applyThemeToNavigationBar(const std::shared_ptr<UINavigationBar>& bar);

    const std::shared_ptr<NSUserDefaults>& defaults() const { return m_defaults; }
    double health() const { return m_health; }
    void setHealth(double value) { m_health = value; }
    double temperature() const { return m_temperature; }
    void setTemperature(double value) { m_temperature = value; }
    double currentCapacity() const { return m_currentCapacity; }
    void setCurrentCapacity(double value) { m_currentCapacity = value; }
    double maxCapacity() const { return m_maxCapacity; }
    void setMaxCapacity(double value) { m_maxCapacity = value; }
    double batteryLevel() const { return m_batteryLevel; }
    void setBatteryLevel(double value) { m_batteryLevel = value; }
    double levelCapacity() const { return m_levelCapacity; }
    void setLevelCapacity(double value) { m_levelCapacity = value; }
    int designCapacity() const { return m_designCapacity; }
    void setDesignCapacity(int value) { m_designCapacity = value; }
    int voltage() const { return m_voltage; }
    void setVoltage(int value) { m_voltage = value; }
    int cycleCount() const { return m_cycleCount; }
    void setCycleCount(int value) { m_cycleCount = value; }
    int amperage() const { return m_amperage; }
    void setAmperage(int value) { m_amperage = value; }
    int instantAmperage() const { return m_instantAmperage; }
    void setInstantAmperage(int value) { m_instantAmperage = value; }
    const std::string& chargingStatus() const { return m_chargingStatus; }
    // nullopt where the registry entry has no "Serial".
    const std::optional<std::string>& batterySerial() const { return m_batterySerial; }
    // Row identifier -> value text; empty after a reading whose registry part was skipped.
    const platform::Value& displayTexts() const { return m_displayTexts; }

    double ratedGsmTalkTime() const { return m_ratedGsmTalkTime; }
    double ratedUmtsTalkTime() const { return m_ratedUmtsTalkTime; }
    double ratedUmtsBrowsing() const { return m_ratedUmtsBrowsing; }
    double ratedLteBrowsing() const { return m_ratedLteBrowsing; }
    double ratedWifiBrowsing() const { return m_ratedWifiBrowsing; }
    double ratedVideo() const { return m_ratedVideo; }
    double ratedAudio() const { return m_ratedAudio; }
    double ratedStandby() const { return m_ratedStandby; }
    // Use key -> remaining minutes as text ("%.2f", a point as decimal separator).
    const platform::Value& remainingRuntimes() const { return m_remainingRuntimes; }

    // The accessories in the framework's order, the device's own battery left out; nullopt until
    // the first listing succeeded.
    const std::optional<std::vector<AccessoryInfo>>& accessories() const { return m_accessories; }
    const std::optional<UIColor>& ratioColor() const { return m_ratioColor; }
    const std::optional<UIColor>& ratioColorDark() const { return m_ratioColorDark; }
    const std::string& healthStatusText() const { return m_healthStatusText; }

    // Key-value observable under "countdown": every set is reported, with the new value.
    long countdown() const { return m_countdown; }
    void setCountdown(long);
    int64_t updateTime() const { return m_updateTime; }
    const std::shared_ptr<NSTimer>& refreshTimer() const { return m_refreshTimer; }

private:
    BatteryDataManager() = default;
    void init();
    bool readRegistry();
    double* ratedProperty(size_t useIndex);

    std::shared_ptr<NSUserDefaults> m_defaults;
    double m_health { 0 };
    double m_temperature { 0 };
    double m_currentCapacity { 0 };
    double m_maxCapacity { 0 };
    double m_batteryLevel { 0 };
    double m_levelCapacity { 0 };
    int m_designCapacity { 0 };
    int m_voltage { 0 };
    int m_cycleCount { 0 };
    int m_amperage { 0 };
    int m_instantAmperage { 0 };
    std::string m_chargingStatus;
    std::optional<std::string> m_batterySerial;
    platform::Value m_displayTexts;
    double m_ratedGsmTalkTime { 0 };
    double m_ratedUmtsTalkTime { 0 };
    double m_ratedUmtsBrowsing { 0 };
    double m_ratedLteBrowsing { 0 };
    double m_ratedWifiBrowsing { 0 };
    double m_ratedVideo { 0 };
    double m_ratedAudio { 0 };
    double m_ratedStandby { 0 };
    platform::Value m_remainingRuntimes;
    std::optional<std::vector<AccessoryInfo>> m_accessories;
    std::optional<UIColor> m_ratioColor;
    std::optional<UIColor> m_ratioColorDark;
    std::string m_healthStatusText;
    long m_countdown { 0 };
    int64_t m_updateTime { 0 };
    std::shared_ptr<NSTimer> m_refreshTimer;

    // The history as this manager last wrote it: while the file keeps the stamp of that write nobody
    // else has written it, and the next merge starts from here instead of reading and parsing years
    // of records again.
    HistoryFileCache m_historyCache;
};
