#pragma once

// A view that sends actions for control events (touch-up-inside, value changed). Targets are
// functions; a control keeps them for its life.

#include "UIView.h"

#include <functional>

enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventPrimaryActionTriggered = 1 << 13,
};

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

class UIControl : public UIView {
public:
    using UIView::UIView;

    void addTarget(std::function<void()> action, unsigned controlEvents);
    // Runs every action registered for any of the events, in the order they were added.
    void sendActionsForControlEvents(unsigned controlEvents);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }

private:
    struct Target {
        std::function<void()> action;
        unsigned events;
    };
    std::vector<Target> m_targets;
    bool m_enabled { true };
    bool m_selected { false };
};
