#include "UIControl.h"

void UIControl::addTarget(std::function<void()> action, unsigned controlEvents)
{
    if (action)
        m_targets.push_back({ std::move(action), controlEvents });
}

void UIControl::sendActionsForControlEvents(unsigned controlEvents)
{
    // A copy, so that an action may add targets or release the control's last owner.
    auto targets = m_targets;
    auto keepAlive = weak_from_this().lock();
    for (auto& target : targets) {
        if (target.events & controlEvents)
            target.action();
    }
}
