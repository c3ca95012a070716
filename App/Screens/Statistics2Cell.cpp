/*
 * Builds a title label and a value label with the shared statistics look and adds them to the
 * content view; with no bar, the labels alone decide the cell's height. Constraints are made once,
 * on the first updateConstraints, and updateFontSizes can be called again whenever the text size
 * changes.
 */
#include "Statistics2Cell.h"

#include "StatisticsCellLayout.h"

#include <FlatColors/FlatColors.h>
#include <UIKit/UIFont.h>

Statistics2Cell::Statistics2Cell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier))
    , m_topLeftLabel(std::make_shared<UILabel>(CGRectZero))
    , m_topRightLabel(std::make_shared<UILabel>(CGRectZero))
{
    StatisticsCellLayout::setUpLabels(
        *this, *m_topLeftLabel, *m_topRightLabel, platform::flatColor(platform::FlatColorName::Grey));
    // setUpLabels leaves the value's line break mode alone; here a long value is cut at its end.
    m_topRightLabel->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);

    updateFontSizes();

    contentView()->addSubview(m_topLeftLabel);
    contentView()->addSubview(m_topRightLabel);
}

void Statistics2Cell::updateFontSizes()
{
    m_topLeftLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleFootnote));
    m_topRightLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleSubheadline));
    // The title may shrink to a quarter of its font size, while the value keeps its larger
    // subheadline size.
    m_topLeftLabel->setMinimumScaleFactor(0.25);
}

void Statistics2Cell::updateConstraints()
{
    if (!m_didSetupConstraints) {
        auto* content = contentView().get();
        auto* left = m_topLeftLabel.get();
        auto* right = m_topRightLabel.get();
        auto constraints = StatisticsCellLayout::labelConstraints(*this, *m_topLeftLabel, *m_topRightLabel);
        using A = NSLayoutAttribute;
        using R = NSLayoutRelation;
        using StatisticsCellLayout::constraint;
        // Besides the shared top-margin pins, each label is centred vertically and must end above
        // the bottom margin.
        constraints.insert(constraints.end(),
            {
                constraint(content, A::BottomMargin, R::GreaterThanOrEqual, left, A::Bottom),
                constraint(content, A::BottomMargin, R::GreaterThanOrEqual, right, A::Bottom),
                constraint(left, A::CenterY, R::Equal, content, A::CenterY),
                constraint(right, A::CenterY, R::Equal, content, A::CenterY),
            });
        content->addConstraints(constraints);
        m_didSetupConstraints = true;
    }
    UITableViewCell::updateConstraints();
}
