/*
 * Backs the tweak's Settings page. The constructor fills missing default keys into the settings
 * file and binds the selector names from the row list to members. Every setter goes through
 * setPreferenceValue, which rewrites the whole file atomically and then posts the row's
 * PostNotification; readPreferenceValue reads the file afresh for each row.
 * loadSpecifiersFromPlistName holds the showChargingIndicator row aside, specifiers() loads and
 * translates the rows once, and setBatterySymbol2 later inserts or removes that row. The other
 * actions present alerts, a mail composer or web pages, while deviceString and orientation are
 * globals that this controller sets.
 */
#include "tamsioSettingsController.h"

#include <DarwinNotifications.h>
#include <StatusItems.h>

#include <Base/FileSystem.h>
#include <Base/NumericCompare.h>
#include <Base/PropertyList.h>
#include <Darwin/NotifyCenter.h>
#include <Darwin/Sysctl.h>
#include <Foundation/Format.h>
#include <IOKit/IOKitLib.h>
#include <SimulatedDevice/SystemLog.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIWindow.h>

#include <algorithm>
#include <vector>

std::string deviceString;
long orientation = 1;

namespace {

// The stored settings to change and write back. A file that is there but cannot be read is the
// owner's data (an older version's, or one a crash cut short): it is moved aside under a name that
// says why, and logged, before anything is written in its place.
// nullopt when it could be neither read nor moved: then nothing is written.
std::optional<platform::Value> settingsForWriting()
{
    // A dictionary that reads comes back as is. Otherwise the file is either missing, which simply
    // starts an empty dictionary, or unreadable.
    auto stored = platform::readDictionary(kSettingsFilePath);
    if (stored)
        return std::move(*stored);
    if (stored.isUnreadable()) {
        auto kept = platform::moveAside(kSettingsFilePath, "unreadable");
        platform::systemLog("tamsioSettings",
            std::string("settings file unreadable (") + stored.error() + "); "
                + (kept ? "kept as " + *kept + ", writing defaults" : "could not move it aside"));
        // Writing over a file that could not be moved away would destroy it, so the caller gets
        // nullopt and must skip its write.
        if (!kept)
            return std::nullopt;
    }
    return platform::Value(platform::Dictionary {});
}

// False for the three symbol keys, so setPreferenceValue stores them without posting the row's
// notification; every other key is announced.
bool announcesChanges(const std::string& key)
{
    // The symbol settings reach SpringBoard with the next other change or the next start.
    return key != SettingsKey::showChargingIndicator && key != SettingsKey::hideBatterySymbol
        && key != SettingsKey::hideBatterySymbol2;
}

}

tamsioSettingsController::tamsioSettingsController()
    : PSListController(NSBundle::bundleWithPath(kTamsioSettingsBundle))
{
    // Set before any row is built, since the mail body and the shared globals read these values.
    deviceString = platform();
    orientation = interfaceOrientationAtOpening();

    // When stored is nullopt, the defaults are merged into a throwaway empty dictionary and the
    // write below is skipped, so the file that was kept in place stays untouched.
    auto stored = settingsForWriting();
    platform::Value settings = stored.value_or(platform::Value(platform::Dictionary {}));
    for (auto& [key, value] : settingsDefaults()) {
        const platform::Value* present = settings.find(key);
        // A missing key gets its default. A status-item key whose value is not a number is
        // replaced by its intValue, so the tweak reads a number. Present keys of any other kind
        // are left as they are.
        if (!present)
            settings.set(key, value);
        else if (isStatusItemSettingsKey(key) && !present->isNumber())
            settings.set(key, present->intValue());
    }
    // Filling in the defaults is a courtesy to the file's readers: the tweak assumes the same ones for
    // a missing key, so a file that cannot be written reads the same.
    if (stored)
        platform::writePropertyListAtomically(kSettingsFilePath, settings).ignoreFailure();

    // Each selector string that the row list names is bound here to its member; the lambdas
    // capture this, so these registrations must not outlive the controller.
    registerSetter("setTemperatureUnit:specifier:", [this](auto& value, auto& row) { setTemperatureUnit(value, row); });
    registerSetter("setPreferences:specifier:", [this](auto& value, auto& row) { setPreferences(value, row); });
    registerSetter("setOptions:specifier:", [this](auto& value, auto& row) { setOptions(value, row); });
    registerSetter("setBatterySymbol2:specifier:", [this](auto& value, auto& row) { setBatterySymbol2(value, row); });
    registerSetter(
        "setChargingIndicator:specifier:", [this](auto& value, auto& row) { setChargingIndicator(value, row); });
    registerSetter("setAdDisabled:specifier:", [this](auto& value, auto& row) { setAdDisabled(value, row); });
    registerGetter("valueForSpecifier:", [this](auto& row) { return platform::Value(valueForSpecifier(row)); });
    registerGetter("serialForSpecifier:", [this](auto& row) { return platform::Value(serialForSpecifier(row)); });
    registerAction("respring", [this](auto&) { respring(); });
    registerAction("donate", [this](auto&) { donate(); });
    registerAction("contact", [this](auto&) { contact(); });
    registerAction("openFAQ", [this](auto&) { openFAQ(); });
    registerAction("openCredits", [this](auto&) { openCredits(); });
    registerAction("openTweaks", [this](auto&) { openTweaks(); });
}

