/*
 * Shows the battery's wear as a page: a gradient in the battery's ratio colours sits behind a
 * stack of a ring filled to the health out of 100 with a status word inside, a wear figure, and a
 * description under a transparent button that leads to the runtime page. viewDidLoad takes the
 * health and builds the views. The first viewWillLayoutSubviews makes the constraints, and every
 * pass then picks the ring size for the orientation and places the stack. refreshData reloads the
 * battery data and redraws every part; it runs on appearing, on data-refreshed notices and after
 * each layout pass.
 */
#include "WearLevelViewController.h"

#include <Base/NumericCompare.h>
#include <Engine/BatteryDataManager.h>
#include <Engine/StringUtilities.h>
#include <Engine/SystemVersion.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/StringCase.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIBarButtonItem.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UINavigationItem.h>
#include <UIKit/UIScreen.h>

#include <algorithm>
#include <cmath>

namespace {

// "WearLevel" and "BatteryWearLevel", kept encoded as the other pages keep their keys.
constexpr char WearLevelTitleKey[] = "V2VhckxldmVs";
constexpr char BatteryWearLevelKey[] = "QmF0dGVyeVdlYXJMZXZlbA==";

constexpr char kRegularFont[] = "HelveticaNeue-Light";
// Shown in place of a figure the battery gives no way to work out.
constexpr char kNoFigure[] = "\u2013";
constexpr char kBoldFont[] = "HelveticaNeue-Medium";

// Judged from the status bar; any orientation other than the two portrait ones, unknown included,
// counts as landscape.
bool isPortrait()
{
    auto orientation = UIApplication::sharedApplication().statusBarOrientation();
    return orientation == UIInterfaceOrientation::Portrait || orientation == UIInterfaceOrientation::PortraitUpsideDown;
}

// Unlike the cells' helper, this one takes a multiplier, which the ring's size constraints need.
std::shared_ptr<NSLayoutConstraint> constraint(const void* first, NSLayoutAttribute firstAttribute,
    NSLayoutRelation relation, const void* second, NSLayoutAttribute secondAttribute, double multiplier,
    double constant)
{
    return NSLayoutConstraint::constraintWithItem(
        first, firstAttribute, relation, second, secondAttribute, multiplier, constant);
}

// A ceiling on the height rather than a fixed height, so the item may be shorter.
std::shared_ptr<NSLayoutConstraint> heightAtMost(const void* item, double height)
{
    return constraint(item, NSLayoutAttribute::Height, NSLayoutRelation::LessThanOrEqual, nullptr,
        NSLayoutAttribute::NotAnAttribute, 1, height);
}

}

WearLevelViewController::WearLevelViewController(std::shared_ptr<PageHost> host)
    : BatteryPageBaseViewController(
        { BatteryPageWearLevel, NSIndexPath::indexPathForRow(0, 0), base64Decoded(WearLevelTitleKey), false },
        std::move(host))
{
}

// A device whose idiom cannot be read is treated as a phone.
bool WearLevelViewController::isPhone() const
{
    auto idiom = UIDevice::currentDevice()->userInterfaceIdiom();
    return !idiom || *idiom == UIUserInterfaceIdiom::Phone;
}

void WearLevelViewController::viewDidLoad()
{
    // Tags the navigation controller with page 1 and puts the title and the menu button in the bar.
    BatteryPageBaseViewController::viewDidLoad();
    // The health must be taken before setUpViews, since the ring's first value and the
    // description's band both read it.
    takeHealth();
    // Held weakly so the bar button's action does not keep the page alive; a tap after the page is
    // gone does nothing.
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::initWithBarButtonSystemItem(UIBarButtonSystemItem::Refresh, [weakSelf] {
            if (auto self = std::static_pointer_cast<WearLevelViewController>(weakSelf.lock()))
                self->refreshData();
        }));
    setUpViews();
}

void WearLevelViewController::viewWillAppear(bool animated)
{
    BatteryPageBaseViewController::viewWillAppear(animated);
    applyThemeToOwnNavigationBar();
    highlightOwnMenuItem();
    storeLastView();
    // Set only when the manager has a dark ratio colour; otherwise the background stays as it was.
    if (auto color = BatteryDataManager::sharedInstance()->ratioColorDark())
        view()->setBackgroundColor(*color);
    // Observing starts on appearing and is stopped again on disappearing.
    observeBatteryDataRefreshed();
    maybeShowInterstitial();
    logSelectContent();
}

