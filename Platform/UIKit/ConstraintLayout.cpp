/*
 * Computes a view's frame from its active equal constraints, one axis at a time, for a headless
 * screen. constraintLayoutFrame builds a fresh Layout rooted at the view's topmost ancestor. place
 * collects, on each axis, the constraints held by the view and its ancestors whose first item is
 * the view, turns each second item into a number in window coordinates through valueOf and
 * rootRect, and derives an origin and a size from two known parts. Resolving another item can
 * place that item by its own constraints, so place and rootRect recurse into each other; m_placing
 * records the views being placed and cuts such cycles. Nothing is cached between calls.
 */
#include "ConstraintLayout.h"

#include "UIView.h"

#include <array>
#include <optional>
#include <set>

namespace platform {

namespace {

    enum class Axis { Horizontal, Vertical };
    // The order of Part is the index into placeOnAxis's parts array and the order of its
    // structured binding (start, end, centre, size).
    enum class Part { Start, End, Centre, Size };

    struct AxisAttribute {
        Axis direction;
        Part part;
        // Measured inside the item's layout margins.
        bool margin;
    };

    // Left and Leading (and Right and Trailing) map alike, so layout always runs left to right;
    // baselines and NotAnAttribute give nullopt, and constraints using them are skipped.
    std::optional<AxisAttribute> axisAttribute(NSLayoutAttribute attribute)
    {
        using A = NSLayoutAttribute;
        switch (attribute) {
        case A::Left:
        case A::Leading:
            return AxisAttribute { Axis::Horizontal, Part::Start, false };
        case A::LeftMargin:
        case A::LeadingMargin:
            return AxisAttribute { Axis::Horizontal, Part::Start, true };
        case A::Right:
        case A::Trailing:
            return AxisAttribute { Axis::Horizontal, Part::End, false };
        case A::RightMargin:
        case A::TrailingMargin:
            return AxisAttribute { Axis::Horizontal, Part::End, true };
        case A::CenterX:
            return AxisAttribute { Axis::Horizontal, Part::Centre, false };
        case A::CenterXWithinMargins:
            return AxisAttribute { Axis::Horizontal, Part::Centre, true };
        case A::Width:
            return AxisAttribute { Axis::Horizontal, Part::Size, false };
        case A::Top:
            return AxisAttribute { Axis::Vertical, Part::Start, false };
        case A::TopMargin:
            return AxisAttribute { Axis::Vertical, Part::Start, true };
        case A::Bottom:
            return AxisAttribute { Axis::Vertical, Part::End, false };
        case A::BottomMargin:
            return AxisAttribute { Axis::Vertical, Part::End, true };
        case A::CenterY:
            return AxisAttribute { Axis::Vertical, Part::Centre, false };
        case A::CenterYWithinMargins:
            return AxisAttribute { Axis::Vertical, Part::Centre, true };
        case A::Height:
            return AxisAttribute { Axis::Vertical, Part::Size, false };
        default:
            return std::nullopt;
        }
    }

    // A constraint's item as the layout knows it: a view, or a guide and the view that places it.
    struct Item {
        const UIView* view { nullptr };
        const UILayoutGuide* guide { nullptr };
    };

    // The topmost view is the window whose coordinates all resolved values share.
    const UIView* rootOf(const UIView& view)
    {
        const UIView* root = &view;
        while (root->superview())
            root = root->superview();
        return root;
    }

    // Depth-first search from `view`, in subview order, for the view or the safe-area or
    // readable-content guide whose address is `item`; nullopt when it is not in this tree, for
    // example an item of another window.
    std::optional<Item> itemIn(const UIView& view, NSLayoutItem item)
    {
        if (&view == item)
            return Item { &view, nullptr };
        if (&view.safeAreaLayoutGuide() == item)
            return Item { &view, &view.safeAreaLayoutGuide() };
        if (&view.readableContentGuide() == item)
            return Item { &view, &view.readableContentGuide() };
        for (auto& subview : view.subviews()) {
            if (auto found = itemIn(*subview, item))
                return found;
        }
        return std::nullopt;
    }

