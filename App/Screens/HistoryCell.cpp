/*
 * Lays out a history cell: a grey band holding the header label, and below it a caption label on
 * the left and a figures label on the right. The constructor styles the four subviews, adds them
 * to the content view, sets their fonts, then calls updateConstraints. updateConstraints adds the
 * constraints only on its first call, guarded by a flag. The band starts at the cell's top and
 * overhangs both sides by 100 points. The header sits 15 below the band's top and 10 above its
 * bottom, and the figures sit 10 below the band and 10 above the cell's bottom.
 */
#include "HistoryCell.h"

#include "StatisticsCellLayout.h"

#include <FlatColors/FlatColors.h>
#include <UIKit/UIFont.h>

namespace {

using StatisticsCellLayout::constraint;

// How far the band reaches past each side of the cell, so it spans the screen whatever the margins.
constexpr double kBandOverhang = 100;

}

HistoryCell::HistoryCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier))
    , m_headerLabel(std::make_shared<UILabel>())
    , m_leftLabel(std::make_shared<UILabel>())
    , m_rightLabel(std::make_shared<UILabel>())
    , m_headerBackgroundView(std::make_shared<UIView>())
{
    // A line count of 0 lets a long day title wrap over as many lines as it needs.
    m_headerLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_headerLabel->setTextColor(platform::flatColor(platform::FlatColorName::Black));
    m_headerLabel->setNumberOfLines(0);
    m_headerLabel->setLineBreakMode(NSLineBreakMode::ByWordWrapping);

    m_leftLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_leftLabel->setTextColor(UIColor::blackColor());
    m_leftLabel->setNumberOfLines(2);
    // Required horizontal compression resistance keeps the captions at full width, so the figures
    // label gives way instead.
    m_leftLabel->setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxis::Horizontal);

    m_rightLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_rightLabel->setTextColor(platform::flatColor(platform::FlatColorName::Grey, platform::FlatShade::Dark));
    m_rightLabel->setNumberOfLines(2);
    m_rightLabel->setTextAlignment(NSTextAlignment::Right);
    // When the figures label is squeezed, its font shrinks rather than the text being truncated.
    m_rightLabel->setAdjustsFontSizeToFitWidth(true);

    m_headerBackgroundView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_headerBackgroundView->setBackgroundColor(platform::colorWithHexString("efeff4"));

    // The band is added first so the header label is drawn on top of it.
    contentView()->addSubview(m_headerBackgroundView);
    contentView()->addSubview(m_headerLabel);
    contentView()->addSubview(m_leftLabel);
    contentView()->addSubview(m_rightLabel);

    // Fonts come from Dynamic Type here and again whenever the page configures the cell.
    updateFontSizes();
    updateConstraints();
}

void HistoryCell::updateFontSizes()
{
    m_headerLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleCaption1));
    m_leftLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleFootnote));
    m_rightLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleSubheadline));
}

void HistoryCell::updateConstraints()
{
    // The flag prevents repeated layout passes from adding duplicate constraints.
    if (!m_didSetupConstraints) {
        auto* content = contentView().get();
        // Preserving the superview's margins makes LeadingMargin and TrailingMargin follow the
        // table's margins.
        content->setPreservesSuperviewLayoutMargins(true);
        setPreservesSuperviewLayoutMargins(true);
        auto* band = m_headerBackgroundView.get();
        auto* header = m_headerLabel.get();
        auto* left = m_leftLabel.get();
        auto* right = m_rightLabel.get();
        using A = NSLayoutAttribute;
        using R = NSLayoutRelation;
        content->addConstraints({
            constraint(band, A::Top, R::Equal, content, A::Top),
            constraint(band, A::Leading, R::Equal, content, A::Leading, -kBandOverhang),
            constraint(band, A::Trailing, R::Equal, content, A::Trailing, kBandOverhang),
            constraint(header, A::Top, R::Equal, band, A::Top, 15),
            constraint(header, A::Bottom, R::Equal, band, A::Bottom, -10),
            constraint(header, A::Leading, R::Equal, content, A::LeadingMargin),
            constraint(header, A::Trailing, R::Equal, content, A::TrailingMargin),
            constraint(left, A::Leading, R::Equal, content, A::LeadingMargin),
            constraint(left, A::Trailing, R::Equal, right, A::Leading, -10),
            constraint(left, A::CenterY, R::Equal, right, A::CenterY),
            constraint(right, A::Top, R::Equal, band, A::Bottom, 10),
            constraint(right, A::Trailing, R::Equal, content, A::TrailingMargin),
            constraint(right, A::Bottom, R::Equal, content, A::Bottom, -10),
        });
        m_didSetupConstraints = true;
    }
    // The base implementation runs on every call, including after the first.
    UITableViewCell::updateConstraints();
}