void WearLevelViewController::viewWillDisappear(bool animated)
{
    BatteryPageBaseViewController::viewWillDisappear(animated);
    stopObservingBatteryDataRefreshed();
}

void WearLevelViewController::viewDidAppear(bool animated)
{
    BatteryPageBaseViewController::viewDidAppear(animated);
    refreshData();
}

void WearLevelViewController::batteryDataRefreshed() { refreshData(); }

void WearLevelViewController::setUpViews()
{
    // The order matters. The ring label is added inside the ring, and the stack takes the ring,
    // wear and description labels. The button reads the description's text and is added last so it
    // lies on top. The ring appearance then sets widths and fonts on views made before it.
    setUpGradientLayer();
    setUpRingView();
    setUpRingLabel();
    setUpWearLabel();
    setUpDescriptionLabel();
    setUpStackView();
    setUpDescriptionButton();
    updateRingAppearance();
}

void WearLevelViewController::setUpGradientLayer()
{
    m_gradientLayer = CAGradientLayer::layer();
    m_gradientLayer->setColors(gradientColors());
    // Only a first guess; each layout pass sets the frame to the page's size again.
    m_gradientLayer->setFrame(view()->frame());
    m_gradientLayer->setOpacity(0);
    // Index 0 puts the layer behind every subview.
    view()->layer()->insertSublayerAtIndex(m_gradientLayer, 0);
    // The background fades in once, when the page is built.
    auto fadeIn = CABasicAnimation::animationWithKeyPath("opacity");
    fadeIn->setToValue(platform::Value(1.0));
    fadeIn->setFillMode(kCAFillModeForwards);
    fadeIn->setDuration(0.5);
    m_gradientLayer->addAnimation(fadeIn, "kCATransitionPush");
    // The animation only draws the change; setting the model opacity to 1 keeps the layer visible
    // once the animation is removed.
    m_gradientLayer->setOpacity(1);
}

// Holds two, one or no colours, depending on which ratio colours the manager can give.
std::vector<CGColorRef> WearLevelViewController::gradientColors() const
{
    auto manager = BatteryDataManager::sharedInstance();
    std::vector<CGColorRef> colors;
    if (auto top = manager->ratioColor())
        colors.push_back(top->CGColor());
    if (auto bottom = manager->ratioColorDark())
        colors.push_back(bottom->CGColor());
    return colors;
}

void WearLevelViewController::setUpRingView()
{
    m_progressView = std::make_shared<CircularProgressRing>();
    m_progressView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_progressView->setBackgroundColor(UIColor::clearColor());
    m_progressView->setProgressAngle(100);
    m_progressView->setProgressRotationAngle(50);
    m_progressView->setProgressCapType(CircularProgressRingCap::Butt);
    m_progressView->setProgressColor(UIColor::colorWithWhite(1, 0.8));
    m_progressView->setProgressStrokeColor(UIColor::clearColor());
    m_progressView->setEmptyLineColor(UIColor::colorWithWhite(1, 0.25));
    m_progressView->setEmptyLineStrokeColor(UIColor::colorWithWhite(1, 0.5));
    // A maximum of 100 lets the health in percent go straight in: a health of 87 fills 87 % of the
    // ring.
    m_progressView->setMaxValue(100);
    m_progressView->setValue(m_health);
    // The ring's own figure is hidden; the ring label shows the status word instead.
    m_progressView->setShowValueString(false);
    m_progressView->setFontColor(UIColor::whiteColor());
    view()->addSubview(m_progressView);
}

void WearLevelViewController::setUpRingLabel()
{
    m_ringLabel = std::make_shared<UILabel>();
    m_ringLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_ringLabel->setBackgroundColor(UIColor::clearColor());
    m_ringLabel->setTextAlignment(NSTextAlignment::Center);
    m_ringLabel->setNumberOfLines(1);
    m_ringLabel->setTextColor(UIColor::whiteColor());
    m_ringLabel->setAdjustsFontSizeToFitWidth(true);
    m_ringLabel->setBaselineAdjustment(UIBaselineAdjustment::AlignCenters);
    updateRingLabel();
    m_progressView->addSubview(m_ringLabel);
}

void WearLevelViewController::updateRingLabel()
{
    m_ringLabel->setText(platform::uppercaseString(BatteryDataManager::sharedInstance()->healthStatusText()));
}

void WearLevelViewController::setUpWearLabel()
{
    m_wearLabel = std::make_shared<UILabel>();
    m_wearLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_wearLabel->setBackgroundColor(UIColor::clearColor());
    m_wearLabel->setTextAlignment(NSTextAlignment::Center);
    m_wearLabel->setNumberOfLines(1);
    updateWearLabel();
    view()->addSubview(m_wearLabel);
}

