/*
 * Runs the drawer's side menu, a table of three sections. Its rows switch the page container to a
 * battery page, put a secondary screen in the drawer's centre, open addresses or post a
 * notification, then close the drawer. The menu's colour follows the battery health, and section
 * headers get a darker shade of it so their white titles stay readable. The arrow-key selection
 * and the highlighted item of the screen shown are kept apart. The host commands offer the item
 * titles as completions for "choose".
 */
#include "SideMenuViewController.h"

#include "BatteryPageViewController.h"
#include "ShellPageHost.h"

#include <DarwinNotifications.h>

#include <Analytics/AnalyticsKit.h>
#include <Base/SharedInstance.h>
#include <CommandLoop/HostCommands.h>
#include <Darwin/NotifyCenter.h>
#include <Engine/BatteryDataManager.h>
#include <Engine/StringUtilities.h>
#include <Engine/UIColorFlatColor.h>
#include <FlatColors/FlatColors.h>
#include <Foundation/Dispatch.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSUserDefaults.h>
#include <Foundation/StringCase.h>
#include <Screens/FeedbackViewController.h>
#include <Screens/HelpViewController.h>
#include <Screens/IconImage.h>
#include <Screens/InfoViewController.h>
#include <SideDrawer/SideDrawerController.h>
#include <SimulatedDevice/RunningPrograms.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIFont.h>
#include <UIKit/UIImage.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UIScreen.h>

#include <algorithm>
#include <cmath>

