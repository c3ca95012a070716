#include "UIScrollView.h"

#include "UIRefreshControl.h"

bool UIRefreshControl::pull()
{
    if (m_refreshing || !isEnabled())
        return false;
    beginRefreshing();
    sendActionsForControlEvents(UIControlEventValueChanged);
    return true;
}

void UIScrollView::setRefreshControl(std::shared_ptr<UIRefreshControl> control)
{
    if (m_refreshControl)
        m_refreshControl->removeFromSuperview();
    m_refreshControl = std::move(control);
    if (m_refreshControl)
        addSubview(m_refreshControl);
}

std::shared_ptr<UIRefreshControl> UIScrollView::findRefreshControl() const
{
    if (m_refreshControl)
        return m_refreshControl;
    for (auto& subview : subviews()) {
        if (auto control = std::dynamic_pointer_cast<UIRefreshControl>(subview))
            return control;
    }
    return nullptr;
}
