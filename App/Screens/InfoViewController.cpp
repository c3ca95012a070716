/*
 * Builds the About screen in viewDidLoad: an icon, a two-line header label and a read-only text
 * view holding infoText(), all added to the view. viewWillLayoutSubviews adds the constraints
 * once, then sets each frame by hand from those same numbers, moved in to the readable content
 * guide and kept above the host's advertising strip. viewDidLayoutSubviews rebuilds the header and
 * the fonts on system 11.0 and later. A content-size notification observer registered on load is
 * removed in the destructor.
 */
#include "InfoViewController.h"

#include "InfoText.h"
#include "LeftMenuButton.h"
#include "ScreenEvents.h"

#include <Analytics/AnalyticsKit.h>
#include <Base/NumericCompare.h>
#include <Engine/BatteryDataManager.h>
#include <Engine/SystemVersion.h>
#include <FlatColors/FlatColors.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/StringCase.h>
#include <UIKit/UIBarButtonItem.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIFont.h>
#include <UIKit/UIImage.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UINavigationItem.h>

#include <algorithm>

namespace {

constexpr double kAppIconSize = 60;
constexpr double kSpacing = 10;
// The text container's inset on each side is this much less than the header's left inset.
constexpr double kTextInsetReduction = 6;
// The side menu's row of the About item.
const NSIndexPath kAboutMenuItem { 2, 3 };

}

// The observer registered in viewDidLoad captures this, so it must be removed before the object
// goes.
InfoViewController::~InfoViewController() { NSNotificationCenter::defaultCenter().removeObserver(this); }

void InfoViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // Registered before the label exists, so the handler has to tolerate a null label.
    NSNotificationCenter::defaultCenter().addObserver(this, UIContentSizeCategoryDidChangeNotification, nullptr,
        [this](const NSNotification& notification) { didChangePreferredContentSize(notification); });
    view()->setBackgroundColor(UIColor::whiteColor());
    setUpNavigationBar();
    // createHeader and createTextView make the two constraints that viewWillLayoutSubviews
    // adjusts, so viewDidLoad must run before the first layout pass.
    createHeader();
    createTextLabel();
    createTextView();
}

void InfoViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    auto navigationController = this->navigationController();
    // A screen shown outside a navigation controller passes null, which the theme call receives as
    // is.
    BatteryDataManager::sharedInstance()->applyThemeToNavigationBar(
        navigationController ? navigationController->navigationBar() : nullptr);
    // Tells the side menu to highlight the About row the next time it shows.
    m_host->setSelectedIndexPath(kAboutMenuItem);
    logSelectContent(title());
}

void InfoViewController::setUpNavigationBar()
{
    setTitle(NSBundle::mainBundle()->localizedStringForKey("About", ""));
    // A weak reference, because the button belongs to this controller's navigation item and a
    // strong capture would keep the controller alive.
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    navigationItem()->setLeftBarButtonItem(
        UIBarButtonItem::initWithImage(UIImage::imageNamed("menuButton.png"), UIBarButtonItemStyle::Done, [weakSelf] {
            if (auto self = weakSelf.lock())
                openLeftMenu(*self);
        }));
}

void InfoViewController::didReceiveMemoryWarning() { UIViewController::didReceiveMemoryWarning(); }

void InfoViewController::viewWillLayoutSubviews()
{
    UIViewController::viewWillLayoutSubviews();
    auto* container = view().get();
    using A = NSLayoutAttribute;
    // Builds an equality constraint with multiplier 1; a null or NotAnAttribute other item makes
    // it a fixed size.
    auto pin = [](const void* item, A attribute, const void* other, A otherAttribute, double constant) {
        return NSLayoutConstraint::constraintWithItem(
            item, attribute, NSLayoutRelation::Equal, other, otherAttribute, 1, constant);
    };
    // Added only on the first pass; layout runs many times, and adding them on every pass would
    // stack duplicate constraints.
    if (!m_layoutConstraintsMade) {
        auto* icon = m_appImageView.get();
        auto* label = m_appTextLabel.get();
        auto* text = m_textView.get();
        container->addConstraints({
            pin(icon, A::Top, &topLayoutGuide(), A::Bottom, kSpacing),
            pin(icon, A::Width, nullptr, A::NotAnAttribute, kAppIconSize),
            pin(icon, A::Height, nullptr, A::NotAnAttribute, kAppIconSize),
            pin(label, A::Leading, icon, A::Trailing, kSpacing),
            pin(label, A::Top, icon, A::Top, 0),
            pin(label, A::Trailing, container, A::Trailing, -kSpacing),
            pin(text, A::Top, icon, A::Bottom, kSpacing),
            pin(text, A::Leading, container, A::Leading, 0),
            pin(text, A::Trailing, container, A::Trailing, 0),
        });
        m_layoutConstraintsMade = true;
    }

    // The header and the text move in to the readable column on a wide screen.
    double readableOrigin = container->readableContentGuide().layoutFrame().origin.x;
    // Only set when it differs, which avoids touching the constraint on passes where the guide has
    // not moved.
    if (m_widthConstraint->constant() != readableOrigin)
        m_widthConstraint->setConstant(readableOrigin);
    double inset = m_widthConstraint->constant();
    // Pulls the text 6 points outside the header's inset: a readable origin of 20 gives container
    // insets of 14 on both sides.
    m_textView->setTextContainerInset(UIEdgeInsetsMake(0, inset - kTextInsetReduction, 0, inset - kTextInsetReduction));
    // Reread on every pass, so the text's bottom follows the strip's current height.
    m_textViewBottomConstraint->setConstant(-m_host->bannerHeight());

    // There is no solver: place the views where the constraints put them.
    CGRect bounds = container->bounds();
    double iconTop = kSpacing;
    m_appImageView->setFrame(CGRectMake(inset, iconTop, kAppIconSize, kAppIconSize));
    double labelLeft = inset + kAppIconSize + kSpacing;
    m_appTextLabel->setFrame(
        CGRectMake(labelLeft, iconTop, std::max(0.0, bounds.width() - kSpacing - labelLeft), kAppIconSize));
    double textTop = iconTop + kAppIconSize + kSpacing;
    m_textView->setFrame(CGRectMake(
        0, textTop, bounds.width(), std::max(0.0, bounds.height() + m_textViewBottomConstraint->constant() - textTop)));
}

