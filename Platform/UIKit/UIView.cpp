#include "UIView.h"

#include "AnimationRecorder.h"
#include "UIFont.h"
#include "UIViewController.h"
#include "UIWindow.h"

#include <Foundation/Assert.h>
#include <Foundation/ProcessState.h>

#include <algorithm>

namespace platform {

namespace {
    ProcessStateReset s_forgetAnimations([] { AnimationRecorder::shared().clear(); });
}

AnimationRecorder& AnimationRecorder::shared()
{
    static auto* s_recorder = new AnimationRecorder;
    return *s_recorder;
}

void AnimationRecorder::record(AnimationRecord record)
{
    std::function<void(const AnimationRecord&)> observer;
    {
        std::lock_guard guard(m_lock);
        m_records.push_back(record);
        observer = m_observer;
    }
    if (observer)
        observer(record);
}

void AnimationRecorder::setObserver(std::function<void(const AnimationRecord&)> observer)
{
    std::lock_guard guard(m_lock);
    m_observer = std::move(observer);
}

std::vector<AnimationRecord> AnimationRecorder::records() const
{
    std::lock_guard guard(m_lock);
    return m_records;
}

void AnimationRecorder::clear()
{
    std::lock_guard guard(m_lock);
    m_records.clear();
    m_observer = nullptr;
}

}

UIView::UIView(CGRect frame)
    : m_frame(frame)
    , m_readableContentGuide("readableContent", [this] {
        constexpr double kReadableWidthAtDefaultSize = 672;
        double readableWidth = kReadableWidthAtDefaultSize
            * UIFont::preferredFontForTextStyle(UIFontTextStyleBody).pointSize()
            / UIFont::systemFontOfSize(17).pointSize();
        double marginsWidth = std::max(0.0, m_frame.width() - m_layoutMargins.left - m_layoutMargins.right);
        double width = std::min(marginsWidth, readableWidth);
        double height = std::max(0.0, m_frame.height() - m_layoutMargins.top - m_layoutMargins.bottom);
        return CGRectMake(m_layoutMargins.left + (marginsWidth - width) / 2, m_layoutMargins.top, width, height);
    })
{
}

UIView::~UIView()
{
    for (auto& subview : m_subviews)
        subview->m_superview = nullptr;
}

void UIView::setFrame(CGRect frame)
{
    if (frame.size != m_frame.size)
        m_needsLayout = true;
    m_frame = frame;
}

const std::shared_ptr<CALayer>& UIView::layer() const
{
    if (!m_layer)
        m_layer = CALayer::layer();
    return m_layer;
}

std::optional<UIColor> UIView::tintColor() const
{
    for (auto* view = this; view; view = view->m_superview) {
        if (view->m_tintColor)
            return view->m_tintColor;
    }
    return std::nullopt;
}

std::shared_ptr<UIView> UIView::viewWithTag(long tag)
{
    if (m_tag == tag)
        return shared_from_this();
    for (auto& subview : m_subviews) {
        if (auto found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) { insertSubviewAtIndex(view, m_subviews.size()); }

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, size_t index)
{
    // The view tree belongs to the main thread; a background caller is a programming error.
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!view || view.get() == this)
        return;
    auto keepAlive = view;
    if (view->m_superview)
        view->removeFromSuperview();
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + long(index), view);
    view->m_superview = this;
    m_needsLayout = true;
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view)
{
    auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (it == m_subviews.end())
        return;
    m_subviews.erase(it);
    m_subviews.push_back(view);
}

void UIView::removeFromSuperview()
{
    auto* superview = m_superview;
    if (!superview)
        return;
    m_superview = nullptr;
    auto& siblings = superview->m_subviews;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& view) { return view.get() == this; });
    if (it != siblings.end())
        siblings.erase(it);
}

bool UIView::isDescendantOfView(const UIView* view) const
{
    for (auto* current = this; current; current = current->m_superview) {
        if (current == view)
            return true;
    }
    return false;
}

UIWindow* UIView::window() const
{
    const UIView* top = this;
    while (top->m_superview)
        top = top->m_superview;
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(top));
}

bool UIView::isEffectivelyHidden() const
{
    for (auto* view = this; view; view = view->m_superview) {
        if (view->m_hidden || view->m_alpha <= 0)
            return true;
    }
    return false;
}

float UIView::contentCompressionResistancePriorityForAxis(UILayoutConstraintAxis axis) const
{
    return m_compressionResistance[int(axis)];
}

void UIView::setContentCompressionResistancePriority(float priority, UILayoutConstraintAxis axis)
{
    m_compressionResistance[int(axis)] = priority;
}

float UIView::contentHuggingPriorityForAxis(UILayoutConstraintAxis axis) const { return m_hugging[int(axis)]; }

void UIView::setContentHuggingPriority(float priority, UILayoutConstraintAxis axis) { m_hugging[int(axis)] = priority; }

void UIView::addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint)
{
    if (!constraint)
        return;
    constraint->setActive(true);
    if (std::find(m_constraints.begin(), m_constraints.end(), constraint) == m_constraints.end())
        m_constraints.push_back(constraint);
    m_needsLayout = true;
}

void UIView::addConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    for (auto& constraint : constraints)
        addConstraint(constraint);
}

void UIView::removeConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint)
{
    auto it = std::find(m_constraints.begin(), m_constraints.end(), constraint);
    if (it == m_constraints.end())
        return;
    (*it)->setActive(false);
    m_constraints.erase(it);
}

void UIView::removeConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    for (auto& constraint : constraints)
        removeConstraint(constraint);
}

void UIView::invalidateIntrinsicContentSize()
{
    for (auto* view = this; view; view = view->m_superview)
        view->m_needsLayout = true;
}

void UIView::updateConstraintsIfNeeded()
{
    for (auto subview : std::vector(m_subviews))
        subview->updateConstraintsIfNeeded();
    if (m_needsUpdateConstraints)
        updateConstraints();
}

void UIView::layoutIfNeeded()
{
    // Keep the view alive: a controller's layout callback may replace it in its superview.
    auto keepAlive = weak_from_this().lock();
    updateConstraintsIfNeeded();
    if (m_needsLayout) {
        m_needsLayout = false;
        if (m_viewController)
            m_viewController->viewWillLayoutSubviews();
        for (auto& subview : m_subviews) {
            if (!subview->m_translatesAutoresizingMask && subview->m_frame.isEmpty())
                subview->setFrame(bounds());
        }
        layoutSubviews();
        if (m_viewController)
            m_viewController->viewDidLayoutSubviews();
    }
    for (auto subview : std::vector(m_subviews))
        subview->layoutIfNeeded();
}

void UIView::animateWithDuration(
    double duration, const std::function<void()>& animations, const std::function<void(bool)>& completion)
{
    animateWithDuration(duration, 0, UIViewAnimationOptionCurveEaseInOut, animations, completion);
}

void UIView::animateWithDuration(double duration, double delay, unsigned options,
    const std::function<void()>& animations, const std::function<void(bool)>& completion)
{
    platform::AnimationRecorder::shared().record({ duration, delay, options });
    if (animations)
        animations();
    if (completion)
        completion(true);
}
