#pragma once

// A view that lines up its arranged subviews along one axis (an outside kit). Arranging a view makes
// it a subview, in the order arranged; taking it out of the arrangement also takes it out of the
// stack. The headless screen has no constraint solver, so the stack keeps the order and the settings
// for the layout, and the snapshot shows the arranged views one after the other.
//
//     auto stack = std::make_shared<StackView>(std::vector<std::shared_ptr<UIView>> { ring, label });
//     stack->setAxis(UILayoutConstraintAxis::Vertical);
//     stack->setAlignment(StackViewAlignment::Center);

#include <UIKit/UIView.h>

#include <vector>

enum class StackViewDistribution {
    Fill = 0,
    FillEqually = 1,
    FillProportionally = 2,
    EqualSpacing = 3,
    EqualCentering = 4
};
enum class StackViewAlignment { Fill = 0, Leading = 1, Center = 3, Trailing = 4 };

class StackView : public UIView {
public:
    explicit StackView(std::vector<std::shared_ptr<UIView>> arrangedSubviews = {});

    const std::vector<std::shared_ptr<UIView>>& arrangedSubviews() const { return m_arrangedSubviews; }
    // Arranges the view last (moving it from wherever it was).
    void addArrangedSubview(const std::shared_ptr<UIView>&);
    // Takes the view out of the arrangement and out of the stack.
    void removeArrangedSubview(const std::shared_ptr<UIView>&);

    UILayoutConstraintAxis axis() const { return m_axis; }
    void setAxis(UILayoutConstraintAxis axis) { m_axis = axis; }
    void setDistribution(StackViewDistribution distribution) { m_distribution = distribution; }
    void setAlignment(StackViewAlignment alignment) { m_alignment = alignment; }
    double spacing() const { return m_spacing; }

private:
    std::vector<std::shared_ptr<UIView>> m_arrangedSubviews;
    UILayoutConstraintAxis m_axis { UILayoutConstraintAxis::Horizontal };
    StackViewDistribution m_distribution { StackViewDistribution::Fill };
    StackViewAlignment m_alignment { StackViewAlignment::Fill };
    double m_spacing { 0 };
};
