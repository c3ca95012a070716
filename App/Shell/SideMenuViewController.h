#pragma once

// The side menu at the left of the side drawer: twelve items in three sections (the six battery
// pages; settings and help; four support items). Choosing an item moves the page container to a
// page, asks the tweak to open its settings pane, opens a web page or puts a secondary screen in the
// drawer's centre, and then closes the menu. It takes the battery's health colour (each time it
// appears and after each announced reading) and highlights the item of the screen that is shown, as
// each screen tells it through the shell's PageHost. One shared menu; creating one makes it the
// shared one.

#include <Foundation/NSNotificationCenter.h>
#include <UIKit/NSIndexPath.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UITableView.h>
#include <UIKit/UIViewController.h>

#include <optional>
#include <string>
#include <vector>

// User-defaults key format of "the FAQ question was answered in this app version".
inline constexpr char FAQAnsweredKeyFormat[] = "de3f67a63d7c002064052556b26483eb%@";

struct SideMenuItem {
    // The localized text of the item's key.
    std::string text;
    // "fa-..." and "ion-..." name icons of the two icon fonts, "custom-NAME" the bundle image NAME.png.
    std::string icon;
    std::optional<UIColor> color;
    // What choosing the item does; 1 to 6 are the page numbers.
    long tag { 0 };
};

class SideMenuViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    // Creates a menu and registers it as the shared one.
    static std::shared_ptr<SideMenuViewController> create();
    // The shared menu, created once when none is registered.
    static std::shared_ptr<SideMenuViewController> sharedInstance();

    ~SideMenuViewController() override;

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void didChangePreferredContentSize(const NSNotification&);
    void initViews();
    void initData();

    long numberOfSectionsInTableView(UITableView&) override;
    long numberOfRowsInSection(UITableView&, long section) override;
    std::optional<std::string> titleForHeaderInSection(UITableView&, long section) override;
    std::optional<double> heightForHeaderInSection(UITableView&, long section) override;
    std::optional<double> heightForFooterInSection(UITableView&, long section) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView&, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) override;
    void willDisplayHeaderView(UITableView&, UIView& header, long section) override;
    void willDisplayCell(UITableView&, UITableViewCell&, const NSIndexPath&) override;
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath&) override;

    void askReadFAQ();
    void showFAQFromMenu();
    // A new feedback screen in a navigation controller of its own becomes the drawer's centre.
    void showFeedback();

    const std::shared_ptr<UITableView>& myTableView() const { return m_myTableView; }
    const std::vector<std::string>& sectionArray() const { return m_sectionArray; }
    const std::vector<std::vector<SideMenuItem>>& rowArray() const { return m_rowArray; }
    const std::optional<NSIndexPath>& selectedIndexPath() const { return m_selectedIndexPath; }
    void setSelectedIndexPath(std::optional<NSIndexPath> indexPath) { m_selectedIndexPath = indexPath; }
    const std::optional<UIColor>& menuColor() const { return m_menuColor; }
    void setMenuColor(std::optional<UIColor> color) { m_menuColor = color; }
    // menuColor = the side-menu variant of the current health's colour band.
    void takeMenuColorFromHealth();

    // The menu's width for the longer side of the screen and the device's idiom (nullopt: the device
    // does not answer).
    static double menuWidth(double longerScreenSide, std::optional<UIUserInterfaceIdiom>);
    // The user-defaults key of the FAQ answer for the running app version.
    static std::string faqAnsweredKey();

    static constexpr char kSocialAccountAddress[] = "https://twitter.com/TamsioApp";
    static constexpr char kTranslationAddress[] = "http://translate.kelvanoria.com/collaboration";

private:
    std::shared_ptr<UITableView> m_myTableView;
    std::vector<std::string> m_sectionArray;
    std::vector<std::vector<SideMenuItem>> m_rowArray;
    std::optional<NSIndexPath> m_selectedIndexPath;
    std::optional<UIColor> m_menuColor;
    bool m_tableConstraintsMade { false };
};