platform::Value tamsioSettingsController::readPreferenceValue(PSSpecifier& specifier)
{
    // Reads the file afresh on each call and never moves an unreadable file aside. A missing file,
    // an unreadable file or an absent key all fall back to the row's own default property.
    auto settings = platform::readDictionary(kSettingsFilePath);
    std::string key = specifier.propertyForKey("key").stringValue();
    if (settings) {
        if (const platform::Value* stored = settings->find(key))
            return *stored;
    }
    return specifier.propertyForKey("default");
}

void tamsioSettingsController::setPreferenceValue(const platform::Value& value, PSSpecifier& specifier)
{
    // Starts from the whole stored dictionary, so writing one key keeps all the others. When the
    // file could be neither read nor moved aside, nothing is saved or announced.
    auto settings = settingsForWriting();
    if (!settings)
        return;
    std::string key = specifier.propertyForKey("key").stringValue();
    settings->set(key, value);
    // The pane has no place to report a setting it could not save; its rows show what is stored the
    // next time they are read, as the system's own panes do.
    platform::writePropertyListAtomically(kSettingsFilePath, *settings).ignoreFailure();
    if (!announcesChanges(key))
        return;
    // A row without PostNotification posts nothing. The post goes to the Darwin center, so other
    // processes can observe it.
    std::string notification = specifier.propertyForKey("PostNotification").stringValue();
    if (!notification.empty())
        CFNotificationCenterPostNotification(
            CFNotificationCenterGetDarwinNotifyCenter(), notification, nullptr, nullptr, true);
}

void tamsioSettingsController::willAnimateRotationToInterfaceOrientation(long, double)
{
    // Only devices whose machine name contains iPad follow rotations; on others, orientation keeps
    // the value it had at opening.
    if (deviceString.find("iPad") != std::string::npos)
        orientation = interfaceOrientation();
}

long tamsioSettingsController::interfaceOrientationAtOpening()
{
    auto& application = UIApplication::sharedApplication();
    auto windows = application.windows();
    // When any window exists, the first window's scene decides the orientation.
    if (auto scene = windows.empty() ? nullptr : windows.front()->windowScene())
        return static_cast<long>(scene->interfaceOrientation());
    // Before window scenes (and in a Settings application without a window yet) the status bar
    // carries the interface orientation.
    return static_cast<long>(application.statusBarOrientation());
}

std::string tamsioSettingsController::platform()
{
    // The first call only asks for the buffer size, which includes the terminating NUL, and the
    // second call fills the buffer. A failure of either call, or a zero size, gives an empty
    // string.
    size_t size = 0;
    if (sysctlbyname("hw.machine", nullptr, &size, nullptr, 0) != 0 || size == 0)
        return {};
    std::vector<char> machine(size);
    if (sysctlbyname("hw.machine", machine.data(), &size, nullptr, 0) != 0)
        return {};
    // The string is built from the C string, so it ends at the first NUL rather than at size.
    return std::string(machine.data());
}

std::vector<PSSpecifierRef> tamsioSettingsController::loadSpecifiersFromPlistName(
    const std::string& name, PSListController* target)
{
    // Runs on every load of the rows. The charging-indicator reference is reset first, so a row
    // from an earlier load is never kept.
    auto rows = PSListController::loadSpecifiersFromPlistName(name, target);
    m_chargingIndicatorSpec = nullptr;
    PSSpecifierRef symbolRow;
    for (auto& row : rows) {
        // Only the first row with each identifier counts.
        if (!m_chargingIndicatorSpec && row->identifier() == "showChargingIndicator")
            m_chargingIndicatorSpec = row;
        if (!symbolRow && row->identifier() == "hideBatterySymbol2")
            symbolRow = row;
    }
    // The charging row stays in the list only when hideBatterySymbol2 reads true and the system is
    // 7.0 or later. For example, with the symbol shown, or on 6.x, the row is erased from the list
    // but kept in m_chargingIndicatorSpec, so setBatterySymbol2 can insert it later.
    bool hidesSymbol = symbolRow && readPreferenceValue(*symbolRow).boolValue();
    if (m_chargingIndicatorSpec && !(hidesSymbol && systemIsAtLeast7()))
        std::erase(rows, m_chargingIndicatorSpec);
    return rows;
}

