/*
 * Implements a Settings pane controller. Rows come from an "items" array in a property list in the
 * bundle. Values pass through getters and setters registered by selector, falling back to
 * per-domain defaults files under the mobile preferences directory, and button rows run registered
 * actions. Alerts are kept in a bounded deque with a running count, one sheet at a time gets its
 * appearance calls, and header cells are made once per row and cached. snapshot walks the rows to
 * build a text view, reading values the same way the Settings application would. A separate
 * registry maps pane class names to factories.
 */
#include "PSListController.h"

#include <Base/ClassRegistry.h>
#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Darwin/NotifyCenter.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UILabel.h>
#include <UIKit/UIViewController.h>

#include <algorithm>
#include <mutex>

PSListController::PSListController(std::shared_ptr<NSBundle> bundle)
    : m_bundle(std::move(bundle))
{
}

std::vector<PSSpecifierRef> PSListController::specifiers() { return m_specifiers; }

long PSListController::interfaceOrientation() const
{
    return static_cast<long>(UIApplication::sharedApplication().statusBarOrientation());
}

// Returns the rows and leaves m_specifiers alone; the caller stores them. The list is empty when
// there is no bundle, no such plist, an unreadable file or no "items" array, and entries that are
// not dictionaries are skipped.
std::vector<PSSpecifierRef> PSListController::loadSpecifiersFromPlistName(const std::string& name, PSListController*)
{
    std::vector<PSSpecifierRef> rows;
    if (!m_bundle)
        return rows;
    auto path = m_bundle->pathForResource(name, "plist");
    // A missing path gives a missing result, so it falls through to the same empty return as an
    // unreadable file.
    auto list = path ? platform::readDictionary(*path) : platform::ReadResult<platform::Value>::missing();
    const platform::Array* items = list ? (*list)["items"].array() : nullptr;
    if (!items)
        return rows;
    for (auto& item : *items) {
        if (item.isDictionary())
            rows.push_back(std::make_shared<PSSpecifier>(item));
    }
    return rows;
}

// A row naming a defaults domain "x" reads its key from /var/mobile/Library/Preferences/x.plist.
// With no domain, no readable file or no such key, the row's own "default" property is returned.
platform::Value PSListController::readPreferenceValue(PSSpecifier& specifier)
{
    std::string defaults = specifier.propertyForKey("defaults").stringValue();
    if (!defaults.empty()) {
        auto stored = platform::readDictionary("/var/mobile/Library/Preferences/" + defaults + ".plist");
        if (stored && stored->contains(specifier.propertyForKey("key").stringValue()))
            return (*stored)[specifier.propertyForKey("key").stringValue()];
    }
    return specifier.propertyForKey("default");
}

// Without a defaults domain nothing is stored and no notification is posted.
void PSListController::setPreferenceValue(const platform::Value& value, PSSpecifier& specifier)
{
    std::string defaults = specifier.propertyForKey("defaults").stringValue();
    if (defaults.empty())
        return;
    std::string path = "/var/mobile/Library/Preferences/" + defaults + ".plist";
    // The existing file is read and updated, so the domain's other keys survive; a missing file
    // starts as an empty dictionary.
    auto read = platform::readDictionary(path);
    // An unreadable file is someone's data: keep it aside rather than write over it.
    if (read.isUnreadable() && !platform::moveAside(path, "unreadable"))
        return;
    platform::Value stored = std::move(read).value_or(platform::Value(platform::Dictionary {}));
    stored.set(specifier.propertyForKey("key").stringValue(), value);
    // As on the phone, a setting that cannot be saved is not reported: the row shows what is stored
    // when it is next read.
    platform::writePropertyListAtomically(path, stored).ignoreFailure();
    // Posted even when the write failed, because that failure is ignored above; listeners get a
    // Darwin notification with the name the row gives.
    std::string notification = specifier.propertyForKey("PostNotification").stringValue();
    if (!notification.empty())
        CFNotificationCenterPostNotification(
            CFNotificationCenterGetDarwinNotifyCenter(), notification, nullptr, nullptr, true);
}

// Linear search that returns the first match. An identifier falls back to the row's name, so rows
// without "id" are found by label. Returns null when nothing matches.
PSSpecifierRef PSListController::specifierForID(const std::string& identifier) const
{
    for (auto& row : m_specifiers) {
        if (row->identifier() == identifier)
            return row;
    }
    return nullptr;
}

// A null specifier is ignored. An `after` that is not in the list, null included, makes the new
// row go at the end.
void PSListController::insertSpecifier(PSSpecifierRef specifier, const PSSpecifierRef& after, bool)
{
    if (!specifier)
        return;
    auto it = std::find(m_specifiers.begin(), m_specifiers.end(), after);
    m_specifiers.insert(it == m_specifiers.end() ? it : it + 1, std::move(specifier));
}

// Removes every copy of the pointer; a row that is not present is a no-op.
void PSListController::removeSpecifier(const PSSpecifierRef& specifier, bool) { std::erase(m_specifiers, specifier); }

// A getter registered under the row's getter name wins; otherwise the defaults file is read. A row
// with no "get" has an empty name, which matches only a getter registered under the empty string.
platform::Value PSListController::valueOfSpecifier(PSSpecifier& specifier)
{
    if (auto it = m_getters.find(specifier.getterName()); it != m_getters.end())
        return it->second(specifier);
    return readPreferenceValue(specifier);
}

void PSListController::setValueOfSpecifier(const platform::Value& value, PSSpecifier& specifier)
{
    if (auto it = m_setters.find(specifier.setterName()); it != m_setters.end())
        it->second(value, specifier);
    else
        setPreferenceValue(value, specifier);
}