    class Layout {
    public:
        explicit Layout(const UIView& view)
            : m_root(*rootOf(view))
        {
        }

        // The view's frame in its superview's coordinates, as its constraints place it.
        CGRect place(const UIView& view)
        {
            auto* superview = view.superview();
            // A view without a superview is the top of its tree and keeps its own frame.
            if (!superview)
                return view.frame();
            CGRect bounds = superview->bounds();
            // Re-entry for a view already being placed (a constraint chain that leads back to it)
            // gives the superview's bounds instead of recursing without end.
            if (!m_placing.insert(&view).second)
                return bounds;
            // Starting from the superview's bounds is what lets an axis the constraints leave open
            // keep them.
            CGRect frame = bounds;
            // rootRect gives nullopt while the superview itself is being placed; then both axes
            // keep the bounds.
            if (auto origin = rootRect(*superview)) {
                if (auto across = placeOnAxis(view, Axis::Horizontal, origin->origin.x)) {
                    frame.origin.x = across->first;
                    frame.size.width = across->second;
                }
                if (auto down = placeOnAxis(view, Axis::Vertical, origin->origin.y)) {
                    frame.origin.y = down->first;
                    frame.size.height = down->second;
                }
            }
            // Without this erase, later lookups of this view in the same Layout would treat it as
            // still being placed.
            m_placing.erase(&view);
            return frame;
        }

    private:
        // The view's rectangle in the window's coordinates, placing the views on the way by their
        // constraints where the layout places them; nullopt while one of them is being placed.
        std::optional<CGRect> rootRect(const UIView& view)
        {
            // The root's frame is taken as its window rectangle, origin included.
            if (&view == &m_root)
                return view.frame();
            if (m_placing.contains(&view))
                return std::nullopt;
            CGRect frame = view.isPlacedByConstraints() ? place(view) : view.frame();
            auto* superview = view.superview();
            if (!superview)
                return frame;
            // Example: a view at (5, 5) in a superview whose window rectangle starts at (10, 20)
            // lies at (15, 25).
            auto outer = rootRect(*superview);
            if (!outer)
                return std::nullopt;
            frame.origin.x += outer->origin.x;
            frame.origin.y += outer->origin.y;
            return frame;
        }

        // An attribute's value of a constraint's item in the window's coordinates.
        std::optional<double> valueOf(NSLayoutItem item, AxisAttribute attribute)
        {
            // Each lookup searches the whole tree from the root again.
            auto found = itemIn(m_root, item);
            if (!found)
                return std::nullopt;
            auto rect = rootRect(*found->view);
            if (!rect)
                return std::nullopt;
            // A guide's rectangle is its layoutFrame moved by its view's window origin; a margin
            // attribute on a guide takes the guide as it is, without layout margins.
            if (found->guide) {
                CGRect guide = found->guide->layoutFrame();
                rect = CGRectMake(rect->origin.x + guide.origin.x, rect->origin.y + guide.origin.y, guide.size.width,
                    guide.size.height);
            } else if (attribute.margin) {
                // Example: a view at x 20, width 100, margins 8 and 8: LeadingMargin is 28,
                // TrailingMargin 112, CenterXWithinMargins 70.
                UIEdgeInsets margins = found->view->layoutMargins();
                rect = CGRectMake(rect->origin.x + margins.left, rect->origin.y + margins.top,
                    rect->size.width - margins.left - margins.right, rect->size.height - margins.top - margins.bottom);
            }
            bool across = attribute.direction == Axis::Horizontal;
            double start = across ? rect->origin.x : rect->origin.y;
            double size = across ? rect->size.width : rect->size.height;
            switch (attribute.part) {
            case Part::Start:
                return start;
            case Part::End:
                return start + size;
            case Part::Centre:
                return start + size / 2;
            case Part::Size:
                return size;
            }
            return std::nullopt;
        }

