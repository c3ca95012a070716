/*
 * Implements the base view: a frame, an ordered subview list with a raw back pointer to the
 * superview, constraints, and three layout guides computed on demand from the frame and insets.
 * layoutIfNeeded walks the tree top-down. Constraints update first, then constraint-placed
 * subviews get frames, then layoutSubviews and the controller callbacks run, then each subview
 * repeats the pass. systemLayoutSizeFittingSize propagates vertical equality constraints to find a
 * fitting height. Animations apply at once, and the shared recorder only logs their parameters and
 * passes them to an observer.
 */
#include "UIView.h"

#include "AnimationRecorder.h"
#include "ConstraintLayout.h"
#include "UIFont.h"
#include "UIViewController.h"
#include "UIWindow.h"

#include <Base/Assert.h>
#include <Base/ProcessState.h>

#include <algorithm>
#include <map>

namespace platform {

namespace {
    // Registered with ProcessStateReset so that a reset clears the shared recorder's records and
    // its observer.
    ProcessStateReset s_forgetAnimations([] { AnimationRecorder::shared().clear(); });
}

AnimationRecorder& AnimationRecorder::shared()
{
    // Allocated once and never deleted, so the recorder stays usable during static destruction;
    // the function-local static makes the first creation thread-safe.
    static auto* s_recorder = new AnimationRecorder;
    return *s_recorder;
}

void AnimationRecorder::record(AnimationRecord record)
{
    // The observer is copied under the lock and called after the lock is released, so an observer
    // that calls back into the recorder does not try to take the lock while it is held.
    std::function<void(const AnimationRecord&)> observer;
    {
        std::lock_guard guard(m_lock);
        // Records are stored only when keepingRecordsForTests() allows it; the observer is
        // notified either way.
        if (keepingRecordsForTests())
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
    // Clearing also drops the observer, so any observer must be set again after a clear.
    m_observer = nullptr;
}

}

// Each guide's frame is read from the view's current frame and insets whenever it is asked for,
// with widths and heights clamped at 0. For example, a 100-wide frame with left and right insets
// of 60 gives a 0-wide guide at x 60.
UIView::UIView(CGRect frame)
    : m_frame(frame)
    , m_safeAreaLayoutGuide(
          "safeArea",
          [this] {
              auto insets = m_safeAreaInsets;
              return CGRectMake(insets.left, insets.top, std::max(0.0, m_frame.width() - insets.left - insets.right),
                  std::max(0.0, m_frame.height() - insets.top - insets.bottom));
          })
    , m_layoutMarginsGuide(
          "layoutMargins",
          [this] {
              auto margins = m_layoutMargins;
              return CGRectMake(margins.left, margins.top,
                  std::max(0.0, m_frame.width() - margins.left - margins.right),
                  std::max(0.0, m_frame.height() - margins.top - margins.bottom));
          })
    , m_readableContentGuide("readableContent", [this] {
        // The readable width scales with the body text size: 672 when body text matches the
        // 17-point system font, 1344 at twice that size. A wider margin frame is narrowed and
        // centred; a 1000-wide frame at x 0 becomes 672 wide at x 164.
        constexpr double kReadableWidthAtDefaultSize = 672;
        double readableWidth = kReadableWidthAtDefaultSize
            * UIFont::preferredFontForTextStyle(UIFontTextStyleBody).pointSize()
            / UIFont::systemFontOfSize(17).pointSize();
        CGRect frame = m_layoutMarginsGuide.layoutFrame();
        if (frame.width() > readableWidth) {
            frame.origin.x += (frame.width() - readableWidth) / 2;
            frame.size.width = readableWidth;
        }
        return frame;
    })
{
    // The frame a view is made with is the layout's to replace, as long as nothing sets another.
    m_followsConstraints = true;
}

UIView::~UIView()
{
    // Children held elsewhere outlive this view, so their raw back pointer is cleared to keep it
    // from dangling.
    for (auto& subview : m_subviews)
        subview->m_superview = nullptr;
}

void UIView::setFrame(CGRect frame)
{
    // A change that keeps the size only moves the view and marks no layout. Any explicit setFrame
    // takes the frame away from constraints.
    CGSize oldSize = m_frame.size;
    if (frame.size != oldSize)
        m_needsLayout = true;
    m_frame = frame;
    m_followsConstraints = false;
    if (frame.size == oldSize)
        return;
    // A controller's view that filled this view keeps filling it, as UIKit's flexible width and height
    // make it do: a new screen size reaches the pages inside their containers.
    for (auto& subview : m_subviews) {
        // Only a controller's view that exactly covered the old bounds, with autoresizing
        // translation on, is resized; the recursive setFrame lets its own filling children follow.
        // Growing from 320x480 resizes a child at (0,0,320,480) but not one at (0,20,320,460).
        if (subview->m_viewController && subview->m_translatesAutoresizingMask
            && subview->m_frame == CGRect { {}, oldSize })
            subview->setFrame(bounds());
    }
}

const std::shared_ptr<CALayer>& UIView::layer() const
{
    // The layer is created on first access; the member must be mutable for this const method to
    // assign it.
    if (!m_layer)
        m_layer = CALayer::layer();
    return m_layer;
}

std::optional<UIColor> UIView::tintColor() const
{
    // Tint is inherited: the nearest view up the superview chain that has its own tint wins, and
    // if none has one the result is nullopt.
    for (auto* view = this; view; view = view->m_superview) {
        if (view->m_tintColor)
            return view->m_tintColor;
    }
    return std::nullopt;
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) { insertSubviewAtIndex(view, m_subviews.size()); }

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, size_t index)
{
    // The view tree belongs to the main thread; a background caller is a programming error.
    PLATFORM_ASSERT_MAIN_THREAD();
    // Null and self are ignored. The local copy keeps the view alive because `view` may refer into
    // the old superview's subview list, which removeFromSuperview erases.
    if (!view || view.get() == this)
        return;
    auto keepAlive = view;
    if (view->m_superview)
        view->removeFromSuperview();
    // An index past the end appends. Re-adding to the same parent removes the view first, so the
    // index counts the list without it.
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + long(index), view);
    view->m_superview = this;
    m_needsLayout = true;
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view)
{
    // A view that is not a subview is left alone; reordering does not mark layout as needed.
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
    // The back pointer is cleared before the erase because the erase may drop the last owner and
    // destroy this view; nothing touches members after it.
    m_superview = nullptr;
    auto& siblings = superview->m_subviews;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& view) { return view.get() == this; });
    if (it != siblings.end())
        siblings.erase(it);
}

