#pragma once

// A scrolling view: content offset, size and insets, and whether the user may scroll it.

#include "UIView.h"

class UIRefreshControl;

class UIScrollView : public UIView {
public:
    using UIView::UIView;

    CGPoint contentOffset() const { return m_contentOffset; }
    void setContentOffset(CGPoint offset) { m_contentOffset = offset; }
    CGSize contentSize() const { return m_contentSize; }
    void setContentSize(CGSize size) { m_contentSize = size; }
    UIEdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(UIEdgeInsets inset)
    {
        m_contentInset = inset;
        setNeedsLayout();
    }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVertical = shows; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }

    // The height of a line of the content when it is text (0 otherwise): a page of scrolling moves by
    // whole lines, so a snapshot's lines follow one another from page to page.
    void setScrollLineHeight(double height) { m_scrollLineHeight = height; }
    double scrollLineHeight() const { return m_scrollLineHeight; }
    // Moves the content by a page (the visible height, or `pageHeight` where what shows of the view
    // is less than its frame, in whole lines where it has lines) down (pages > 0) or up, kept within
    // the content; false when it cannot move that way.
    bool scrollByPages(int pages, double pageHeight = 0);

    // The first refresh control among the subviews.
    std::shared_ptr<UIRefreshControl> findRefreshControl() const;

private:
    CGPoint m_contentOffset;
    CGSize m_contentSize;
    UIEdgeInsets m_contentInset;
    bool m_scrollEnabled { true };
    bool m_showsVertical { true };
    bool m_pagingEnabled { false };
    double m_scrollLineHeight { 0 };
};
