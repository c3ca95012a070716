#pragma once

// UIKit's image-context functions, with C names so that code which does not link UIKit (tweaks) finds
// them by name at run time. Nothing is really drawn: the image a context gives is a UIImage object of
// the context's size and scale, which is all that callers here look at.
//
//     UIGraphicsBeginImageContextWithOptions({ 0, 20 }, false, 0);
//     id image = UIGraphicsGetImageFromCurrentImageContext()->shared_from_this();
//     UIGraphicsEndImageContext();

#include <Geometry/Geometry.h>

struct objc_object;

extern "C" {

// Pushes a context of `size` points; a scale of 0 takes the main screen's.
__attribute__((visibility("default"))) void UIGraphicsBeginImageContextWithOptions(
    CGSize size, bool opaque, double scale);
// The image of the current context (owned by the context until the caller keeps it), or null.
__attribute__((visibility("default"))) objc_object* UIGraphicsGetImageFromCurrentImageContext();
__attribute__((visibility("default"))) void UIGraphicsEndImageContext();
}