void WearLevelViewController::updateWearLabel()
{
    // A health of 87.4 gives a wear of 12.6, written with no decimals as 13% followed by the word.
    double wear = 100 - m_health;
    std::string word = localized(base64Decoded(BatteryWearLevelKey));
    std::string text = m_healthKnown ? platform::localizedStringWithFormat("%.0f%% %s", wear, word.c_str())
                                     : std::string(kNoFigure) + " " + word;
    // The styling needs the word's position. With an empty or missing word the label keeps
    // whatever it showed, which on the first call is nothing.
    size_t start = word.empty() ? std::string::npos : text.find(word);
    if (start == std::string::npos)
        return;
    double side = longerScreenSide();
    UIFont numberFont = UIFont::fontWithName(kBoldFont, 30);
    UIFont wordFont = UIFont::fontWithName(kRegularFont, 20);
    // Phones whose longer side is 568 points or less get 26/16, other phones 30/20, and other
    // devices 36/24.
    if (isPhone() && side <= 568) {
        numberFont = UIFont::fontWithName(kBoldFont, 26);
        wordFont = UIFont::fontWithName(kRegularFont, 16);
    } else if (!isPhone()) {
        numberFont = UIFont::fontWithName(kBoldFont, 36);
        wordFont = UIFont::fontWithName(kRegularFont, 24);
    }
    // The whole text starts in the figure's font, and from the word's start to the end it takes
    // the word's font; for example, in 13% followed by the word, the word starts at 4.
    NSAttributedString attributed(text, { numberFont, UIColor::whiteColor() });
    attributed.addAttributes({ wordFont, UIColor::whiteColor() }, start, text.size() - start);
    m_wearLabel->setAttributedText(attributed);
}

void WearLevelViewController::setUpDescriptionLabel()
{
    m_descriptionLabel = std::make_shared<UILabel>();
    m_descriptionLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_descriptionLabel->setTextAlignment(NSTextAlignment::Center);
    m_descriptionLabel->setNumberOfLines(0);
    m_descriptionLabel->setTextColor(UIColor::whiteColor());
    m_descriptionLabel->setBackgroundColor(UIColor::colorWithWhite(1, 0.2));
    m_descriptionLabel->setAdjustsFontSizeToFitWidth(true);
    // Not fitted yet, because the stack whose width the fitting measures against does not exist at
    // this point; refreshData fits it later.
    updateDescriptionWithFontSize(isPhone() ? 20 : 24);
    view()->addSubview(m_descriptionLabel);
}

std::optional<NSAttributedString> WearLevelViewController::descriptionText(double size) const
{
    double h = m_health;
    double wear = 100 - h;
    std::string description;
    // Bands by health are over 95, over 90, over 80, over 70 and the rest; bands 2 and 3 put the
    // wear in twice. A health of 88 (wear 12) takes band 3, and an unknown health, held as 0,
    // takes band 5.
    if (h > 95)
        description = localized("BatteryWearLevelDescription1");
    else if (h > 90)
        description = platform::localizedStringWithNumbers(localized("BatteryWearLevelDescription2"), { wear, wear });
    else if (h > 80)
        description = platform::localizedStringWithNumbers(localized("BatteryWearLevelDescription3"), { wear, wear });
    else if (h > 70)
        description = localized("BatteryWearLevelDescription4");
    else
        description = localized("BatteryWearLevelDescription5");

    std::string hint = localized("TapHere");
    std::string text = description + "\n" + hint;
    // No text is made when the hint is empty or not found, and callers then keep the old
    // description.
    size_t start = hint.empty() ? std::string::npos : text.find(hint);
    if (start == std::string::npos)
        return std::nullopt;
    // The description is set in the regular font, and the hint, from its start to the end, in the
    // bold one, both at the given size.
    NSAttributedString attributed(text, { UIFont::fontWithName(kRegularFont, size), UIColor::whiteColor() });
    attributed.addAttributes(
        { UIFont::fontWithName(kBoldFont, size), UIColor::whiteColor() }, start, text.size() - start);
    return attributed;
}

void WearLevelViewController::updateDescriptionWithFontSize(double size)
{
    auto text = descriptionText(size);
    if (!text)
        return;
    // The size is recorded only when the text changes, so fitDescriptionFont starts from the size
    // actually shown.
    m_descriptionFontSize = size;
    m_descriptionLabel->setAttributedText(*text);
    // The button over the description says what the description says, for those who cannot see it.
    if (m_descriptionButton)
        m_descriptionButton->setAccessibilityLabel(text->string());
}

