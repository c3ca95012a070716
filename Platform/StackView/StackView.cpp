/*
 * Keeps an ordered list of arranged views beside the ordinary subviews. Adding a view moves it to
 * the end of that list and makes it a subview; removing it drops it from both.
 */
#include "StackView.h"

#include <algorithm>

StackView::StackView(std::vector<std::shared_ptr<UIView>> arrangedSubviews)
{
    for (auto& view : arrangedSubviews)
        addArrangedSubview(view);
}

void StackView::addArrangedSubview(const std::shared_ptr<UIView>& view)
{
    // Null views, and the stack itself, are ignored.
    if (!view || view.get() == this)
        return;
    // Erasing first means a view added twice appears once, at the end.
    m_arrangedSubviews.erase(
        std::remove(m_arrangedSubviews.begin(), m_arrangedSubviews.end(), view), m_arrangedSubviews.end());
    m_arrangedSubviews.push_back(view);
    addSubview(view);
}

void StackView::removeArrangedSubview(const std::shared_ptr<UIView>& view)
{
    auto it = std::find(m_arrangedSubviews.begin(), m_arrangedSubviews.end(), view);
    if (it == m_arrangedSubviews.end())
        return;
    m_arrangedSubviews.erase(it);
    // A view that has already moved under another superview stays there.
    if (view->superview() == this)
        view->removeFromSuperview();
}
