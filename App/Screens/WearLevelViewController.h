#pragma once

// Page 1 of the page container, the wear-level page: a ring filled to the battery's health with the
// wear verdict inside, the wear in percent and a description of what it means, stacked over a
// gradient of the two health colours. The description ends with a hint; tapping it opens the runtime
// page. The page reads the battery when it appears, after every layout pass, on its refresh button and
// on each announced reading while it is shown.
//
// Layout passes and refreshes feed each other (a refresh after a pass changes texts, and changed texts
// ask for a pass), so the refresh only touches what changed: once the figures are steady a pass leaves
// the page as it was and asks for no other.

#include "BatteryPageBaseViewController.h"

#include <CircularProgressRing/CircularProgressRing.h>
#include <QuartzCore/CALayer.h>
#include <StackView/StackView.h>
#include <UIKit/UIButton.h>
#include <UIKit/UILabel.h>

class WearLevelViewController : public BatteryPageBaseViewController {
public:
    explicit WearLevelViewController(std::shared_ptr<PageHost> = PageHost::detached());

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    // A reading announced while the page is shown: the page redraws at once.
    void batteryDataRefreshed() override;
    void setUpConstraints();
    void setUpStackView();
    void setUpViews();
    void refreshData();
    void setUpGradientLayer();
    std::vector<CGColorRef> gradientColors() const;
    void fitDescriptionFont();
    void setUpRingView();
    void setUpRingLabel();
    void updateRingLabel();
    void setUpWearLabel();
    void updateWearLabel();
    void setUpDescriptionLabel();
    void updateDescriptionWithFontSize(double size);
    void setUpDescriptionButton();
    void descriptionTapped();
    void updateRingAppearance();

    const std::shared_ptr<UILabel>& ringLabel() const { return m_ringLabel; }
    const std::shared_ptr<UILabel>& wearLabel() const { return m_wearLabel; }
    const std::shared_ptr<UILabel>& descriptionLabel() const { return m_descriptionLabel; }
    const std::shared_ptr<CircularProgressRing>& progressView() const { return m_progressView; }
    const std::shared_ptr<CAGradientLayer>& gradientLayer() const { return m_gradientLayer; }
    double health() const { return m_health; }
    void setHealth(double health) { m_health = health; }
    const std::shared_ptr<StackView>& stackView() const { return m_stackView; }
    const std::shared_ptr<UIButton>& descriptionButton() const { return m_descriptionButton; }
    bool didSetUpConstraints() const { return m_didSetUpConstraints; }
    const std::shared_ptr<NSLayoutConstraint>& ringWidthPortraitConstraint() const
    {
        return m_ringWidthPortraitConstraint;
    }
    const std::shared_ptr<NSLayoutConstraint>& ringWidthLandscapeConstraint() const
    {
        return m_ringWidthLandscapeConstraint;
    }
    const std::shared_ptr<NSLayoutConstraint>& ringHeightPortraitConstraint() const
    {
        return m_ringHeightPortraitConstraint;
    }
    const std::shared_ptr<NSLayoutConstraint>& ringHeightLandscapeConstraint() const
    {
        return m_ringHeightLandscapeConstraint;
    }
    const std::shared_ptr<NSLayoutConstraint>& stackTopConstraint() const { return m_stackTopConstraint; }
    const std::shared_ptr<NSLayoutConstraint>& stackBottomConstraint() const { return m_stackBottomConstraint; }

    // The description's largest height, in points.
    static constexpr double kDescriptionHeight = 80;
    // The smallest description font the fitting tries; a text too long for 80 points even at this size
    // stays at it (the label's own shrinking then has the last word).
    static constexpr double kSmallestDescriptionFontSize = 8;

private:
    bool isPhone() const;
    // The page's copy of the manager's health; a health that is not a number counts as 0.
    void takeHealth();
    // The description paragraph with the tap hint at `size`; nullopt when the hint cannot be found in it.
    std::optional<NSAttributedString> descriptionText(double size) const;
    // The font size at which the description fits kDescriptionHeight at the stack's width: `size` when
    // it fits there, else the first of 19, 18, ... that fits, but never below the smallest size. The
    // sizes are tried on a measuring label, so the shown one changes at most once.
    double fittedDescriptionFontSize(double size) const;
    double descriptionHeightAtFontSize(double size) const;

    std::shared_ptr<UILabel> m_ringLabel;
    std::shared_ptr<UILabel> m_wearLabel;
    std::shared_ptr<UILabel> m_descriptionLabel;
    std::shared_ptr<CircularProgressRing> m_progressView;
    std::shared_ptr<CAGradientLayer> m_gradientLayer;
    double m_health { 0 };
    // No full-charge or design capacity to divide: the page draws as for a health of 0 but shows no
    // wear figure.
    bool m_healthKnown { true };
    std::shared_ptr<StackView> m_stackView;
    std::shared_ptr<UIButton> m_descriptionButton;
    bool m_didSetUpConstraints { false };
    double m_descriptionFontSize { 0 };
    std::shared_ptr<NSLayoutConstraint> m_ringWidthPortraitConstraint;
    std::shared_ptr<NSLayoutConstraint> m_ringWidthLandscapeConstraint;
    std::shared_ptr<NSLayoutConstraint> m_ringHeightPortraitConstraint;
    std::shared_ptr<NSLayoutConstraint> m_ringHeightLandscapeConstraint;
    std::shared_ptr<NSLayoutConstraint> m_stackTopConstraint;
    std::shared_ptr<NSLayoutConstraint> m_stackBottomConstraint;
    std::vector<std::shared_ptr<NSLayoutConstraint>> m_descriptionButtonConstraints;
};