double WearLevelViewController::descriptionHeightAtFontSize(double size) const
{
    // An off-screen label with the same line count measures the height at a given size without
    // touching the shown label. Without a new text it measures the current one.
    UILabel measuring;
    measuring.setNumberOfLines(m_descriptionLabel->numberOfLines());
    if (auto text = descriptionText(size))
        measuring.setAttributedText(*text);
    else
        measuring.setAttributedText(m_descriptionLabel->attributedText());
    // Without a stack the width is 0.
    double width = m_stackView ? m_stackView->frame().width() : 0;
    return measuring.sizeThatFits({ width, CGFLOAT_MAX }).height;
}

double WearLevelViewController::fittedDescriptionFontSize(double size) const
{
    if (descriptionHeightAtFontSize(size) <= kDescriptionHeight)
        return size;
    // Too tall: the sizes from 19 down, whatever size the text started at.
    double tried = 20;
    // If 19 is too tall and 18 fits, the loop stops at 18. It never goes below the smallest size,
    // which is returned even if the text is still too tall.
    do
        --tried;
    while (tried > kSmallestDescriptionFontSize && descriptionHeightAtFontSize(tried) > kDescriptionHeight);
    return std::max(tried, kSmallestDescriptionFontSize);
}

void WearLevelViewController::fitDescriptionFont()
{
    updateDescriptionWithFontSize(fittedDescriptionFontSize(m_descriptionFontSize));
}

void WearLevelViewController::setUpStackView()
{
    // From top to bottom: ring, wear figure and description, centred across the stack with equal
    // gaps.
    m_stackView = std::make_shared<StackView>(std::vector<std::shared_ptr<UIView>> {
        m_progressView,
        m_wearLabel,
        m_descriptionLabel,
    });
    m_stackView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_stackView->setAxis(UILayoutConstraintAxis::Vertical);
    m_stackView->setDistribution(StackViewDistribution::EqualSpacing);
    m_stackView->setAlignment(StackViewAlignment::Center);
    m_stackView->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(m_stackView);
}

void WearLevelViewController::setUpDescriptionButton()
{
    // A custom button with no images and empty titles draws nothing, leaving only a tap area over
    // the description.
    m_descriptionButton = UIButton::buttonWithType(UIButtonType::Custom);
    m_descriptionButton->setBackgroundImage(nullptr, UIControlStateNormal);
    m_descriptionButton->setBackgroundImage(nullptr, UIControlStateHighlighted);
    m_descriptionButton->setTitle("", UIControlStateNormal);
    m_descriptionButton->setTitle("", UIControlStateHighlighted);
    // Starts with the description as it reads now; updateDescriptionWithFontSize keeps this label
    // in step later.
    m_descriptionButton->setAccessibilityLabel(m_descriptionLabel->text());
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    m_descriptionButton->addTarget(
        [weakSelf] {
            if (auto self = std::static_pointer_cast<WearLevelViewController>(weakSelf.lock()))
                self->descriptionTapped();
        },
        UIControlEventTouchUpInside);
    // Last, so that it lies over the stack and takes the taps on the description.
    view()->addSubview(m_descriptionButton);
}

void WearLevelViewController::descriptionTapped()
{
    // The description ends by asking what the wear means for the battery's time: the runtime page says.
    pageHost().goToPage(BatteryPageRuntime, true);
}

void WearLevelViewController::updateRingAppearance()
{
    // Ring width and status font follow the longer screen side. Phones up to 568 get 10/34, phones
    // of exactly 667 or 812 get 13/38, and phones of exactly 736 or 896 get 15/40. Every other
    // device gets 20/60.
    double side = longerScreenSide();
    double lineWidth = 20;
    double fontSize = 60;
    if (isPhone() && side <= 568) {
        lineWidth = 10;
        fontSize = 34;
    } else if (isPhone() && (side == 667 || side == 812)) {
        lineWidth = 13;
        fontSize = 38;
    } else if (isPhone() && (side == 736 || side == 896)) {
        lineWidth = 15;
        fontSize = 40;
    }
    m_progressView->setProgressLineWidth(lineWidth);
    m_progressView->setEmptyLineWidth(lineWidth);
    m_ringLabel->setFont(UIFont::fontWithName(kBoldFont, fontSize));
}