        // The view's origin and size on one direction in its superview's coordinates (`superStart` is the
        // superview's origin in the window's), when two of its constraints fix them.
        std::optional<std::pair<double, double>> placeOnAxis(const UIView& view, Axis direction, double superStart)
        {
            // Start, end, centre and size of the view on this axis in window coordinates; each
            // stays empty until a constraint gives it.
            std::array<std::optional<double>, 4> parts;
            UIEdgeInsets margins = view.layoutMargins();
            double leadingMargin = direction == Axis::Horizontal ? margins.left : margins.top;
            double trailingMargin = direction == Axis::Horizontal ? margins.right : margins.bottom;
            // `value` is what the constraint gives the view's `attribute`.
            auto learn = [&](AxisAttribute attribute, double value) {
                // A margin attribute fixes an edge inside the view's margins; this turns it into
                // the outer edge. Example: margins 8 and 16, LeadingMargin 108 gives start 100,
                // TrailingMargin 200 gives end 216, a centre within margins of 150 gives centre
                // 154.
                if (attribute.margin && attribute.part == Part::Start)
                    value -= leadingMargin;
                else if (attribute.margin && attribute.part == Part::End)
                    value += trailingMargin;
                else if (attribute.margin && attribute.part == Part::Centre)
                    value -= (leadingMargin - trailingMargin) / 2;
                auto& slot = parts[size_t(attribute.part)];
                // The first value found for a part wins: the view's own constraints come before
                // its superview's, nearer ancestors before farther ones, and later values for the
                // same part are ignored even when they disagree.
                if (!slot)
                    slot = value;
            };
            // Constraints may be held by the view or any ancestor; only those whose first item is
            // the view count, so a constraint naming it as second item does not place it.
            for (const UIView* holder = &view; holder; holder = holder->superview()) {
                for (auto& constraint : holder->constraints()) {
                    // Inactive constraints and inequalities are ignored, so deactivating a
                    // constraint removes it from layout.
                    if (!constraint->isActive() || constraint->relation() != NSLayoutRelation::Equal)
                        continue;
                    auto first = axisAttribute(constraint->firstAttribute());
                    auto second = axisAttribute(constraint->secondAttribute());
                    if (constraint->firstItem() == &view && first && first->direction == direction) {
                        // With no second item only a size is taken, as the constant (a width of
                        // 44); an edge with no second item is dropped.
                        if (!constraint->secondItem()) {
                            if (first->part == Part::Size)
                                learn(*first, constraint->constant());
                        } else if (second && second->direction == direction && constraint->secondItem() != &view) {
                            // An item that cannot be resolved (outside the tree, or being placed)
                            // leaves the constraint unused. Example: a superview Top at 64 in the
                            // window, multiplier 1, constant 8 gives the view's Top 72.
                            if (auto other = valueOf(constraint->secondItem(), *second))
                                learn(*first, *other * constraint->multiplier() + constraint->constant());
                        }
                    }
                }
            }
            auto& [start, end, centre, size] = parts;
            // Size comes from two positions when no constraint gives it. Example: start 10 and
            // centre 60 give size 100.
            if (!size) {
                if (start && end)
                    size = *end - *start;
                else if (start && centre)
                    size = 2 * (*centre - *start);
                else if (end && centre)
                    size = 2 * (*end - *centre);
            }
            // A single part, or a start with no size, leaves the axis open.
            if (!size)
                return std::nullopt;
            // Example: bottom 400 and height 44 give start 356.
            if (!start) {
                if (end)
                    start = *end - *size;
                else if (centre)
                    start = *centre - *size / 2;
                else
                    return std::nullopt;
            }
            // The origin becomes relative to the superview: start 356 with superStart 64 gives
            // 292. A negative size (end before start) becomes 0, while the start keeps its value.
            return std::pair(*start - superStart, std::max(0.0, *size));
        }

        // Held by reference, so a Layout must not outlive the view tree it was built for.
        const UIView& m_root;
        // Views whose place call is in progress.
        std::set<const UIView*> m_placing;
    };

}

// A fresh Layout per call, so every frame is computed again from the current constraints and
// frames.
CGRect constraintLayoutFrame(const UIView& view) { return Layout(view).place(view); }

}