namespace {

platform::SharedInstance<SideMenuViewController> s_sharedSideMenuViewController;

void logViewItem(const std::string& itemName)
{
    // The item id joins a fixed prefix and the name, for example id-ViewItem-FAQ.
    AnalyticsKit::logEvent("view_item",
        {
            { "item_id", platform::stringWithFormat("id-ViewItem-%s", itemName.c_str()) },
            { "item_name", itemName },
            { "item_category", "User-Interaction" },
        });
}

constexpr double kMenuIconSize = 22;

// How far apart in lightness a text and what lies behind it are, from 1 (alike) to 21 (black on white).
double contrastRatio(const UIColor& first, const UIColor& second)
{
    auto luminance = [](const UIColor& colour) {
        auto linear = [](double component) {
            // Turns a colour component into linear light before weighting.
            return component <= 0.03928 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
    };
    double lighter = std::max(luminance(first), luminance(second));
    double darker = std::min(luminance(first), luminance(second));
    // Example: white (luminance 1) against black (0) gives 1.05 / 0.05 = 21; equal colours give 1.
    return (lighter + 0.05) / (darker + 0.05);
}

// The section titles are white on the menu's colour, which the health makes a light yellow or orange as
// often as a dark green: behind them goes the nearest shade of that colour (its hue and saturation, the
// brightness lowered step by step) on which white reads, at a contrast of 4.5 to 1 at least.
UIColor readableBehindWhite(const UIColor& colour)
{
    constexpr double kReadableContrast = 4.5;
    double hue = 0, saturation = 0, brightness = 0, alpha = 0;
    // A colour whose components cannot be read as hue, saturation and brightness is returned as it
    // is.
    if (!colour.getHue(&hue, &saturation, &brightness, &alpha))
        return colour;
    UIColor shade = colour.colorWithAlphaComponent(1);
    // Each step lowers brightness by 0.01, so there are at most 100 steps from full brightness; at
    // 0 the shade is black and the loop ends.
    while (contrastRatio(UIColor::whiteColor(), shade) < kReadableContrast && brightness > 0) {
        brightness = std::max(0.0, brightness - 0.01);
        shade = UIColor::colorWithHue(hue, saturation, brightness, 1);
    }
    return shade;
}

// A secondary screen for the drawer's centre, in a navigation controller of its own; it reaches the
// menu and the advertising through the shell's host.
template <typename Screen> std::shared_ptr<UINavigationController> screenInNavigationController()
{
    // Each screen gets a fresh host; the hosts hold no state of their own.
    return std::make_shared<UINavigationController>(std::make_shared<Screen>(std::make_shared<ShellPageHost>()));
}

}

std::shared_ptr<SideMenuViewController> SideMenuViewController::create()
{
    auto menu = s_sharedSideMenuViewController.registered(std::make_shared<SideMenuViewController>());
    // Tab completes "choose" with the items' titles, each as one word ("RawData"), as choose takes them,
    // also before the menu was first opened.
    std::weak_ptr<SideMenuViewController> weakMenu = menu;
    // The weak reference keeps the completion from holding the menu alive; once the menu is gone,
    // no words are offered.
    platform::HostCommands::shared().offerWords("choose", [weakMenu](const std::vector<std::string>& before) {
        std::vector<std::string> words;
        auto self = weakMenu.lock();
        // Words are offered only for the first argument after choose.
        if (!self || !before.empty())
            return words;
        // Builds the rows if the view has not loaded yet.
        if (self->rowArray().empty())
            self->initData();
        for (auto& section : self->rowArray()) {
            for (auto& item : section) {
                std::string word = item.text;
                // Removes every space, so a title of several words completes as one word.
                std::erase(word, ' ');
                words.push_back(word);
            }
        }
        return words;
    });
    return menu;
}

std::shared_ptr<SideMenuViewController> SideMenuViewController::sharedInstance()
{
    return s_sharedSideMenuViewController.get(&create);
}

// Removes the observers that viewDidLoad added for this menu.
SideMenuViewController::~SideMenuViewController() { NSNotificationCenter::defaultCenter().removeObserver(this); }

double SideMenuViewController::menuWidth(double longerScreenSide, std::optional<UIUserInterfaceIdiom> idiom)
{
    double side = longerScreenSide;
    // An unknown idiom counts as a phone. Example: a 568-point side gives 270, 736 gives 320 and
    // 844 gives 270; a pad with a 1024 side gives 400, and any other pad 270.
    if (!idiom || *idiom == UIUserInterfaceIdiom::Phone) {
        if (side <= 568)
            return 270;
        if (side == 667 || side == 736 || side == 812 || side == 896)
            return 320;
    } else if (side == 1024) {
        return 400;
    }
    return 270;
}

std::string SideMenuViewController::faqAnsweredKey()
{
    std::string version
        = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
    std::string key = FAQAnsweredKeyFormat;
    // One key per app version: the version's MD5 replaces %@ in the format, so the question comes
    // back after an update. The format must hold %@, or replace throws std::out_of_range.
    return key.replace(key.find("%@"), 2, md5String(version));
}

void SideMenuViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // Text size changes reload the table so the rows take the new fonts.
    NSNotificationCenter::defaultCenter().addObserver(this, UIContentSizeCategoryDidChangeNotification, nullptr,
        [this](const NSNotification& notification) { didChangePreferredContentSize(notification); });
    // The pages bring the bar colours up to date after each announced reading; the menu's colour
    // follows too, so a header that comes into view while the menu is open shows the latest health.
    NSNotificationCenter::defaultCenter().addObserver(
        this, BatteryDataRefreshedNotification, nullptr, [this](const NSNotification&) { takeMenuColorFromHealth(); });

    auto bounds = UIScreen::mainScreen()->bounds();
    // Taken from the longer screen side, so the width does not change with orientation.
    double width
        = menuWidth(std::max(bounds.width(), bounds.height()), UIDevice::currentDevice()->userInterfaceIdiom());
    setPreferredContentSize({ width, view()->frame().height() });

    // Builds the data and the table before the background is set.
    initViews();
    view()->setBackgroundColor(UIColor::whiteColor());
}

void SideMenuViewController::didReceiveMemoryWarning() { UIViewController::didReceiveMemoryWarning(); }

void SideMenuViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // The menu stands in no navigation controller, so no bar is passed: the call sets the window's
    // background from the current health, and the menu takes its own colour from the same health.
    auto navigationController = this->navigationController();
    BatteryDataManager::sharedInstance()->applyThemeToNavigationBar(
        navigationController ? navigationController->navigationBar() : nullptr);
    takeMenuColorFromHealth();
    // The background takes the colour just read from the health.
    view()->setBackgroundColor(m_menuColor);
    // Each opening starts the arrow keys from the item of the screen shown.
    m_myTableView->selectRowAtIndexPath(std::nullopt, false, UITableViewScrollPosition::None);
    // Reloading redraws the rows with the current highlight and fonts.
    m_myTableView->reloadData();
}

