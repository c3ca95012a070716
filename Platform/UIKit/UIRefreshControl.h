#pragma once

// The pull-to-refresh control of a table. A pull starts refreshing and sends value-changed.

#include "NSAttributedString.h"
#include "UIControl.h"

class UIRefreshControl : public UIControl {
public:
    UIRefreshControl() = default;

    void setAttributedTitle(std::optional<NSAttributedString> title) { m_attributedTitle = std::move(title); }
    bool isRefreshing() const { return m_refreshing; }
    void beginRefreshing() { m_refreshing = true; }
    void endRefreshing() { m_refreshing = false; }

    // The user pulls the table down: refreshing starts and the actions run. Ignored while refreshing.
    bool pull();

private:
    std::optional<NSAttributedString> m_attributedTitle;
    bool m_refreshing { false };
};
