#pragma once

// The tweak's page in the Settings application: a list controller whose rows come from the bundle's
// row list "tamsio". It completes the settings file with the defaults when it is created, writes every
// change into the file and announces it with the row's PostNotification, and shows the
// showChargingIndicator row only while hideBatterySymbol2 is on.

#include <PackageLayout.h>
#include <SettingsFile.h>

#include <MessageUI/MFMailComposeViewController.h>
#include <Preferences/PSListController.h>

#include <array>
#include <string>

constexpr const char* kTamsioSettingsBundle = kPaneBundlePath;
constexpr const char* kPaneVersion = "1.8.0~beta";
constexpr const char* kSerialNotFound = "Not found";

// The maker's addresses the pane's buttons lead to.
constexpr const char* kSupportMailAddress = "support@kelvanoria.com";
constexpr const char* kFAQAddress = "https://tamsio.kelvanoria.com/faq";
constexpr const char* kCreditsAddress = "https://tamsio.kelvanoria.com/credits";
constexpr const char* kHomePageAddress = "https://www.kelvanoria.com";

struct DonationAmount {
    const char* title;
    const char* address;
};
// Ascending, as the amount choice lists them; each amount has its own payment page.
constexpr std::array<DonationAmount, 6> kEuroDonations { {
    { "1 €", "https://www.kelvanoria.com/donate?currency=EUR&amount=1" },
    { "2 €", "https://www.kelvanoria.com/donate?currency=EUR&amount=2" },
    { "5 €", "https://www.kelvanoria.com/donate?currency=EUR&amount=5" },
    { "10 €", "https://www.kelvanoria.com/donate?currency=EUR&amount=10" },
    { "20 €", "https://www.kelvanoria.com/donate?currency=EUR&amount=20" },
    { "50 €", "https://www.kelvanoria.com/donate?currency=EUR&amount=50" },
} };
constexpr std::array<DonationAmount, 6> kDollarDonations { {
    { "$1", "https://www.kelvanoria.com/donate?currency=USD&amount=1" },
    { "$2", "https://www.kelvanoria.com/donate?currency=USD&amount=2" },
    { "$5", "https://www.kelvanoria.com/donate?currency=USD&amount=5" },
    { "$10", "https://www.kelvanoria.com/donate?currency=USD&amount=10" },
    { "$20", "https://www.kelvanoria.com/donate?currency=USD&amount=20" },
    { "$50", "https://www.kelvanoria.com/donate?currency=USD&amount=50" },
} };

// Shared with the header cell.
extern std::string deviceString;
extern long orientation;

class tamsioSettingsController : public PSListController, public MFMailComposeViewControllerDelegate {
public:
    tamsioSettingsController();

    platform::Value readPreferenceValue(PSSpecifier&) override;
    void setPreferenceValue(const platform::Value&, PSSpecifier&) override;
    void willAnimateRotationToInterfaceOrientation(long newOrientation, double duration) override;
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
    std::string serialForSpecifier(PSSpecifier&);
    void respring();
    void donate();
    void donateEUR();
    void donateUSD();
    void contact();
    void mailComposeController(MFMailComposeViewController&, MFMailComposeResult, const std::string& error) override;
    void openFAQ();
    void openCredits();
    void openTweaks();

    PSSpecifierRef chargingIndicatorSpec() const { return m_chargingIndicatorSpec; }

private:
    std::string translated(const std::string& key, const std::string& table) const;
    bool systemIsAtLeast7() const;
    // The interface orientation the pane opens in: its window scene's from 13.0.
    static long interfaceOrientationAtOpening();
    void presentAmounts(const std::array<DonationAmount, 6>&);

    PSSpecifierRef m_chargingIndicatorSpec;
};