// Returns whether an action was registered for the row's action name, after running it.
bool PSListController::pressSpecifier(PSSpecifier& specifier)
{
    auto it = m_actions.find(specifier.actionName());
    if (it == m_actions.end())
        return false;
    it->second(specifier);
    return true;
}

// Push comes before pop, so after 20 alerts the count is 20, the first four have left the front
// and the last sixteen remain in order.
void PSListController::presentAlert(PSAlert alert, bool)
{
    m_alerts.push_back(std::move(alert));
    ++m_alertCount;
    if (m_alerts.size() > kAlertsKept)
        m_alerts.pop_front();
}

// One sheet at a time: null, or a second sheet while one is shown, is ignored. The appearance
// transition is begun and ended at once.
void PSListController::presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated)
{
    if (!controller || m_presented)
        return;
    m_presented = controller;
    controller->beginAppearanceTransition(true, animated);
    controller->endAppearanceTransition();
}

void PSListController::dismissViewControllerAnimated(bool animated)
{
    // Kept alive until its disappearance calls are over: the caller may be the sheet itself.
    auto dismissed = std::move(m_presented);
    // The field is cleared before the disappearance calls, so inside them
    // presentedViewController() is null and a new sheet can be presented.
    m_presented = nullptr;
    if (!dismissed)
        return;
    dismissed->beginAppearanceTransition(false, animated);
    dismissed->endAppearanceTransition();
}

// Cached by row address, null results included, so a row with no class or an unregistered one is
// looked up only once.
std::shared_ptr<UITableViewCell> PSListController::headerCellForSpecifier(PSSpecifier& specifier)
{
    if (auto it = m_headerCells.find(&specifier); it != m_headerCells.end())
        return it->second;
    std::string name = specifier.propertyForKey("headerCellClass").stringValue();
    auto cell = name.empty() ? nullptr : platform::makeCustomCell(name, specifier);
    m_headerCells[&specifier] = cell;
    return cell;
}

namespace {

// Depth-first, parent before children, so the texts come in view-tree order; empty labels are
// skipped.
void collectLabelTexts(const UIView& view, std::vector<std::string>& texts)
{
    if (auto label = dynamic_cast<const UILabel*>(&view); label && !label->text().empty())
        texts.push_back(label->text());
    for (auto& subview : view.subviews())
        collectLabelTexts(*subview, texts);
}

}

// Example: labels "Title" and "v1" in the header cell give "Title | v1".
std::string PSListController::headerText(PSSpecifier& specifier)
{
    auto header = headerCellForSpecifier(specifier);
    if (!header)
        return {};
    std::vector<std::string> texts;
    collectLabelTexts(*header, texts);
    std::string line;
    for (auto& part : texts)
        line += (line.empty() ? "" : " | ") + part;
    return line;
}

// Group rows print as <header texts> when they have a header cell, else as [name]. Other rows
// print as two spaces, the identifier, the quoted name when it differs, then " = value" for rows
// with a key or getter, or " [button]" for action rows. Example: `  x "X" = ON`.
std::string PSListController::snapshot()
{
    std::string text;
    // specifiers() is virtual, so rows that a subclass builds on first use are included.
    for (auto& row : specifiers()) {
        std::string cell = row->cellType();
        if (cell == "PSGroupCell") {
            if (headerCellForSpecifier(*row)) {
                text += "<" + headerText(*row) + ">\n";
                continue;
            }
            text += "[" + row->name() + "]\n";
            continue;
        }
        text += "  " + row->identifier();
        if (row->name() != row->identifier())
            text += " \"" + row->name() + "\"";
        if (!row->propertyForKey("key").isNull() || !row->getterName().empty()) {
            platform::Value value = valueOfSpecifier(*row);
            // Booleans show as ON or OFF; other values use their string form, with any matching
            // title appended, as in "2 (Two)".
            std::string shown = value.isBool() ? (value.boolValue() ? "ON" : "OFF") : value.stringValue();
            if (const platform::Value* title = row->titleDictionary().find(value.stringValue()))
                shown += " (" + title->stringValue() + ")";
            text += " = " + shown;
        } else if (!row->actionName().empty()) {
            text += " [button]";
        }
        text += "\n";
    }
    return text;
}

void PSListController::registerSetter(const std::string& selector, Setter setter)
{
    m_setters[selector] = std::move(setter);
}
void PSListController::registerGetter(const std::string& selector, Getter getter)
{
    m_getters[selector] = std::move(getter);
}
void PSListController::registerAction(const std::string& selector, Action action)
{
    m_actions[selector] = std::move(action);
}

namespace platform {

namespace {

    // Made on first use and never deleted, so pane libraries can register from load-time code in
    // any order and the registry outlives static destructors.
    ClassRegistry<PSListController>& controllerClasses()
    {
        static auto* s_classes = new ClassRegistry<PSListController>;
        return *s_classes;
    }

}

void registerListControllerClass(const std::string& name, std::function<std::shared_ptr<PSListController>()> factory)
{
    controllerClasses().add(name, std::move(factory));
}

std::shared_ptr<PSListController> makeListController(const std::string& name) { return controllerClasses().make(name); }

// The controller is told only when the status bar orientation differs before and after the device
// turns.
void turnDevice(PSListController& shown, UIDeviceOrientation orientation)
{
    constexpr double kRotationDuration = 0.4;
    auto& application = UIApplication::sharedApplication();
    UIInterfaceOrientation before = application.statusBarOrientation();
    // This calls the one-argument turnDevice overload, not this function.
    turnDevice(orientation);
    UIInterfaceOrientation after = application.statusBarOrientation();
    if (after != before)
        shown.willAnimateRotationToInterfaceOrientation(static_cast<long>(after), kRotationDuration);
}

}
