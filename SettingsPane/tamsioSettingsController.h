#pragma once

// The tweak's page in the Settings application: a list controller whose rows come from the bundle's
// row list "tamsio". It completes the settings file with the defaults when it is created, writes every
// change into the file and announces it with the row's PostNotification, and shows the
// showChargingIndicator row only while hideBatterySymbol2 is on.

#include <Preferences/PSListController.h>

#include <string>

constexpr const char* kTamsioSettingsFile = "/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist";
constexpr const char* kTamsioSettingsBundle = "/Library/PreferenceBundles/tamsioSettings.bundle";
constexpr const char* kPaneVersion = "1.8.0~beta";

// Shared with the header cell.
extern std::string deviceString;
extern long orientation;

class tamsioSettingsController : public PSListController {
public:
    tamsioSettingsController();

    platform::Value readPreferenceValue(PSSpecifier&) override;
    void setPreferenceValue(const platform::Value&, PSSpecifier&) override;
    void willAnimateRotationToInterfaceOrientation(long newOrientation, double duration);
    std::string platform();
    std::vector<PSSpecifierRef> loadSpecifiersFromPlistName(const std::string& name, PSListController* target) override;
    std::vector<PSSpecifierRef> specifiers() override;
    std::vector<PSSpecifierRef> localizedSpecifiersWithSpecifiers(std::vector<PSSpecifierRef>);
    void setTemperatureUnit(const platform::Value&, PSSpecifier&);
    void setPreferences(const platform::Value&, PSSpecifier&);
    void setOptions(const platform::Value&, PSSpecifier&);
    void setBatterySymbol2(const platform::Value&, PSSpecifier&);
    void setChargingIndicator(const platform::Value&, PSSpecifier&);
    void setAdDisabled(const platform::Value&, PSSpecifier&);

    std::string valueForSpecifier(PSSpecifier&) { return kPaneVersion; }
    void respring();
    void donate();

    PSSpecifierRef chargingIndicatorSpec() const { return m_chargingIndicatorSpec; }

private:
    std::string translated(const std::string& key, const std::string& table) const;
    bool systemIsAtLeast7() const;

    PSSpecifierRef m_chargingIndicatorSpec;
};
