#pragma once

// A headless view: frame, colours, alpha, the subview tree, tags, layout margins and constraints.
// Views are held by std::shared_ptr; a subview points back to its superview with a plain pointer that
// the superview clears when it goes away. Layout runs when a container shows a view or the screen is
// drawn; a view whose frame is still empty and that asked for constraint-based layout is placed by its
// constraints (ConstraintLayout.h), on an axis they leave open over its superview's bounds, and is
// placed again at every pass (a constant changed, a new screen size) until something sets its frame.
//
// Animations apply their end state at once and are recorded (see AnimationRecorder.h).

#include "NSLayoutConstraint.h"
#include "UIColor.h"
#include <Geometry/Geometry.h>

#include <QuartzCore/CALayer.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIViewController;
class UIWindow;

constexpr double UIViewNoIntrinsicMetric = -1;
inline constexpr CGSize UILayoutFittingCompressedSize {};

enum class UIViewTintAdjustmentMode { Automatic = 0, Normal = 1, Dimmed = 2 };

enum UIViewAnimationOptions : unsigned {
    UIViewAnimationOptionNone = 0,
    UIViewAnimationOptionAllowUserInteraction = 1 << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
    UIViewAnimationOptionCurveEaseInOut = 0 << 16,
    UIViewAnimationOptionCurveEaseIn = 1 << 16,
    UIViewAnimationOptionCurveEaseOut = 2 << 16,
    UIViewAnimationOptionCurveLinear = 3 << 16,
};

enum class UIViewContentMode { ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2, Redraw = 3, Center = 4 };

class UIView : public std::enable_shared_from_this<UIView> {
public:
    explicit UIView(CGRect frame = CGRectZero);
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    CGRect frame() const { return m_frame; }
    void setFrame(CGRect);
    CGRect bounds() const { return { {}, m_frame.size }; }

    // The view's layer, made on first use; sublayers added to it draw behind the subviews.
    const std::shared_ptr<CALayer>& layer() const;
    // The layer when one was made; null otherwise.
    const CALayer* existingLayer() const { return m_layer.get(); }