void SideMenuViewController::takeMenuColorFromHealth()
{
    m_menuColor = FlatColor::menuColorFromRatio(BatteryDataManager::sharedInstance()->health());
}

void SideMenuViewController::viewWillLayoutSubviews()
{
    UIViewController::viewWillLayoutSubviews();
    auto* table = m_myTableView.get();
    auto* container = view().get();
    // The constraints are added only once, while the frame below is still matched to the bounds on
    // every pass.
    if (!m_tableConstraintsMade) {
        table->setTranslatesAutoresizingMaskIntoConstraints(false);
        using A = NSLayoutAttribute;
        auto pin = [&](A attribute, const void* item, A itemAttribute) {
            return NSLayoutConstraint::constraintWithItem(
                table, attribute, NSLayoutRelation::Equal, item, itemAttribute, 1, 0);
        };
        // The table starts below the top layout guide and fills the rest of the view.
        container->addConstraints({
            pin(A::Top, &topLayoutGuide(), A::Bottom),
            pin(A::Leading, container, A::Leading),
            pin(A::Trailing, container, A::Trailing),
            pin(A::Bottom, container, A::Bottom),
        });
        m_tableConstraintsMade = true;
    }
    table->setFrame(container->bounds());
}

void SideMenuViewController::didChangePreferredContentSize(const NSNotification&)
{
    // The notification may arrive before initViews has made the table.
    if (m_myTableView)
        m_myTableView->reloadData();
}

void SideMenuViewController::initViews()
{
    // The rows exist before the table first asks its data source.
    initData();
    m_myTableView = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::Plain);
    auto self = std::static_pointer_cast<SideMenuViewController>(shared_from_this());
    m_myTableView->setDataSource(self);
    m_myTableView->setDelegate(self);
    m_myTableView->setBackgroundColor(UIColor::clearColor());
    m_myTableView->setTableFooterView(nullptr);
    m_myTableView->setShowsVerticalScrollIndicator(false);
    view()->addSubview(m_myTableView);
}

void SideMenuViewController::initData()
{
    using platform::flatColor;
    using platform::FlatColorName;
    // Titles come localized, and the colour tints the icon.
    auto item = [](const char* key, const char* icon, std::optional<UIColor> color, long tag) {
        return SideMenuItem { localized(key), icon, color, tag };
    };
    // Tags 1 to 6 double as the page numbers passed to the container; tags 7 and up each pick an
    // action in didSelectRowAtIndexPath.
    m_rowArray = {
        {
            item("WearLevel", "ion-battery-half", flatColor(FlatColorName::Green), 1),
            item("runtime", "ion-ios-timer", flatColor(FlatColorName::Lime), 2),
            item("RawData", "ion-ios-list", flatColor(FlatColorName::Red), 3),
            item("History", "fa-history", flatColor(FlatColorName::Orange), 4),
            item("Chart", "ion-stats-bars", flatColor(FlatColorName::SkyBlue), 5),
            item("ExternalBatteries", "ion-battery-charging", flatColor(FlatColorName::Green), 6),
        },
        {
            item("Settings", "ion-settings", flatColor(FlatColorName::Black), 7),
            item("Help", "fa-question-circle", flatColor(FlatColorName::Grey, platform::FlatShade::Dark), 9),
        },
        {
            item("Twitter", "fa-twitter", platform::colorWithHexString("1da1f2"), 10),
            item("Mail", "ion-ios-email", flatColor(FlatColorName::Mint), 12),
            item("HelpTranslate", "fa-language", flatColor(FlatColorName::NavyBlue), 14),
            item("About", "fa-info-circle", flatColor(FlatColorName::Orange), 15),
        },
    };
    // One title per row group, in the same order.
    m_sectionArray = { localized("Battery"), localized("General"), localized("Support") };
}

long SideMenuViewController::numberOfSectionsInTableView(UITableView&) { return long(m_sectionArray.size()); }

