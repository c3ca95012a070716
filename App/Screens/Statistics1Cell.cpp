/*
 * Builds the cell's two labels and its striped bar, gives the labels the look shared with the
 * other statistics cell, and starts the bar at a placeholder value before adding all three to the
 * content view. The layout is made once, on the first updateConstraints, from the shared label
 * constraints plus the bar's own. updateFontSizes can be called again at any time.
 */
#include "Statistics1Cell.h"

#include "StatisticsCellLayout.h"
#include "StripedProgressBarColorProgress.h"

#include <FlatColors/FlatColors.h>
#include <UIKit/UIFont.h>

Statistics1Cell::Statistics1Cell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier))
    , m_topLeftLabel(std::make_shared<UILabel>(CGRectZero))
    , m_topRightLabel(std::make_shared<UILabel>(CGRectZero))
    , m_progressView(std::make_shared<StripedProgressBar>(CGRectZero))
{
    StatisticsCellLayout::setUpLabels(*this, *m_topLeftLabel, *m_topRightLabel,
        platform::flatColor(platform::FlatColorName::Grey, platform::FlatShade::Dark));

    // The bar is placed only by constraints, so translated autoresizing constraints would clash
    // with them.
    m_progressView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_progressView->setType(StripedProgressBarType::Flat);
    m_progressView->setIndicatorTextDisplayMode(StripedProgressBarIndicatorTextDisplayMode::None);
    m_progressView->setProgressStretch(true);
    m_progressView->setStripesAnimationVelocity(0.25);
    m_progressView->setStripesOrientation(StripedProgressBarStripesOrientation::Vertical);
    // With min 0.8, progress 0.5 leaves 0.5 remaining, so the hue is 0.8 x -750 x 0.5 + 120 =
    // -180, which is clamped to 0: red.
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
    // Only the title may shrink, down to a tenth of its font size; the value's scale factor is not
    // set here.
    m_topLeftLabel->setMinimumScaleFactor(0.1);
}

void Statistics1Cell::updateConstraints()
{
    // updateConstraints runs many times, and the flag keeps the constraints from being added
    // twice. Clearing it through setDidSetupConstraints would add a second set.
    if (!m_didSetupConstraints) {
        auto* content = contentView().get();
        auto* left = m_topLeftLabel.get();
        auto* bar = m_progressView.get();
        auto constraints = StatisticsCellLayout::labelConstraints(*this, *m_topLeftLabel, *m_topRightLabel);
        using A = NSLayoutAttribute;
        using R = NSLayoutRelation;
        using StatisticsCellLayout::constraint;
        // The bar runs from margin to margin, 10 points under the title and down to the bottom
        // margin, at 16 points high. The cell is therefore top margin + title + 10 + 16 + bottom
        // margin tall.
        constraints.insert(constraints.end(),
            {
                constraint(bar, A::Leading, R::Equal, content, A::LeadingMargin),
                constraint(bar, A::Trailing, R::Equal, content, A::TrailingMargin),
                constraint(bar, A::Top, R::Equal, left, A::Bottom, 10),
                constraint(bar, A::Bottom, R::Equal, content, A::BottomMargin),
                constraint(bar, A::Height, R::Equal, nullptr, A::NotAnAttribute, 16),
            });
        content->addConstraints(constraints);
        m_didSetupConstraints = true;
    }
    UITableViewCell::updateConstraints();
}