void InfoViewController::didChangePreferredContentSize(const NSNotification&)
{
    // The notification can arrive before createTextLabel has run, as the observer is registered
    // first.
    if (m_appTextLabel)
        m_appTextLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleHeadline));
}

void InfoViewController::viewDidLayoutSubviews()
{
    UIViewController::viewDidLayoutSubviews();
    // Below 11.0 the header and text fonts are not refreshed after layout, and the text keeps its
    // scroll position.
    if (systemVersionBelow("11.0"))
        return;
    // Scrolls the text back to its top after every layout pass.
    m_textView->setContentOffset(CGPoint {});
    // Rebuilt here so the header's fonts follow the current text size setting.
    m_appTextLabel->setAttributedText(headerText());
    m_textView->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleFootnote));
}

void InfoViewController::createHeader()
{
    m_appImageView = std::make_shared<UIImageView>(UIImage::imageNamed("IconRoundedRuzuz-60.png"));
    m_appImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(m_appImageView);
    // Pins the icon's left edge to the view's left; viewWillLayoutSubviews replaces its constant
    // with the readable origin.
    m_widthConstraint = NSLayoutConstraint::constraintWithItem(m_appImageView.get(), NSLayoutAttribute::Left,
        NSLayoutRelation::Equal, view().get(), NSLayoutAttribute::Left, 1, kSpacing);
    view()->addConstraint(m_widthConstraint);
}

void InfoViewController::createTextLabel()
{
    m_appTextLabel = std::make_shared<UILabel>();
    m_appTextLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_appTextLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleHeadline));
    m_appTextLabel->setAdjustsFontSizeToFitWidth(true);
    m_appTextLabel->setNumberOfLines(2);
    m_appTextLabel->setAttributedText(headerText());
    view()->addSubview(m_appTextLabel);
}

void InfoViewController::createTextView()
{
    m_textView = std::make_shared<UITextView>();
    m_textView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_textView->setScrollEnabled(true);
    m_textView->setEditable(false);
    m_textView->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleFootnote));
    m_textView->setTextAlignment(NSTextAlignment::Justified);
    m_textView->setText(infoText());
    view()->addSubview(m_textView);
    // Its constant starts at the strip's height, negated so the text ends above the strip, and is
    // refreshed on each layout pass.
    m_textViewBottomConstraint = NSLayoutConstraint::constraintWithItem(m_textView.get(), NSLayoutAttribute::Bottom,
        NSLayoutRelation::Equal, view().get(), NSLayoutAttribute::Bottom, 1, -m_host->bannerHeight());
    view()->addConstraint(m_textViewBottomConstraint);
}

NSAttributedString InfoViewController::headerText()
{
    auto bundle = NSBundle::mainBundle();
    std::string name = bundle->objectForInfoDictionaryKey("CFBundleName").stringValue();
    // Underscores become spaces before the uppercasing: a bundle name "My_App" gives "MY APP".
    std::replace(name.begin(), name.end(), '_', ' ');
    std::string version = SystemVersion::sharedInstance()->appVersion().stringValue();
    std::string firstLine = platform::uppercaseString(name);
    // The localized word for "Version", a colon, and the app's version string.
    std::string secondLine
        = platform::stringWithFormat("%s: %s", bundle->localizedStringForKey("Version", "").c_str(), version.c_str());
    UIColor black = platform::flatColor(platform::FlatColorName::Black);
    NSAttributedString text(
        firstLine + "\n", NSTextAttributes { UIFont::preferredFontForTextStyle(UIFontTextStyleHeadline), black });
    text.appendAttributedString(NSAttributedString(
        secondLine, NSTextAttributes { UIFont::preferredFontForTextStyle(UIFontTextStyleSubheadline), black }));
    return text;
}