long SideMenuViewController::numberOfRowsInSection(UITableView&, long section)
{
    // An out-of-range section has no rows.
    return section >= 0 && section < long(m_rowArray.size()) ? long(m_rowArray[size_t(section)].size()) : 0;
}

std::optional<std::string> SideMenuViewController::titleForHeaderInSection(UITableView&, long section)
{
    if (section < 0 || section >= long(m_sectionArray.size()))
        return std::nullopt;
    return platform::uppercaseString(m_sectionArray[size_t(section)]);
}

std::optional<double> SideMenuViewController::heightForHeaderInSection(UITableView&, long) { return 44; }

// The smallest positive height, so sections show no visible footer gap.
std::optional<double> SideMenuViewController::heightForFooterInSection(UITableView&, long) { return CGFLOAT_MIN; }

std::shared_ptr<UIView> SideMenuViewController::viewForFooterInSection(UITableView&, long)
{
    return std::make_shared<UIView>(CGRectZero);
}

std::shared_ptr<UITableViewCell> SideMenuViewController::cellForRowAtIndexPath(
    UITableView& tableView, const NSIndexPath& indexPath)
{
    // at() throws for a path outside the rows.
    const SideMenuItem& item = m_rowArray.at(size_t(indexPath.section)).at(size_t(indexPath.row));
    // One identifier per row, such as LeftMenuCell2.0 for row 2 of section 0, so a reused cell
    // already carries its own icon; only the font and text are set again.
    std::string identifier = platform::stringWithFormat("LeftMenuCell%li.%li", indexPath.row, indexPath.section);
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1, identifier);
        if (auto image = iconImage(item.icon, kMenuIconSize)) {
            // With a colour, the icon is drawn as a template in that colour and keeps it when the
            // table dims tints; without one, it shows as drawn.
            if (item.color) {
                cell->imageView()->setImage(image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate));
                cell->imageView()->setTintColor(item.color);
                cell->imageView()->setTintAdjustmentMode(UIViewTintAdjustmentMode::Normal);
            } else {
                cell->imageView()->setImage(image);
            }
        }
        cell->setAccessoryType(UITableViewCellAccessoryType::None);
    }
    // The item of the screen shown uses the headline style, the rest the footnote style.
    bool highlighted = m_selectedIndexPath == indexPath;
    cell->textLabel()->setFont(
        UIFont::preferredFontForTextStyle(highlighted ? UIFontTextStyleHeadline : UIFontTextStyleFootnote));
    cell->textLabel()->setText(platform::uppercaseString(item.text));
    // The label's font may have changed, so the constraints are updated now.
    cell->setNeedsUpdateConstraints();
    cell->updateConstraintsIfNeeded();
    return cell;
}

void SideMenuViewController::willDisplayHeaderView(UITableView&, UIView& header, long)
{
    // Until a colour is taken, headers keep their default look.
    if (!m_menuColor)
        return;
    header.setTintColor(m_menuColor);
    if (auto* headerView = dynamic_cast<UITableViewHeaderFooterView*>(&header))
        headerView->textLabel()->setTextColor(UIColor::whiteColor());
    // Example: a light yellow menu colour gets a darker yellow behind the white title, while a
    // dark green already at 4.5 to 1 stays as it is.
    header.setBackgroundColor(readableBehindWhite(*m_menuColor));
}

void SideMenuViewController::willDisplayCell(
    UITableView& tableView, UITableViewCell& cell, const NSIndexPath& indexPath)
{
    // The row the arrow keys reached stays marked as it comes into view; else the item of the screen shown.
    auto marked = tableView.indexPathForSelectedRow() ? tableView.indexPathForSelectedRow() : m_selectedIndexPath;
    cell.setSelected(marked == indexPath, false);
}

