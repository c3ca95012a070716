/*
 * Builds constraints and switches groups of them on and off.
 */
#include "NSLayoutConstraint.h"

std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::constraintWithItem(NSLayoutItem firstItem,
    NSLayoutAttribute firstAttribute, NSLayoutRelation relation, NSLayoutItem secondItem,
    NSLayoutAttribute secondAttribute, double multiplier, double constant)
{
    auto constraint = std::make_shared<NSLayoutConstraint>();
    constraint->m_firstItem = firstItem;
    constraint->m_firstAttribute = firstAttribute;
    constraint->m_relation = relation;
    constraint->m_secondItem = secondItem;
    // Without a second item the second attribute is always NotAnAttribute, whatever was passed;
    // the new constraint starts inactive.
    constraint->m_secondAttribute = secondItem ? secondAttribute : NSLayoutAttribute::NotAnAttribute;
    constraint->m_multiplier = multiplier;
    constraint->m_constant = constant;
    return constraint;
}

void NSLayoutConstraint::activateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    // Null entries are skipped. Only the active flag changes, and the layout reads a constraint
    // only from some view's constraints() list.
    for (auto& constraint : constraints) {
        if (constraint)
            constraint->setActive(true);
    }
}

void NSLayoutConstraint::deactivateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    for (auto& constraint : constraints) {
        if (constraint)
            constraint->setActive(false);
    }
}
