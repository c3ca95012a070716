#pragma once

// An on/off switch. The user's flip (toggle) changes the state and sends value-changed; setOn from
// code sends nothing, as on the platform. Shows in the screen's snapshot as "(on)" or "(off)".

#include "UIControl.h"

class UISwitch : public UIControl {
public:
    using UIControl::UIControl;

    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);
    // The user flips the switch; false when it is disabled.
    bool toggle();

    std::string snapshotText() const override { return m_on ? "(on)" : "(off)"; }

private:
    bool m_on { false };
};
