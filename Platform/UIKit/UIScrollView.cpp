/*
 * Holds the user gestures of scrolling: a refresh control's pull, finding that control among the
 * subviews, and paging the content.
 */
#include "UIScrollView.h"

#include "UIRefreshControl.h"

#include <algorithm>
#include <cmath>

bool UIRefreshControl::pull()
{
    if (m_refreshing || !isEnabled())
        return false;
    beginRefreshing();
    sendActionsForControlEvents(UIControlEventValueChanged);
    return true;
}

std::shared_ptr<UIRefreshControl> UIScrollView::findRefreshControl() const
{
    for (auto& subview : subviews()) {
        if (auto control = std::dynamic_pointer_cast<UIRefreshControl>(subview))
            return control;
    }
    return nullptr;
}

bool UIScrollView::scrollByPages(int pages, double pageHeight)
{
    // With a line height of 18 and a frame of 500, the page becomes floor(500 / 18) * 18 = 486. At
    // least one line is always moved.
    double page = pageHeight > 0 ? std::min(pageHeight, frame().height()) : frame().height();
    if (m_scrollLineHeight > 0)
        page = std::max(1.0, std::floor(page / m_scrollLineHeight)) * m_scrollLineHeight;
    double bottom = std::max(0.0, m_contentSize.height - frame().height());
    if (m_scrollLineHeight > 0)
        bottom = std::ceil(bottom / m_scrollLineHeight) * m_scrollLineHeight;
    double y = std::clamp(m_contentOffset.y + pages * page, 0.0, bottom);
    if (y == m_contentOffset.y)
        return false;
    setContentOffset({ m_contentOffset.x, y });
    return true;
}