    const std::optional<UIColor>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<UIColor> color) { m_backgroundColor = color; }
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha) { m_alpha = alpha; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    // The tint set on this view, or else its superview's; nullopt when no ancestor has one.
    std::optional<UIColor> tintColor() const;
    void setTintColor(std::optional<UIColor> color) { m_tintColor = color; }
    UIViewTintAdjustmentMode tintAdjustmentMode() const { return m_tintAdjustmentMode; }
    void setTintAdjustmentMode(UIViewTintAdjustmentMode mode) { m_tintAdjustmentMode = mode; }

    // What assistive technologies say for the view; empty when it has nothing of its own to say.
    const std::string& accessibilityLabel() const { return m_accessibilityLabel; }
    void setAccessibilityLabel(std::string label) { m_accessibilityLabel = std::move(label); }

    long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }

    const std::vector<std::shared_ptr<UIView>>& subviews() const { return m_subviews; }
    UIView* superview() const { return m_superview; }
    void addSubview(const std::shared_ptr<UIView>&);
    void bringSubviewToFront(const std::shared_ptr<UIView>&);
    void removeFromSuperview();
    // The window the view is in, if any.
    UIWindow* window() const;

    UIEdgeInsets layoutMargins() const { return m_layoutMargins; }
    void setPreservesSuperviewLayoutMargins(bool preserves) { m_preservesSuperviewLayoutMargins = preserves; }
    bool translatesAutoresizingMaskIntoConstraints() const { return m_translatesAutoresizingMask; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates) { m_translatesAutoresizingMask = translates; }
    float contentCompressionResistancePriorityForAxis(UILayoutConstraintAxis) const;
    void setContentCompressionResistancePriority(float priority, UILayoutConstraintAxis);
    const UILayoutGuide& safeAreaLayoutGuide() const { return m_safeAreaLayoutGuide; }
    // Whether the layout places the view by its constraints: it asked for that and nothing set its frame.
    bool isPlacedByConstraints() const
    {
        return !m_translatesAutoresizingMask && (m_frame.isEmpty() || m_followsConstraints);
    }
    // How far the safe area lies inside the view's edges. The headless screen has no rounded corners
    // or home indicator of its own: zero unless a host or test sets it.
    UIEdgeInsets safeAreaInsets() const { return m_safeAreaInsets; }
    void setSafeAreaInsets(UIEdgeInsets insets) { m_safeAreaInsets = insets; }
    // The column inside the layout margins that text reads well in: the margins' width up to a
    // readable width that grows with the body text size (672 pt at the default size), centred.
    const UILayoutGuide& readableContentGuide() const { return m_readableContentGuide; }

    const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints() const { return m_constraints; }
    // Adding activates the constraint.
    void addConstraint(const std::shared_ptr<NSLayoutConstraint>&);
    void addConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>&);

    void setNeedsLayout() { m_needsLayout = true; }
    // The view's natural size changed: it and every view around it are laid out again at the next pass.
    void invalidateIntrinsicContentSize();
    bool needsLayout() const { return m_needsLayout; }
    // Lays this view out if it asked for it, then its subviews. A view controller's view also gives
    // its controller viewWillLayoutSubviews and viewDidLayoutSubviews around its own pass.
    void layoutIfNeeded();
    virtual void layoutSubviews() { }
    void setNeedsUpdateConstraints() { m_needsUpdateConstraints = true; }
    void updateConstraintsIfNeeded();
    // Subclasses that override it call UIView::updateConstraints last.
    virtual void updateConstraints() { m_needsUpdateConstraints = false; }
    virtual void sizeToFit() { }
    // The size the view's content asks for at the view's width; -1 (no intrinsic metric) where it has none.
    virtual CGSize intrinsicContentSize() const { return { UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric }; }
    // The platform's compressed fitting size: the view's present width and the least height its
    // constraints (those installed on the view, between it and its subviews) allow. There is no
    // general solver: the vertical chains the screens build (edges and margins, fixed heights,
    // labels' text heights, spacing) are followed from the top; a view whose constraints do not
    // reach its bottom keeps its present height.
    CGSize systemLayoutSizeFittingSize(CGSize targetSize) const;

    // A short text that shows the view in a snapshot of the screen; views of outside kits override it.
    virtual std::string snapshotText() const { return {}; }
    // Lines that show the view in a snapshot whose lines are `lineWidth` columns wide, for views whose
    // content is a block of text (a text view, a web page); empty for every other view.
    virtual std::vector<std::string> snapshotLines(size_t) const { return {}; }
    // The colour a kit's drawing takes (a bar's fill, a ring's stroke), which the snapshot's text
    // leaves out; nullopt where the view has none of its own.
    virtual std::optional<UIColor> snapshotTint() const { return std::nullopt; }
    // Lines that draw the view as a picture in a terminal (a ring of cells, "\u2588" filled and
    // "\u2591" empty) at most `lineWidth` columns wide; empty where its text serves.
    virtual std::vector<std::string> snapshotPicture(size_t) const { return {}; }
    // Whether the view lies over the page as a drawer (an open side menu) rather than in its flow.
    virtual bool isSnapshotDrawer() const { return false; }

    // The controller whose view this is (set by UIViewController).
    UIViewController* viewController() const { return m_viewController; }
    void setViewController(UIViewController* controller) { m_viewController = controller; }

    static void animateWithDuration(double duration, const std::function<void()>& animations,
        const std::function<void(bool)>& completion = nullptr);
    static void animateWithDuration(double duration, double delay, unsigned options,
        const std::function<void()>& animations, const std::function<void(bool)>& completion = nullptr);

private:
    void insertSubviewAtIndex(const std::shared_ptr<UIView>&, size_t index);

    CGRect m_frame;
    mutable std::shared_ptr<CALayer> m_layer;
    std::optional<UIColor> m_backgroundColor;
    double m_alpha { 1 };
    bool m_hidden { false };
    std::optional<UIColor> m_tintColor;
    UIViewTintAdjustmentMode m_tintAdjustmentMode { UIViewTintAdjustmentMode::Automatic };
    long m_tag { 0 };
    std::string m_accessibilityLabel;
    std::vector<std::shared_ptr<UIView>> m_subviews;
    UIView* m_superview { nullptr };
    UIViewController* m_viewController { nullptr };
    UIEdgeInsets m_layoutMargins { 8, 8, 8, 8 };
    bool m_preservesSuperviewLayoutMargins { false };
    bool m_translatesAutoresizingMask { true };
    float m_compressionResistance[2] { UILayoutPriorityDefaultHigh, UILayoutPriorityDefaultHigh };
    UILayoutGuide m_safeAreaLayoutGuide;
    UIEdgeInsets m_safeAreaInsets;
    UILayoutGuide m_layoutMarginsGuide;
    UILayoutGuide m_readableContentGuide;
    std::vector<std::shared_ptr<NSLayoutConstraint>> m_constraints;
    bool m_needsLayout { true };
    // The frame is the one the layout gave by the view's constraints.
    bool m_followsConstraints { false };
    bool m_needsUpdateConstraints { true };
};