std::vector<PSSpecifierRef> tamsioSettingsController::specifiers()
{
    // Rows are loaded and translated once. Later visibility changes go through insertSpecifier and
    // removeSpecifier instead of a reload.
    if (!m_specifiersLoaded) {
        m_specifiers = localizedSpecifiersWithSpecifiers(loadSpecifiersFromPlistName("tamsio", this));
        // The charging-indicator row may be held back while the symbol shows; it is translated all the
        // same, so that it reads like its neighbours when it comes in.
        if (m_chargingIndicatorSpec
            && std::find(m_specifiers.begin(), m_specifiers.end(), m_chargingIndicatorSpec) == m_specifiers.end())
            localizedSpecifiersWithSpecifiers({ m_chargingIndicatorSpec });
        m_specifiersLoaded = true;
    }
    return m_specifiers;
}

std::vector<PSSpecifierRef> tamsioSettingsController::localizedSpecifiersWithSpecifiers(
    std::vector<PSSpecifierRef> rows)
{
    // The rows are shared references, so translating changes the row objects themselves. That is
    // why the held-back row can be translated while its result is thrown away.
    for (auto& row : rows) {
        if (!row->name().empty())
            row->setName(translated(row->name(), {}));
        if (const platform::Value* footer = row->properties().find("footerText"))
            row->setPropertyForKey(platform::Value(translated(footer->stringValue(), {})), "footerText");
        // Only a row whose title dictionary is a dictionary gets new titles; the value under each
        // key is translated and the keys are kept.
        if (const platform::Dictionary* titles = row->titleDictionary().dictionary()) {
            platform::Dictionary translatedTitles;
            for (auto& [value, title] : *titles)
                translatedTitles[value] = platform::Value(translated(title.stringValue(), {}));
            row->setTitleDictionary(std::move(translatedTitles));
        }
    }
    return rows;
}

void tamsioSettingsController::setTemperatureUnit(const platform::Value& value, PSSpecifier& row)
{
    setPreferenceValue(value, row);
}
void tamsioSettingsController::setPreferences(const platform::Value& value, PSSpecifier& row)
{
    setPreferenceValue(value, row);
}
void tamsioSettingsController::setOptions(const platform::Value& value, PSSpecifier& row)
{
    setPreferenceValue(value, row);
}
void tamsioSettingsController::setChargingIndicator(const platform::Value& value, PSSpecifier& row)
{
    setPreferenceValue(value, row);
}

void tamsioSettingsController::setBatterySymbol2(const platform::Value& value, PSSpecifier& row)
{
    setPreferenceValue(value, row);
    // Below 7.0, or when no charging row was found, the value is only stored.
    if (!systemIsAtLeast7() || !m_chargingIndicatorSpec)
        return;
    // Whether the row is on screen is asked of the list, not taken from the old value. Repeating
    // the same value therefore neither inserts the row twice nor removes an absent one.
    bool shown = specifierForID("showChargingIndicator") != nullptr;
    if (value.boolValue() && !shown) {
        PSSpecifierRef self;
        // Finds the shared reference of the row that called, so the charging row is placed right
        // after it.
        for (auto& candidate : m_specifiers) {
            if (candidate.get() == &row)
                self = candidate;
        }
        insertSpecifier(m_chargingIndicatorSpec, self, true);
    } else if (!value.boolValue() && shown) {
        removeSpecifier(m_chargingIndicatorSpec, true);
    }
}

void tamsioSettingsController::setAdDisabled(const platform::Value& value, PSSpecifier& row)
{
    setPreferenceValue(value, row);
    // Only the value 1 asks for a donation; any other value is just stored.
    if (value.intValue() != 1)
        return;
    // The message comes straight from the bundle, without the key fallback that translated gives.
    // The alert's second button leads to donate's currency choice.
    presentAlert(
        { translated("donate", "tamsio"), bundle() ? bundle()->localizedStringForKey("donateCall", "", "tamsio") : "",
            { { translated("back", "tamsio"), PSAlertAction::Style::Cancel, nullptr },
                { translated("donate", "tamsio"), PSAlertAction::Style::Default, [this] { donate(); } } } },
        true);
}

