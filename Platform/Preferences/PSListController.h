#pragma once

// A Settings pane's list controller: it loads its rows from a row-list property list in its bundle
// ({ items = ( { cell = PSSwitchCell; label = ...; key = ...; default = ...; set = "setX:specifier:"; }, ... ) }),
// reads and stores row values (by default in the defaults file the row names), runs the getters,
// setters and button actions the rows name by selector, inserts and removes rows, and presents alerts.
// A subclass registers its own selectors:
//
//     registerSetter("setPreferences:specifier:", [this](auto value, auto& row) { setPreferenceValue(value, row); });

#include "PSSpecifier.h"
#include "PreferencesTableCustomView.h"

#include <Foundation/NSBundle.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class UIViewController;
enum class UIDeviceOrientation;

using PSSpecifierRef = std::shared_ptr<PSSpecifier>;

struct PSAlertAction {
    enum class Style { Default, Cancel, Destructive };
    std::string title;
    Style style { Style::Default };
    std::function<void()> handler;
};

struct PSAlert {
    std::string title;
    std::string message;
    std::vector<PSAlertAction> actions;
};

class PSListController {
public:
    using Setter = std::function<void(const platform::Value&, PSSpecifier&)>;
    using Getter = std::function<platform::Value(PSSpecifier&)>;
    using Action = std::function<void(PSSpecifier&)>;

    explicit PSListController(std::shared_ptr<NSBundle> bundle = nullptr);
    virtual ~PSListController() = default;
    PSListController(const PSListController&) = delete;
    PSListController& operator=(const PSListController&) = delete;

    std::shared_ptr<NSBundle> bundle() const { return m_bundle; }

    // The rows shown; a subclass builds them on first use.
    virtual std::vector<PSSpecifierRef> specifiers();
    // The rows of the bundle's row list `name` (immutable copy).
    virtual std::vector<PSSpecifierRef> loadSpecifiersFromPlistName(const std::string& name, PSListController* target);

    virtual platform::Value readPreferenceValue(PSSpecifier&);
    virtual void setPreferenceValue(const platform::Value&, PSSpecifier&);

    PSSpecifierRef specifierForID(const std::string& identifier) const;
    void insertSpecifier(PSSpecifierRef, const PSSpecifierRef& after, bool animated);
    void removeSpecifier(const PSSpecifierRef&, bool animated);

    // What the Settings application does for a row: the row's getter (or readPreferenceValue), its
    // setter (or setPreferenceValue), its button action.
    platform::Value valueOfSpecifier(PSSpecifier&);
    void setValueOfSpecifier(const platform::Value&, PSSpecifier&);
    bool pressSpecifier(PSSpecifier&);

    void presentAlert(PSAlert alert, bool animated);
    // The latest alerts presented, oldest first: at most kAlertsKept, so a pane left open keeps no more
    // however many it presents. Presenting one keeps the earlier ones in place, so an action's handler
    // may present the next alert while it runs.
    static constexpr size_t kAlertsKept = 16;
    const std::deque<PSAlert>& presentedAlerts() const { return m_alerts; }
    // How many alerts were presented in all; the first of presentedAlerts() is number count - size.
    size_t presentedAlertCount() const { return m_alertCount; }

    // A sheet over the pane (a mail composer): it gets its appearance calls, and dismissing takes it
    // away with its disappearance calls.
    void presentViewController(const std::shared_ptr<UIViewController>&, bool animated);
    void dismissViewControllerAnimated(bool animated);
    const std::shared_ptr<UIViewController>& presentedViewController() const { return m_presented; }

    // The custom cell a group row names as "headerCellClass", made once per row; null when the row
    // names none or a class that is not registered.
    std::shared_ptr<UITableViewCell> headerCellForSpecifier(PSSpecifier&);
    // The texts of a group row's header cell, joined by " | "; empty without one.
    std::string headerText(PSSpecifier&);

    // A plain-text view of the rows and their values.
    std::string snapshot();

    // The Settings application's interface orientation, which the controller shows in.
    long interfaceOrientation() const;
    // Called as the interface turns, once interfaceOrientation() already gives the new orientation.
    virtual void willAnimateRotationToInterfaceOrientation(long, double) { }

protected:
    void registerSetter(const std::string& selector, Setter);
    void registerGetter(const std::string& selector, Getter);
    void registerAction(const std::string& selector, Action);

    std::vector<PSSpecifierRef> m_specifiers;
    bool m_specifiersLoaded { false };

private:
    std::shared_ptr<NSBundle> m_bundle;
    std::map<std::string, Setter> m_setters;
    std::map<std::string, Getter> m_getters;
    std::map<std::string, Action> m_actions;
    std::deque<PSAlert> m_alerts;
    size_t m_alertCount { 0 };
    std::shared_ptr<UIViewController> m_presented;
    std::map<const PSSpecifier*, std::shared_ptr<UITableViewCell>> m_headerCells;
};

namespace platform {

// Principal classes of pane bundles, registered by the bundle's library when it loads.
void registerListControllerClass(const std::string& name, std::function<std::shared_ptr<PSListController>()>);
std::shared_ptr<PSListController> makeListController(const std::string& name);

// The device turns while `shown` is on screen: the interface turns with it (see UIApplication's
// statusBarOrientation) and, when it did, the controller is told before the turn animates.
void turnDevice(PSListController& shown, UIDeviceOrientation);

}
