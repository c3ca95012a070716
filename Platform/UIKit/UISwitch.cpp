/*
 * Flips the state only while enabled, then sends value-changed.
 */
#include "UISwitch.h"

void UISwitch::setOn(bool on, bool) { m_on = on; }

bool UISwitch::toggle()
{
    if (!isEnabled())
        return false;
    m_on = !m_on;
    sendActionsForControlEvents(UIControlEventValueChanged);
    return true;
}
