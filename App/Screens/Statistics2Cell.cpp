#include "Statistics2Cell.h"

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

Statistics2Cell::Statistics2Cell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier))
    , m_topLeftLabel(std::make_shared<UILabel>(CGRectZero))
    , m_topRightLabel(std::make_shared<UILabel>(CGRectZero))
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
    m_topRightLabel->setTextColor(platform::flatColor(platform::FlatColorName::Grey));
    m_topRightLabel->setTextAlignment(NSTextAlignment::Right);
    m_topRightLabel->setAdjustsFontSizeToFitWidth(true);
    m_topRightLabel->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);

    updateFontSizes();

    contentView()->addSubview(m_topLeftLabel);
    contentView()->addSubview(m_topRightLabel);
}

void Statistics2Cell::updateFontSizes()
{
    m_topLeftLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleFootnote));
    m_topRightLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleSubheadline));
    m_topLeftLabel->setMinimumScaleFactor(0.25);
}

void Statistics2Cell::updateConstraints()
{
    if (!m_didSetupConstraints) {
        auto* content = contentView().get();
        auto* left = m_topLeftLabel.get();
        auto* right = m_topRightLabel.get();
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
            constraint(left, A::Top, R::Equal, content, A::TopMargin),
            constraint(right, A::Top, R::Equal, content, A::TopMargin),
            constraint(content, A::BottomMargin, R::GreaterThanOrEqual, left, A::Bottom),
            constraint(content, A::BottomMargin, R::GreaterThanOrEqual, right, A::Bottom),
            constraint(left, A::CenterY, R::Equal, content, A::CenterY),
            constraint(right, A::CenterY, R::Equal, content, A::CenterY),
            constraint(right, A::Width, R::GreaterThanOrEqual, nullptr, A::NotAnAttribute, 50),
        });
        m_didSetupConstraints = true;
    }
    UITableViewCell::updateConstraints();
}
