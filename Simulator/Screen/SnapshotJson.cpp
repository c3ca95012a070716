/*
 * Builds the JSON view tree of the key window. snapshotJson lays the window out, then walks its
 * views depth first through viewValue, which records each view's kind, window-relative frame,
 * visibility, text, image and colours. It then follows the chain of presented controllers: alerts
 * become alertValue entries, and other controllers with a loaded view become view trees. Each
 * subview receives its parent's window position as its origin, so positions accumulate into window
 * coordinates. Colours become hex strings through ScreenColour.
 */
#include "SnapshotJson.h"

#include "ScreenCanvas.h"
#include "Snapshot.h"
#include <UIKit/UIAlertController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIBarButtonItem.h>
#include <UIKit/UIButton.h>
#include <UIKit/UIImageView.h>
#include <UIKit/UILabel.h>
#include <UIKit/UINavigationBar.h>
#include <UIKit/UITableViewCell.h>
#include <UIKit/UITextView.h>
#include <UIKit/UIViewController.h>
#include <UIKit/UIWindow.h>

#include <Base/Json.h>

#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace platform {

namespace {

    // Demangles the dynamic type's name through the C++ ABI call and falls back to the raw name
    // when that fails. Only the part after the last "::" is kept, so a namespaced class gives its
    // bare name. The unique_ptr with std::free releases the buffer the demangler allocates.
    std::string kindOf(const std::type_info& type)
    {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(
            abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
        std::string kind = status == 0 && name ? name.get() : type.name();
        if (auto colon = kind.rfind("::"); colon != std::string::npos)
            kind.erase(0, colon + 2);
        return kind;
    }

    // Rounds to two decimals, so 12.345 becomes round(1234.5) / 100 = 12.35. NaN or infinity
    // becomes 0, since JSON has no literal for them.
    double rounded(double value) { return std::isfinite(value) ? std::round(value * 100) / 100 : 0; }

    // A missing or fully transparent colour (alpha 0) adds no key, so an invisible colour never
    // shows up in the document.
    void addColour(Dictionary& colours, const char* name, const std::optional<UIColor>& colour)
    {
        if (colour && colour->alpha() > 0)
            colours[name] = ScreenColour::of(*colour).hex();
    }

    Value viewValue(const UIView& view, CGPoint origin);

    Value viewValue(const UIView& view, CGPoint origin)
    {
        Dictionary node;
        node["kind"] = kindOf(typeid(view));
        CGRect frame = view.frame();
        // The view's position in window coordinates is the parent's position plus this frame's
        // origin. For example, a parent at (0, 64) and a frame origin of (16, 8) give (16, 72).
        // Width and height stay the frame's own.
        CGPoint at { origin.x + frame.origin.x, origin.y + frame.origin.y };
        node["frame"] = Array { rounded(at.x), rounded(at.y), rounded(frame.size.width), rounded(frame.size.height) };
        node["hidden"] = !Snapshot::isShown(view);
        if (!view.accessibilityLabel().empty())
            node["accessibilityLabel"] = view.accessibilityLabel();
        Dictionary colours;
        addColour(colours, "background", view.backgroundColor());
        addColour(colours, "tint", view.snapshotTint());
        if (auto* layer = view.existingLayer()) {
            for (auto& sublayer : layer->sublayers()) {
                // Each gradient sublayer, shown or not, writes the same "gradient" key, so with
                // several gradients the last one's stops remain.
                if (auto* gradient = dynamic_cast<const CAGradientLayer*>(sublayer.get())) {
                    Array stops;
                    for (auto& colour : gradient->colors())
                        stops.push_back(ScreenColour::of(UIColor::colorWithCGColor(colour)).hex());
                    colours["gradient"] = stops;
                }
            }
        }
        std::string text;
        std::shared_ptr<UIImage> image;
        // Only the first matching kind supplies text and image. A view of none of these kinds
        // falls back to its snapshotText.
        if (auto* label = dynamic_cast<const UILabel*>(&view)) {
            text = label->text();
            addColour(colours, "text", label->textColor());
        } else if (auto* button = dynamic_cast<const UIButton*>(&view)) {
            text = button->currentTitle();
            addColour(colours, "text", button->titleColorForState(UIControlStateNormal));
            image = button->imageForState(UIControlStateNormal);
        } else if (auto* textView = dynamic_cast<const UITextView*>(&view)) {
            text = textView->text();
            addColour(colours, "text", textView->textColor());
        } else if (auto* imageView = dynamic_cast<const UIImageView*>(&view)) {
            image = imageView->image();
        } else if (auto* bar = dynamic_cast<const UINavigationBar*>(&view)) {
            if (auto item = bar->topItem()) {
                text = item->title();
                auto items = [](const std::vector<std::shared_ptr<UIBarButtonItem>>& list) {
                    Array values;
                    for (auto& button : list) {
                        Dictionary entry;
                        if (!button->title().empty())
                            entry["text"] = button->title();
                        if (button->image())
                            entry["image"] = button->image()->name();
                        if (button->customView())
                            entry["view"] = viewValue(*button->customView(), {});
                        values.push_back(entry);
                    }
                    return values;
                };
                node["leftItems"] = items(item->leftBarButtonItems());
                node["rightItems"] = items(item->rightBarButtonItems());
            }
            // A visible bar tint replaces any "background" already taken from backgroundColor,
            // because both use the same key.
            addColour(colours, "background", bar->barTintColor());
            addColour(colours, "text", bar->titleTextAttributes().foregroundColor);
        } else {
            text = view.snapshotText();
        }
        if (!text.empty())
            node["text"] = text;
        if (image) {
            node["image"] = image->name();
            if (!image->glyph().empty())
                node["glyph"] = image->glyph();
        }
        if (!colours.empty())
            node["colours"] = colours;
        if (auto* cell = dynamic_cast<const UITableViewCell*>(&view))
            node["selected"] = cell->isSelected();
        // A hidden view keeps its own entry but lists no subviews. The flag is read back from the
        // node set above.
        if (!node["hidden"].boolValue()) {
            Array subviews;
            for (auto& subview : view.subviews())
                subviews.push_back(viewValue(*subview, at));
            if (!subviews.empty())
                node["subviews"] = subviews;
        }
        return node;
    }

    Value alertValue(const UIAlertController& alert)
    {
        Dictionary node;
        node["kind"] = alert.preferredStyle() == UIAlertControllerStyle::ActionSheet ? "actionSheet" : "alert";
        if (alert.alertTitle())
            node["title"] = *alert.alertTitle();
        if (alert.message())
            node["message"] = *alert.message();
        Array actions;
        for (auto& action : alert.actions()) {
            Dictionary entry;
            entry["title"] = action->title();
            entry["style"] = action->style() == UIAlertActionStyle::Destructive ? "destructive"
                : action->style() == UIAlertActionStyle::Cancel                 ? "cancel"
                                                                                : "default";
            actions.push_back(entry);
        }
        node["actions"] = actions;
        return node;
    }

}

std::string snapshotJson(int indent)
{
    Dictionary document;
    auto window = UIApplication::sharedApplication().keyWindow();
    if (!window) {
        // With no key window the document is {"window": null} and has no "presented" key.
        document["window"] = nullptr;
        return toJson(document, indent);
    }
    // Layout runs first so the frames read below are current.
    window->layoutIfNeeded();
    // Passing the negated window origin puts the window itself at (0, 0) and every descendant in
    // window coordinates.
    document["window"] = viewValue(*window, { -window->frame().origin.x, -window->frame().origin.y });
    Array presented;
    // Each step moves to the controller presented by the previous one, so entries run from the
    // lowest presented screen to the topmost. A controller whose view is not loaded adds nothing,
    // and presented views start from a zero origin.
    for (auto controller = window->rootViewController(); controller && controller->presentedViewController();) {
        controller = controller->presentedViewController();
        if (auto* alert = dynamic_cast<const UIAlertController*>(controller.get()))
            presented.push_back(alertValue(*alert));
        else if (controller->isViewLoaded())
            presented.push_back(viewValue(*controller->view(), {}));
    }
    document["presented"] = presented;
    return toJson(document, indent);
}

}