// Called once, from the first layout pass, which adds the stack's top constraint right after it.
void WearLevelViewController::setUpConstraints()
{
    auto page = view();
    bool phone = isPhone();
    // The ring's sizes are shares of its superview's width; for example, on a 355-point width, 0.7
    // in portrait gives a 248.5-point square.
    UIView* stack = m_progressView->superview();
    // The wear label is capped at 30 points on a phone and 50 elsewhere, the same heights
    // viewWillLayoutSubviews subtracts.
    page->addConstraint(heightAtMost(m_wearLabel.get(), phone ? 30 : 50));

    double landscapeShare = phone ? 0.25 : 0.4;
    auto ring = m_progressView.get();
    m_ringHeightLandscapeConstraint = constraint(
        ring, NSLayoutAttribute::Height, NSLayoutRelation::Equal, stack, NSLayoutAttribute::Width, landscapeShare, 0);
    m_ringWidthLandscapeConstraint = constraint(
        ring, NSLayoutAttribute::Width, NSLayoutRelation::Equal, stack, NSLayoutAttribute::Width, landscapeShare, 0);
    m_ringHeightPortraitConstraint
        = constraint(ring, NSLayoutAttribute::Height, NSLayoutRelation::Equal, stack, NSLayoutAttribute::Width, 0.7, 0);
    m_ringWidthPortraitConstraint
        = constraint(ring, NSLayoutAttribute::Width, NSLayoutRelation::Equal, stack, NSLayoutAttribute::Width, 0.7, 0);
    // Made inactive: every layout pass turns on the pair for the present orientation.
    page->addConstraints({ m_ringHeightLandscapeConstraint, m_ringWidthLandscapeConstraint,
        m_ringHeightPortraitConstraint, m_ringWidthPortraitConstraint });
    NSLayoutConstraint::deactivateConstraints({ m_ringHeightLandscapeConstraint, m_ringWidthLandscapeConstraint,
        m_ringHeightPortraitConstraint, m_ringWidthPortraitConstraint });

    page->addConstraint(heightAtMost(m_descriptionLabel.get(), kDescriptionHeight));
    // The stack sits 10 points in from the page's sides.
    page->addConstraints({
        constraint(m_stackView.get(), NSLayoutAttribute::Leading, NSLayoutRelation::Equal, page.get(),
            NSLayoutAttribute::Leading, 1, 10),
        constraint(m_stackView.get(), NSLayoutAttribute::Trailing, NSLayoutRelation::Equal, page.get(),
            NSLayoutAttribute::Trailing, 1, -10),
    });

    auto label = m_ringLabel.get();
    // The status word is centred in the ring in a square 0.8 of the ring's height.
    page->addConstraints({
        constraint(label, NSLayoutAttribute::CenterX, NSLayoutRelation::Equal, ring, NSLayoutAttribute::CenterX, 1, 0),
        constraint(label, NSLayoutAttribute::CenterY, NSLayoutRelation::Equal, ring, NSLayoutAttribute::CenterY, 1, 0),
        constraint(label, NSLayoutAttribute::Width, NSLayoutRelation::Equal, ring, NSLayoutAttribute::Height, 0.8, 0),
        constraint(label, NSLayoutAttribute::Height, NSLayoutRelation::Equal, ring, NSLayoutAttribute::Height, 0.8, 0),
    });

    // From iOS 11 the bottom follows the safe area; before that, the page's own edge.
    NSLayoutItem bottom
        = !systemVersionBelow("11.0") ? NSLayoutItem(&page->safeAreaLayoutGuide()) : NSLayoutItem(page.get());
    // The stack ends 10 points plus the banner's height above the bottom, so a 50-point banner
    // gives -60. Each layout pass sets this again from bannerHeight.
    m_stackBottomConstraint = constraint(m_stackView.get(), NSLayoutAttribute::Bottom, NSLayoutRelation::Equal, bottom,
        NSLayoutAttribute::Bottom, 1, -10 - pageHost().bannerHeight());
    page->addConstraint(m_stackBottomConstraint);
}

