/*
 * Gives each engine test a main bundle with an identifier, a version and display texts, a battery
 * registry plist at kRegistryPath, and a count of refreshed-data notifications. SetUp runs the
 * device setup, then installs the bundle, writes the registry and adds the observer. TearDown
 * removes that observer before the device teardown runs. writeRegistry replaces the whole entry,
 * while changeRegistry edits one key of the entry on disk.
 */
#pragma once

// A device with the app's bundle, a battery registry entry and no battery manager yet. Tests create
// the manager (which takes its first reading) after they have laid out what they need.

#include "Support/DeviceFixture.h"

#include "Engine/BatteryDataManager.h"

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Darwin/Symbols.h>
#include <Foundation/NSNotificationCenter.h>
#include <Foundation/NSUserDefaults.h>

#include <string>

namespace testing_support {

inline constexpr char kRegistryPath[] = "/.device/registry/IOPMPowerSource.plist";
inline constexpr char kAppBundlePath[] = "/Applications/Tamsio_Ruzuz.app";

class EngineFixture : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        installMainBundle(kAppBundlePath,
            platform::Value(platform::Dictionary {
                { "CFBundleIdentifier", "com.kelvanoria.Tamsio" },
                { "CFBundleShortVersionString", "2.4.1" },
            }),
            "\"fullyCharged\" = \"Fully charged\";\n\"chargerActive\" = \"Charging\";\n"
            "\"WearLevel1\" = \"As new\";\n\"WearLevel2\" = \"Very good\";\n\"WearLevel3\" = \"Good\";\n"
            "\"WearLevel4\" = \"Fair\";\n\"WearLevel5\" = \"Worn\";\n\"WearLevel6\" = \"Replace\";\n");
        // The registry is written before any test calls manager(), so the manager's first reading
        // finds it.
        writeRegistry(defaultRegistry());
        // The observer's closure captures this, so its token is kept and the observer is removed
        // in TearDown before the fixture goes away.
        m_notificationToken = NSNotificationCenter::defaultCenter().addObserver(
            this, BatteryDataRefreshedNotification, nullptr, [this](const NSNotification&) { ++m_notifications; });
    }

    void TearDown() override
    {
        NSNotificationCenter::defaultCenter().removeObserverToken(m_notificationToken);
        DeviceFixture::TearDown();
    }

    static platform::Dictionary defaultRegistry()
    {
        return {
            { "DesignCapacity", 2716 },
            { "AppleRawCurrentCapacity", 1350 },
            { "AppleRawMaxCapacity", 2700 },
            { "CurrentCapacity", 50 },
            { "Amperage", -250 },
            { "InstantAmperage", -345 },
            { "Temperature", 2500 },
            { "CycleCount", 412 },
            { "Voltage", 3870 },
            { "Serial", "F5D8123ABCD" },
            { "FullyCharged", false },
            { "IsCharging", false },
        };
    }

    void writeRegistry(const platform::Dictionary& entry) { writePlist(kRegistryPath, platform::Value(entry)); }
    // Reads the current entry, or an empty dictionary if none can be read. A null value removes
    // the key, so changeRegistry("Amperage", Value()) drops Amperage, and any other value sets it;
    // the whole entry is then written back.
    void changeRegistry(const std::string& key, platform::Value value)
    {
        auto entry = platform::readDictionary(kRegistryPath).value_or(platform::Value(platform::Dictionary {}));
        if (value.isNull())
            entry.remove(key);
        else
            entry.set(key, std::move(value));
        writePlist(kRegistryPath, entry);
    }

    std::shared_ptr<BatteryDataManager> manager() { return BatteryDataManager::sharedInstance(); }
    std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }
    // Looks the row ID up in displayTexts and returns its value as text.
    std::string text(const char* rowID) { return manager()->displayTexts()[rowID].stringValue(); }

    int notifications() const { return m_notifications; }

private:
    uint64_t m_notificationToken { 0 };
    int m_notifications { 0 };
};

}