void SideMenuViewController::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath)
{
    // Holds the menu for the whole call, since the actions below may replace the drawer's centre.
    auto keepAlive = shared_from_this();
    tableView.deselectRowAtIndexPath(indexPath, true);
    // A path outside the rows does nothing, not even close the drawer.
    if (indexPath.section < 0 || indexPath.section >= long(m_rowArray.size()) || indexPath.row < 0
        || indexPath.row >= long(m_rowArray[size_t(indexPath.section)].size()))
        return;
    long tag = m_rowArray[size_t(indexPath.section)][size_t(indexPath.row)].tag;
    // With no drawer around the menu, page changes still happen, but no screen is swapped in and
    // nothing closes.
    auto drawer = SideDrawerController::drawerContaining(*this);

    switch (tag) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
        auto container = BatteryPageViewController::sharedInstance();
        // The container goes back into the centre if another screen is there, then moves to the
        // page numbered by the tag.
        if (drawer && drawer->centerViewController() != container)
            drawer->setCenterViewController(container);
        container->goToPage(tag, false);
        break;
    }
    case 7:
        // Posted system-wide without waiting for any listener.
        CFNotificationCenterPostNotification(
            CFNotificationCenterGetDarwinNotifyCenter(), OpenSettingsPaneNotification, nullptr, nullptr, true);
        // A phone always runs SpringBoard, whose tweak opens the pane; the device may run none to hear it.
        if (!platform::processRunningProgram(platform::kSpringBoardProgram))
            platform::HostCommands::shared().say("Settings would open on the tweak's pane now, but no SpringBoard "
                                                 "runs on this device to open it (tamsio-device springboard)");
        break;
    case 9:
        if (drawer)
            drawer->setCenterViewController(screenInNavigationController<HelpViewController>());
        break;
    case 10:
        UIApplication::sharedApplication().openURL(kSocialAccountAddress);
        break;
    case 12:
        logViewItem("Feedback");
        // Feedback first asks whether the FAQ was read.
        askReadFAQ();
        break;
    case 14:
        logViewItem("Help translate");
        UIApplication::sharedApplication().openURL(kTranslationAddress);
        break;
    case 15:
        if (drawer)
            drawer->setCenterViewController(screenInNavigationController<InfoViewController>());
        break;
    default:
        break;
    }

    // Every valid row closes the drawer, animated.
    if (drawer)
        drawer->close(true);
}

void SideMenuViewController::askReadFAQ()
{
    std::string key = faqAnsweredKey();
    // Once the question is answered for this version, either way, feedback opens directly.
    if (NSUserDefaults::standardUserDefaults()->boolForKey(key)) {
        showFeedback();
        return;
    }
    auto alert = UIAlertController::alertControllerWithTitle(
        localized("ReadFAQ"), localized("ReadFAQDescription"), UIAlertControllerStyle::Alert);
    // Weak, so the alert's buttons do not keep the menu alive.
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    alert->addAction(
        UIAlertAction::actionWithTitle(localized("Yes"), UIAlertActionStyle::Default, [key, weakSelf](UIAlertAction&) {
            // Yes marks the question answered for this version and opens feedback.
            NSUserDefaults::standardUserDefaults()->setBool(true, key);
            if (auto self = std::static_pointer_cast<SideMenuViewController>(weakSelf.lock()))
                self->showFeedback();
        }));
    alert->addAction(
        UIAlertAction::actionWithTitle(localized("No"), UIAlertActionStyle::Destructive, [weakSelf](UIAlertAction&) {
            // No opens the FAQ, which also marks the question answered.
            if (auto self = std::static_pointer_cast<SideMenuViewController>(weakSelf.lock()))
                self->showFAQFromMenu();
        }));
    presentViewController(alert, true);
}

void SideMenuViewController::showFeedback()
{
    // Outside a drawer, nothing opens.
    if (auto drawer = SideDrawerController::drawerContaining(*this))
        drawer->setCenterViewController(screenInNavigationController<FeedbackViewController>());
}

void SideMenuViewController::showFAQFromMenu()
{
    logViewItem("FAQ");
    if (auto drawer = SideDrawerController::drawerContaining(*this))
        drawer->setCenterViewController(screenInNavigationController<HelpViewController>());
    auto defaults = NSUserDefaults::standardUserDefaults();
    // Showing the FAQ counts as answering the question, so the next feedback request skips it.
    defaults->setBool(true, faqAnsweredKey());
    defaults->synchronize();
}