std::string tamsioSettingsController::serialForSpecifier(PSSpecifier&)
{
    std::string serial;
    // Reads the Serial of the first matching power-source service. A missing service, a failed
    // property read or a value that is not text all end in kSerialNotFound.
    io_service_t service = IOServiceGetMatchingService(kIOMasterPortDefault, IOServiceMatching("IOPMPowerSource"));
    if (service != IO_OBJECT_NULL) {
        CFMutableDictionaryRef properties = nullptr;
        if (IORegistryEntryCreateCFProperties(service, &properties, kCFAllocatorDefault, 0) == KERN_SUCCESS
            && properties) {
            // Only a text is a serial; an odd registry value counts as none.
            const platform::Value& value = platform::valueOf(properties)["Serial"];
            if (value.isString())
                serial = value.stringValue();
        }
        // The properties dictionary and the service are each released on every path that obtained
        // them.
        if (properties)
            CFRelease(properties);
        IOObjectRelease(service);
    }
    return serial.empty() ? kSerialNotFound : serial;
}

void tamsioSettingsController::respring()
{
    CFNotificationCenterPostNotification(
        CFNotificationCenterGetDarwinNotifyCenter(), RespringNotification, nullptr, nullptr, true);
}

void tamsioSettingsController::donate()
{
    // Each currency button opens a second alert that lists that currency's six amounts after a
    // back button.
    presentAlert({ translated("donate", "tamsio"), translated("donateMessage", "tamsio"),
                     { { translated("back", "tamsio"), PSAlertAction::Style::Cancel, nullptr },
                         { "€ (EUR)", PSAlertAction::Style::Default, [this] { donateEUR(); } },
                         { "$ (USD)", PSAlertAction::Style::Default, [this] { donateUSD(); } } } },
        true);
}

void tamsioSettingsController::donateEUR() { presentAmounts(kEuroDonations); }
void tamsioSettingsController::donateUSD() { presentAmounts(kDollarDonations); }

void tamsioSettingsController::presentAmounts(const std::array<DonationAmount, 6>& amounts)
{
    PSAlert alert { translated("donate", "tamsio"), {},
        { { translated("back", "tamsio"), PSAlertAction::Style::Cancel, nullptr } } };
    for (auto& amount : amounts) {
        // The address is copied into a string that the action's closure owns.
        std::string address = amount.address;
        alert.actions.push_back({ amount.title, PSAlertAction::Style::Default,
            [address] { UIApplication::sharedApplication().openURL(address, platform::Dictionary {}, nullptr); } });
    }
    presentAlert(std::move(alert), true);
}

void tamsioSettingsController::contact()
{
    // Without a mail account, the composer is not shown; an alert explains why instead.
    if (!MFMailComposeViewController::canSendMail()) {
        presentAlert({ "No mail accounts are set up.", "Please go to the Mail settings to add a new account.",
                         { { translated("back", "tamsio"), PSAlertAction::Style::Cancel, nullptr } } },
            true);
        return;
    }
    auto composer = std::make_shared<MFMailComposeViewController>();
    // The controller acts as delegate, and mailComposeController dismisses the composer whatever
    // the result.
    composer->setMailComposeDelegate(this);
    composer->setSubject(platform::stringWithFormat("Tamsio_%s", kPaneVersion));
    // The body leaves blank lines for the user's message above the details: pane version, the
    // machine name from platform() and the system version.
    composer->setMessageBody(
        platform::stringWithFormat(
            "\n\n\n###############\nVersion: %s\nDevice: %s\nFirmware: %s\nPlease write in English.", kPaneVersion,
            deviceString.c_str(), UIDevice::currentDevice()->systemVersion().c_str()),
        false);
    composer->setToRecipients({ kSupportMailAddress });
    presentViewController(composer, true);
}

void tamsioSettingsController::mailComposeController(
    MFMailComposeViewController&, MFMailComposeResult, const std::string&)
{
    dismissViewControllerAnimated(true);
}

void tamsioSettingsController::openFAQ()
{
    UIApplication::sharedApplication().openURL(kFAQAddress, platform::Dictionary {}, nullptr);
}
void tamsioSettingsController::openCredits()
{
    UIApplication::sharedApplication().openURL(kCreditsAddress, platform::Dictionary {}, nullptr);
}
void tamsioSettingsController::openTweaks()
{
    UIApplication::sharedApplication().openURL(kHomePageAddress, platform::Dictionary {}, nullptr);
}

std::string tamsioSettingsController::translated(const std::string& key, const std::string& table) const
{
    // With no bundle the key itself is shown. With a bundle the key is also the fallback value, so
    // an untranslated key reads as the key.
    return bundle() ? bundle()->localizedStringForKey(key, key, table) : key;
}

bool tamsioSettingsController::systemIsAtLeast7() const
{
    // Any result other than Ascending counts as version 7.0 or later, for example 7.0 itself.
    return platform::compareNumerically(UIDevice::currentDevice()->systemVersion(), "7.0")
        != platform::ComparisonResult::Ascending;
}
