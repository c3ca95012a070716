/*
 * Holds the pieces both statistics cells use: a constraint maker, the labels' styling, and the
 * label constraints that each cell extends with its own before adding them in one call.
 */
#include "StatisticsCellLayout.h"

namespace StatisticsCellLayout {

// Items are untyped, so a label, a view or nullptr (for a constant size with NotAnAttribute) can
// be passed. The multiplier is always 1.
std::shared_ptr<NSLayoutConstraint> constraint(const void* first, NSLayoutAttribute firstAttribute,
    NSLayoutRelation relation, const void* second, NSLayoutAttribute secondAttribute, double constant)
{
    return NSLayoutConstraint::constraintWithItem(
        first, firstAttribute, relation, second, secondAttribute, 1, constant);
}

void setUpLabels(UITableViewCell& cell, UILabel& title, UILabel& value, UIColor valueColour)
{
    cell.setBackgroundColor(UIColor::whiteColor());

    // Autoresizing translation is turned off for both labels, since they are placed only by
    // constraints and translated ones would clash.
    title.setTranslatesAutoresizingMaskIntoConstraints(false);
    title.setBackgroundColor(UIColor::clearColor());
    title.setTextColor(UIColor::blackColor());
    title.setTextAlignment(NSTextAlignment::Left);
    title.setAdjustsFontSizeToFitWidth(true);
    title.setLineBreakMode(NSLineBreakMode::ByTruncatingMiddle);

    value.setTranslatesAutoresizingMaskIntoConstraints(false);
    value.setBackgroundColor(UIColor::clearColor());
    value.setTextColor(valueColour);
    value.setTextAlignment(NSTextAlignment::Right);
    value.setAdjustsFontSizeToFitWidth(true);
}

std::vector<std::shared_ptr<NSLayoutConstraint>> labelConstraints(UITableViewCell& cell, UILabel& title, UILabel& value)
{
    auto* content = cell.contentView().get();
    // Preserving the superview's margins on both the content view and the cell makes the Margin
    // attributes below follow the table's margins.
    content->setPreservesSuperviewLayoutMargins(true);
    cell.setPreservesSuperviewLayoutMargins(true);
    // When the two labels do not fit side by side, the value (at 250 against the title's 750) is
    // squeezed first, but never below its 50-point floor.
    title.setContentCompressionResistancePriority(UILayoutPriorityDefaultHigh, UILayoutConstraintAxis::Horizontal);
    value.setContentCompressionResistancePriority(UILayoutPriorityDefaultLow, UILayoutConstraintAxis::Horizontal);
    using A = NSLayoutAttribute;
    using R = NSLayoutRelation;
    // No bottom or vertical-centre constraint is included; each cell supplies its own.
    return {
        constraint(&title, A::Leading, R::Equal, content, A::LeadingMargin),
        constraint(&value, A::Trailing, R::Equal, content, A::TrailingMargin),
        constraint(&value, A::Leading, R::GreaterThanOrEqual, &title, A::Trailing, 10),
        constraint(&value, A::Width, R::GreaterThanOrEqual, nullptr, A::NotAnAttribute, 50),
        constraint(&title, A::Top, R::Equal, content, A::TopMargin),
        constraint(&value, A::Top, R::Equal, content, A::TopMargin),
    };
}

}