UIWindow* UIView::window() const
{
    const UIView* top = this;
    while (top->m_superview)
        top = top->m_superview;
    // Returns the root of the tree only when that root is a UIWindow, so a detached tree gives
    // null.
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(top));
}

float UIView::contentCompressionResistancePriorityForAxis(UILayoutConstraintAxis axis) const
{
    // Indexed by the axis's integer value, one slot per axis.
    return m_compressionResistance[int(axis)];
}

void UIView::setContentCompressionResistancePriority(float priority, UILayoutConstraintAxis axis)
{
    m_compressionResistance[int(axis)] = priority;
}

void UIView::addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint)
{
    if (!constraint)
        return;
    // Adding always activates the constraint and marks layout; a constraint already in the list is
    // not added twice.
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

void UIView::invalidateIntrinsicContentSize()
{
    // Marks this view and every ancestor, because a changed content size can move constraints
    // anywhere above it.
    for (auto* view = this; view; view = view->m_superview)
        view->m_needsLayout = true;
}

void UIView::updateConstraintsIfNeeded()
{
    // Children update before their parent; iterating a copy lets updateConstraints change the
    // subview list without breaking the loop.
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
    // The flag is cleared before the callbacks run, so a callback that sets it again is kept for
    // the next pass instead of being lost.
    bool needed = m_needsLayout;
    if (needed) {
        m_needsLayout = false;
        if (m_viewController)
            m_viewController->viewWillLayoutSubviews();
    }
    // The views laid out by constraints are placed at every pass, as long as nothing else placed them:
    // a constraint's constant may have changed without a word to the view (the strip's height).
    for (auto& subview : m_subviews) {
        if (!subview->isPlacedByConstraints())
            continue;
        // setFrame clears m_followsConstraints, so the flag is set back afterwards to keep the
        // subview under constraints on later passes.
        CGRect frame = platform::constraintLayoutFrame(*subview);
        if (frame != subview->m_frame)
            subview->setFrame(frame);
        subview->m_followsConstraints = true;
    }
    if (needed) {
        layoutSubviews();
        if (m_viewController)
            m_viewController->viewDidLayoutSubviews();
    }
    // Iterates a copy so that layoutSubviews or a child's pass may add or remove subviews without
    // invalidating the loop.
    for (auto subview : std::vector(m_subviews))
        subview->layoutIfNeeded();
}

namespace {

struct VerticalExtent {
    std::optional<double> top;
    std::optional<double> bottom;
    std::optional<double> height;

    // Fills the third of top, bottom and height from the other two; true when something was learnt.
    bool complete()
    {
        // The comma operator sets the missing value and returns true. For example, top 10 and
        // height 30 give bottom 40.
        if (top && height && !bottom)
            return bottom = *top + *height, true;
        if (bottom && height && !top)
            return top = *bottom - *height, true;
        if (top && bottom && !height)
            return height = *bottom - *top, true;
        return false;
    }
};

// Only plain and margin edges and the height count as vertical; any other attribute is left out of
// the fitting.
bool isVertical(NSLayoutAttribute attribute)
{
    switch (attribute) {
    case NSLayoutAttribute::Top:
    case NSLayoutAttribute::Bottom:
    case NSLayoutAttribute::Height:
    case NSLayoutAttribute::TopMargin:
    case NSLayoutAttribute::BottomMargin:
        return true;
    default:
        return false;
    }
}

}

CGSize UIView::systemLayoutSizeFittingSize(CGSize) const
{
    // Items are keyed by address. `views` holds only this view and its direct subviews, so margins
    // are known only for those. The size passed in is not used.
    std::map<const void*, VerticalExtent> extents;
    std::map<const void*, const UIView*> views { { this, this } };
    for (auto& subview : m_subviews)
        views[subview.get()] = subview.get();
    // This view's top is the origin. A visible subview that reports a non-negative intrinsic
    // height starts with that height; a hidden one gets a height only from constraints.
    extents[this].top = 0;
    for (auto& subview : m_subviews) {
        double intrinsic = subview->intrinsicContentSize().height;
        if (intrinsic >= 0 && !subview->isHidden())
            extents[subview.get()].height = intrinsic;
    }

    // Margin attributes are offsets from the plain edge: a top margin adds the top inset and a
    // bottom margin subtracts the bottom inset. With a bottom margin of 8, a bottom at 100 reads
    // as 92.
    auto marginOf = [&](const void* item, NSLayoutAttribute attribute) {
        auto view = views.find(item);
        if (view == views.end())
            return 0.0;
        if (attribute == NSLayoutAttribute::TopMargin)
            return view->second->layoutMargins().top;
        if (attribute == NSLayoutAttribute::BottomMargin)
            return -view->second->layoutMargins().bottom;
        return 0.0;
    };
    auto valueOf = [&](const void* item, NSLayoutAttribute attribute) -> std::optional<double> {
        auto& extent = extents[item];
        switch (attribute) {
        case NSLayoutAttribute::Top:
        case NSLayoutAttribute::TopMargin:
            return extent.top ? std::optional(*extent.top + marginOf(item, attribute)) : std::nullopt;
        case NSLayoutAttribute::Bottom:
        case NSLayoutAttribute::BottomMargin:
            return extent.bottom ? std::optional(*extent.bottom + marginOf(item, attribute)) : std::nullopt;
        case NSLayoutAttribute::Height:
            return extent.height;
        default:
            return std::nullopt;
        }
    };
    // Learns an edge of an item other than this view's bottom, which is what the fitting looks for.
    auto learn = [&](const void* item, NSLayoutAttribute attribute, double value) {
        // This view's bottom is never learnt, so no chain of constraints fixes it, and the final
        // pass can take the largest bound that pushes on it.
        if (item == this && (attribute == NSLayoutAttribute::Bottom || attribute == NSLayoutAttribute::BottomMargin))
            return false;
        auto& extent = extents[item];
        auto& slot = attribute == NSLayoutAttribute::Height                                    ? extent.height
            : attribute == NSLayoutAttribute::Top || attribute == NSLayoutAttribute::TopMargin ? extent.top
                                                                                               : extent.bottom;
        // The first value wins: a later constraint on an already known edge is ignored, whether or
        // not it agrees.
        if (slot)
            return false;
        slot = value - marginOf(item, attribute);
        return true;
    };

    std::vector<const NSLayoutConstraint*> vertical;
    for (auto& constraint : m_constraints) {
        if (constraint->isActive() && isVertical(constraint->firstAttribute())
            && (!constraint->secondItem() || isVertical(constraint->secondAttribute())))
            vertical.push_back(constraint.get());
    }
    // Sweeps repeat until one learns nothing. Each learning step fills an empty slot, and the
    // slots are finite, so the loop ends.
    for (bool learnt = true; learnt;) {
        learnt = false;
        for (auto* constraint : vertical) {
            if (constraint->relation() != NSLayoutRelation::Equal)
                continue;
            auto first = constraint->firstItem();
            auto second = constraint->secondItem();
            if (!second) {
                learnt |= learn(first, constraint->firstAttribute(), constraint->constant());
                continue;
            }
            auto firstValue = valueOf(first, constraint->firstAttribute());
            auto secondValue = valueOf(second, constraint->secondAttribute());
            // Only equalities propagate, from whichever side is known: first = second × multiplier
            // + constant, or second = (first − constant) ÷ multiplier when the multiplier is
            // nonzero. label.top = super.topMargin + 12 with a margin of 8 gives label top 20.
            if (secondValue && !firstValue)
                learnt |= learn(first, constraint->firstAttribute(),
                    *secondValue * constraint->multiplier() + constraint->constant());
            else if (firstValue && !secondValue && constraint->multiplier() != 0)
                learnt |= learn(second, constraint->secondAttribute(),
                    (*firstValue - constraint->constant()) / constraint->multiplier());
        }
        // This view's extent is skipped so that its bottom is never completed from top and height.
        for (auto& [item, extent] : extents) {
            if (item != this)
                learnt |= extent.complete();
        }
    }

    // This view's bottom: the lowest edge that a constraint holds inside it.
    std::optional<double> height;
    auto atLeast = [&](double value) { height = std::max(height.value_or(value), value); };
    // A constraint on this view's bottom counts only when its relation keeps the other edge at or
    // above that bound, and the largest bound wins. label.bottom = super.bottomMargin − 12, with
    // label bottom 50 and bottom margin 8, gives 50 + 12 + 8 = 70.
    for (auto* constraint : vertical) {
        auto first = constraint->firstItem();
        auto second = constraint->secondItem();
        auto isOwnBottom = [&](const void* item, NSLayoutAttribute attribute) {
            return item == this
                && (attribute == NSLayoutAttribute::Bottom || attribute == NSLayoutAttribute::BottomMargin);
        };
        if (second && isOwnBottom(second, constraint->secondAttribute())
            && constraint->relation() != NSLayoutRelation::GreaterThanOrEqual) {
            // other = bottom + margin + c, other <= bottom + margin + c
            if (auto other = valueOf(first, constraint->firstAttribute()))
                atLeast(*other - constraint->constant() - marginOf(second, constraint->secondAttribute()));
        } else if (isOwnBottom(first, constraint->firstAttribute()) && second
            && constraint->relation() != NSLayoutRelation::LessThanOrEqual) {
            if (auto other = valueOf(second, constraint->secondAttribute()))
                atLeast(*other * constraint->multiplier() + constraint->constant()
                    - marginOf(first, constraint->firstAttribute()));
        }
    }
    // With no bound, the current frame height is kept; a bound is clamped at 0. The width is
    // always the current frame width.
    return { m_frame.width(), height ? std::max(0.0, *height) : m_frame.height() };
}

void UIView::animateWithDuration(
    double duration, const std::function<void()>& animations, const std::function<void(bool)>& completion)
{
    // The short form uses no delay and ease-in-out timing.
    animateWithDuration(duration, 0, UIViewAnimationOptionCurveEaseInOut, animations, completion);
}

void UIView::animateWithDuration(double duration, double delay, unsigned options,
    const std::function<void()>& animations, const std::function<void(bool)>& completion)
{
    // Nothing is animated: the call is recorded, the changes are applied at once and completion
    // runs with true before returning, so code after the call sees the final state.
    platform::AnimationRecorder::shared().record({ duration, delay, options });
    if (animations)
        animations();
    if (completion)
        completion(true);
}
