/*
 * Creates alerts and carries out the choice of an action: the alert is dismissed first, then the
 * action's handler runs.
 */
#include "UIAlertController.h"

std::shared_ptr<UIAlertController> UIAlertController::alertControllerWithTitle(
    std::optional<std::string> title, std::optional<std::string> message, UIAlertControllerStyle style)
{
    auto alert = std::make_shared<UIAlertController>();
    alert->m_title = std::move(title);
    alert->m_message = std::move(message);
    alert->m_style = style;
    return alert;
}

bool UIAlertController::chooseActionAtIndex(size_t index)
{
    // A bad or disabled index changes nothing; the alert stays on screen.
    if (index >= m_actions.size() || !m_actions[index]->isEnabled())
        return false;
    // Keeps the alert alive through its own dismissal and the handler.
    auto keepAlive = shared_from_this();
    auto action = m_actions[index];
    dismissViewControllerAnimated(true);
    if (action->handler())
        action->handler()(*action);
    return true;
}
