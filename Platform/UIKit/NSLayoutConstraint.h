#pragma once

// A layout constraint as an object: first item and attribute, relation, second item and attribute,
// multiplier, constant and whether it is active. The headless screen's layout
// (ConstraintLayout.h) places a view by the equal constraints that fix it on an axis: edges, centres
// and sizes against its superview, a sibling or a guide.
//
//     view->addConstraint(NSLayoutConstraint::constraintWithItem(label.get(), NSLayoutAttribute::Leading,
//         NSLayoutRelation::Equal, view.get(), NSLayoutAttribute::LeadingMargin, 1, 0));

#include <Geometry/Geometry.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class NSLayoutAttribute {
    NotAnAttribute,
    Left,
    Right,
    Top,
    Bottom,
    Leading,
    Trailing,
    Width,
    Height,
    CenterX,
    CenterY,
    LastBaseline,
    FirstBaseline,
    LeftMargin,
    RightMargin,
    TopMargin,
    BottomMargin,
    LeadingMargin,
    TrailingMargin,
    CenterXWithinMargins,
    CenterYWithinMargins,
};

enum class NSLayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

enum class UILayoutConstraintAxis { Horizontal = 0, Vertical = 1 };

constexpr float UILayoutPriorityRequired = 1000;
constexpr float UILayoutPriorityDefaultHigh = 750;
constexpr float UILayoutPriorityDefaultLow = 250;

// An item of a constraint: a view or a layout guide, compared by identity.
using NSLayoutItem = const void*;

class NSLayoutConstraint {
public:
    static std::shared_ptr<NSLayoutConstraint> constraintWithItem(NSLayoutItem firstItem,
        NSLayoutAttribute firstAttribute, NSLayoutRelation relation, NSLayoutItem secondItem,
        NSLayoutAttribute secondAttribute, double multiplier, double constant);
    static void activateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>&);
    static void deactivateConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>&);

    NSLayoutItem firstItem() const { return m_firstItem; }
    NSLayoutAttribute firstAttribute() const { return m_firstAttribute; }
    NSLayoutRelation relation() const { return m_relation; }
    NSLayoutItem secondItem() const { return m_secondItem; }
    NSLayoutAttribute secondAttribute() const { return m_secondAttribute; }
    double multiplier() const { return m_multiplier; }

    double constant() const { return m_constant; }
    void setConstant(double constant) { m_constant = constant; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    const std::string& identifier() const { return m_identifier; }

private:
    NSLayoutItem m_firstItem { nullptr };
    NSLayoutAttribute m_firstAttribute { NSLayoutAttribute::NotAnAttribute };
    NSLayoutRelation m_relation { NSLayoutRelation::Equal };
    NSLayoutItem m_secondItem { nullptr };
    NSLayoutAttribute m_secondAttribute { NSLayoutAttribute::NotAnAttribute };
    double m_multiplier { 1 };
    double m_constant { 0 };
    bool m_active { false };
    std::string m_identifier;
};

// A rectangle that takes part in layout without being a view (the safe area, the top layout guide).
// A guide that its view places (the safe area, the readable content guide) knows its frame in the
// view's coordinates; the others report an empty one.
class UILayoutGuide {
public:
    explicit UILayoutGuide(std::string identifier, std::function<CGRect()> layoutFrame = nullptr)
        : m_identifier(std::move(identifier))
        , m_layoutFrame(std::move(layoutFrame))
    {
    }
    UILayoutGuide(const UILayoutGuide&) = delete;
    UILayoutGuide& operator=(const UILayoutGuide&) = delete;
    const std::string& identifier() const { return m_identifier; }
    CGRect layoutFrame() const { return m_layoutFrame ? m_layoutFrame() : CGRect {}; }

private:
    std::string m_identifier;
    std::function<CGRect()> m_layoutFrame;
};
