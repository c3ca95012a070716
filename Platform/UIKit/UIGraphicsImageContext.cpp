/*
 * Keeps a per-thread stack of image contexts: Begin pushes, End pops, and Get makes the top
 * context's image once and then returns the same object.
 */
#include "UIGraphicsImageContext.h"

#include "UIKitRuntimeClasses.h"

#include <UIKit/UIScreen.h>

#include <vector>

namespace {

struct ImageContext {
    CGSize size;
    bool opaque;
    double scale;
    id image;
};

// Contexts belong to the thread that made them, as UIKit's do.
thread_local std::vector<ImageContext> t_contexts;

}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale)
{
    // Negative scales also take the main screen's.
    if (scale <= 0)
        scale = UIScreen::mainScreen()->scale();
    t_contexts.push_back({ size, opaque, scale, nullptr });
}

objc_object* UIGraphicsGetImageFromCurrentImageContext()
{
    if (t_contexts.empty())
        return nullptr;
    auto& context = t_contexts.back();
    // If makeRuntimeImage gives null, the image stays unset and the next call tries again.
    if (!context.image) {
        context.image = platform::makeRuntimeImage(context.size.width, context.size.height, "context");
        if (context.image) {
            context.image->setValueForKey("scale", context.scale);
            context.image->setValueForKey("opaque", context.opaque);
        }
    }
    // The context holds the image; popping it drops that reference.
    return context.image.get();
}

void UIGraphicsEndImageContext()
{
    if (!t_contexts.empty())
        t_contexts.pop_back();
}
