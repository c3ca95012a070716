#include "Statistics1Cell.h"

#include "StripedProgressBarColorProgress.h"

#include <FlatColors/FlatColors.h>
#include <UIKit/UIFont.h>

namespace {

std::shared_ptr<NSLayoutConstraint> constraint(const void* first, NSLayoutAttribute firstAttribute,
    NSLayoutRelation relation, const void* second, NSLayoutAttribute secondAttribute, double constant = 0)
{
    return NSLayoutConstraint::constraintWithItem(
        first, firstAttribute, relation, second, secondAttribute, 1, constant);
}

}

Statistics1Cell::Statistics1Cell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier))
    , m_topLeftLabel(std::make_shared<UILabel>(CGRectZero))
    , m_topRightLabel(std::make_shared<UILabel>(CGRectZero))
    , m_progressView(std::make_shared<StripedProgressBar>(CGRectZero))
{
    setBackgroundColor(UIColor::whiteColor());

    m_topLeftLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_topLeftLabel->setBackgroundColor(UIColor::clearColor());
    m_topLeftLabel->setTextColor(UIColor::blackColor());
    m_topLeftLabel->setTextAlignment(NSTextAlignment::Left);
    m_topLeftLabel->setAdjustsFontSizeToFitWidth(true);
    m_topLeftLabel->setLineBreakMode(NSLineBreakMode::ByTruncatingMiddle);

    m_topRightLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_topRightLabel->setBackgroundColor(UIColor::clearColor());
    m_topRightLabel->setTextColor(platform::flatColor(platform::FlatColorName::Grey, platform::FlatShade::Dark));
    m_topRightLabel->setTextAlignment(NSTextAlignment::Right);
    m_topRightLabel->setAdjustsFontSizeToFitWidth(true);

    m_progressView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_progressView->setType(StripedProgressBarType::Flat);
    m_progressView->setIndicatorTextDisplayMode(StripedProgressBarIndicatorTextDisplayMode::None);
    m_progressView->setProgressStretch(true);
    m_progressView->setStripesAnimationVelocity(0.25);
    m_progressView->setStripesOrientation(StripedProgressBarStripesOrientation::Vertical);
    setColoredProgress(*m_progressView, 0.5f, 0.8);

    updateFontSizes();

    contentView()->addSubview(m_topLeftLabel);
    contentView()->addSubview(m_topRightLabel);
    contentView()->addSubview(m_progressView);
}

void Statistics1Cell::updateFontSizes()
{
    m_topLeftLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleFootnote));
    m_topRightLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleFootnote));
    m_topLeftLabel->setMinimumScaleFactor(0.1);
}

void Statistics1Cell::updateConstraints()
{
    if (!m_didSetupConstraints) {
        auto* content = contentView().get();
        auto* left = m_topLeftLabel.get();
        auto* right = m_topRightLabel.get();
        auto* bar = m_progressView.get();
        content->setPreservesSuperviewLayoutMargins(true);
        setPreservesSuperviewLayoutMargins(true);
        left->setContentCompressionResistancePriority(UILayoutPriorityDefaultHigh, UILayoutConstraintAxis::Horizontal);
        right->setContentCompressionResistancePriority(UILayoutPriorityDefaultLow, UILayoutConstraintAxis::Horizontal);
        using A = NSLayoutAttribute;
        using R = NSLayoutRelation;
        content->addConstraints({
            constraint(left, A::Leading, R::Equal, content, A::LeadingMargin),
            constraint(right, A::Trailing, R::Equal, content, A::TrailingMargin),
            constraint(right, A::Leading, R::GreaterThanOrEqual, left, A::Trailing, 10),
            constraint(right, A::Width, R::GreaterThanOrEqual, nullptr, A::NotAnAttribute, 50),
            constraint(left, A::Top, R::Equal, content, A::TopMargin),
            constraint(right, A::Top, R::Equal, content, A::TopMargin),
            constraint(bar, A::Leading, R::Equal, content, A::LeadingMargin),
            constraint(bar, A::Trailing, R::Equal, content, A::TrailingMargin),
            constraint(bar, A::Top, R::Equal, left, A::Bottom, 10),
            constraint(bar, A::Bottom, R::Equal, content, A::BottomMargin),
            constraint(bar, A::Height, R::Equal, nullptr, A::NotAnAttribute, 16),
        });
        m_didSetupConstraints = true;
    }
    UITableViewCell::updateConstraints();
}
