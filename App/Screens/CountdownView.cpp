/*
 * Builds the countdown view from a spinner and a label placed on the same spot. Each is added as a
 * subview and held by constraints that centre it and keep its edges inside the view. Both start at
 * alpha 0. hideText then animates their alphas in opposite directions, so after its fade exactly
 * one of them shows.
 */
#include "CountdownView.h"

#include <Foundation/NSBundle.h>
#include <UIKit/UIFont.h>

namespace {

constexpr char kNextReadingInKey[] = "NextReadingIn";

}

CountdownView::CountdownView()
    : UIView(CGRectZero)
{
    initCountdownIndicator();
    initCountdownLabel();
    // What a screen reader (and the device's terminal) says before the number, in the app's language.
    setAccessibilityLabel(NSBundle::mainBundle()->localizedStringForKey(kNextReadingInKey, ""));
}

void CountdownView::pinInside(UIView& child)
{
    // Each constraint ties the child's attribute to the same attribute of this view with
    // multiplier 1 and constant 0, so the relation alone decides. The inequalities let the child
    // be smaller than the view but never spill out of it, and the two Equal ones centre it.
    auto constraint = [&](NSLayoutAttribute attribute, NSLayoutRelation relation) {
        return NSLayoutConstraint::constraintWithItem(&child, attribute, relation, this, attribute, 1, 0);
    };
    addConstraints({
        constraint(NSLayoutAttribute::Top, NSLayoutRelation::GreaterThanOrEqual),
        constraint(NSLayoutAttribute::Bottom, NSLayoutRelation::LessThanOrEqual),
        constraint(NSLayoutAttribute::Leading, NSLayoutRelation::GreaterThanOrEqual),
        constraint(NSLayoutAttribute::Trailing, NSLayoutRelation::LessThanOrEqual),
        constraint(NSLayoutAttribute::CenterX, NSLayoutRelation::Equal),
        constraint(NSLayoutAttribute::CenterY, NSLayoutRelation::Equal),
    });
}

void CountdownView::initCountdownIndicator()
{
    m_countdownIndicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
    m_countdownIndicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    // It spins for the view's whole life; only its alpha changes.
    m_countdownIndicator->startAnimating();
    m_countdownIndicator->setAlpha(0);
    addSubview(m_countdownIndicator);
    pinInside(*m_countdownIndicator);
}

void CountdownView::initCountdownLabel()
{
    m_countdownLabel = std::make_shared<UILabel>();
    m_countdownLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_countdownLabel->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleSubheadline));
    m_countdownLabel->setTextColor(UIColor::whiteColor());
    m_countdownLabel->setAlpha(0);
    addSubview(m_countdownLabel);
    pinInside(*m_countdownLabel);
}

void CountdownView::hideText(bool hide)
{
    auto label = m_countdownLabel;
    auto indicator = m_countdownIndicator;
    // Both alphas change in one animation of kFadeDuration, so the two fades run in step. With
    // hide false the label reaches 1 while the spinner reaches 0.
    UIView::animateWithDuration(kFadeDuration, [&] {
        label->setAlpha(hide ? 0 : 1);
        indicator->setAlpha(hide ? 1 : 0);
    });
}