void WearLevelViewController::viewWillLayoutSubviews()
{
    BatteryPageBaseViewController::viewWillLayoutSubviews();
    auto page = view();
    bool phone = isPhone();
    bool portrait = isPortrait();

    // Below iOS 11 there are no safe-area insets to take off.
    double bottomInset = !systemVersionBelow("11.0") ? page->safeAreaInsets().bottom : 0;
    double width = page->frame().width();
    double height = page->frame().height();
    // The phone's estimate is 0.2 of the width in landscape although its ring constraints take 0.25.
    double ringEstimate = portrait ? width * 0.7 : width * (phone ? 0.2 : 0.4);
    auto navigationController = this->navigationController();
    double barHeight = navigationController ? navigationController->navigationBar()->frame().height() : 0;
    // This is the height left after the bottom inset, the description cap, the wear cap, the ring
    // estimate and the navigation bar. A third of it less 10, plus 20, is the stack's top, with 20
    // taken off in landscape. A free height of 190 gives (190 - 10) / 3 + 20 = 80 in portrait and
    // 60 in landscape.
    double free = height - bottomInset - kDescriptionHeight - (phone ? 30 : 50) - ringEstimate - barHeight;
    double top = (free - 10) / 3 + 20;
    if (!portrait)
        top -= 20;

    // Constraints are made on the first pass only, and the top constraint starts at this pass's
    // value.
    if (!m_didSetUpConstraints) {
        m_didSetUpConstraints = true;
        setUpConstraints();
        m_stackTopConstraint = constraint(m_stackView.get(), NSLayoutAttribute::Top, NSLayoutRelation::Equal,
            m_stackView->superview(), NSLayoutAttribute::Top, 1, top);
        page->addConstraint(m_stackTopConstraint);
    }

    // Each pass turns on the ring-size pair for the current orientation and turns off the other,
    // so a rotation swaps the ring's size.
    NSLayoutConstraint::activateConstraints(portrait
            ? std::vector { m_ringWidthPortraitConstraint, m_ringHeightPortraitConstraint }
            : std::vector { m_ringWidthLandscapeConstraint, m_ringHeightLandscapeConstraint });
    NSLayoutConstraint::deactivateConstraints(portrait
            ? std::vector { m_ringWidthLandscapeConstraint, m_ringHeightLandscapeConstraint }
            : std::vector { m_ringWidthPortraitConstraint, m_ringHeightPortraitConstraint });

    m_stackBottomConstraint->setConstant(-10 - pageHost().bannerHeight());
    if (m_stackTopConstraint->constant() != top)
        m_stackTopConstraint->setConstant(top);

    // The button covers the description exactly; held once, the constraints keep holding.
    if (m_descriptionButtonConstraints.empty()) {
        auto button = m_descriptionButton.get();
        auto description = m_descriptionLabel.get();
        for (auto edge : { NSLayoutAttribute::Leading, NSLayoutAttribute::Trailing, NSLayoutAttribute::Top,
                 NSLayoutAttribute::Bottom })
            m_descriptionButtonConstraints.push_back(
                constraint(button, edge, NSLayoutRelation::Equal, description, edge, 1, 0));
        page->addConstraints(m_descriptionButtonConstraints);
    }

    // The gradient is stretched over the page again on each pass, since layers do not follow
    // constraints.
    m_gradientLayer->setFrame(CGRectMake(0, 0, width, height));
}

void WearLevelViewController::viewDidLayoutSubviews()
{
    BatteryPageBaseViewController::viewDidLayoutSubviews();
    // Refreshing after each layout refits the description to the stack width now known.
    refreshData();
}

void WearLevelViewController::takeHealth()
{
    double health = BatteryDataManager::sharedInstance()->health();
    // Without either capacity the health is 0/0: the colours and the verdict already take it as the
    // lowest band, and so do the ring and the description; only the wear has no figure to show.
    m_healthKnown = !std::isnan(health);
    m_health = m_healthKnown ? health : 0;
}

void WearLevelViewController::refreshData()
{
    auto manager = BatteryDataManager::sharedInstance();
    // The manager is asked for fresh figures before the health is taken again.
    manager->refreshBatteryData();
    takeHealth();
    // An empty ring would look like a broken page; a battery reported at 0 shows a sliver.
    double ringValue = m_health == 0 ? 1.0 : m_health;
    updateRingLabel();
    // Fitted from 20 or 24 each time rather than from the stored size, so a description that
    // becomes shorter can get its full size back.
    updateDescriptionWithFontSize(fittedDescriptionFontSize(isPhone() ? 20 : 24));
    updateWearLabel();
    auto ring = m_progressView;
    // The ring moves to its new value over a quarter of a second.
    UIView::animateWithDuration(0.25, [&] { ring->setValue(ringValue); });
    m_gradientLayer->setColors(gradientColors());
    auto navigationController = this->navigationController();
    // Without a navigation controller, the manager gets no bar.
    manager->applyThemeToNavigationBar(navigationController ? navigationController->navigationBar() : nullptr);
}
