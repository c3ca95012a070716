#pragma once

// The screen as a program reads it: the key window's views that are on screen, as one JSON document,
// so a script checks what the eye sees (colours included) without reading a drawing.
//
//     {"window": {"kind": "UIWindow", "frame": [0, 0, 375, 667], "subviews": [...]},
//      "presented": [{"kind": "UIAlertController", "title": ..., "actions": [...]}]}
//
// Each view gives its kind (its class), frame in the window's coordinates ([x, y, width, height]),
// text (a label's, a button's title, a text view's, else a kit's snapshot text), colours as "#rrggbb"
// ("background", "text", "tint", "gradient"), image (the picture's file name), accessibilityLabel,
// selected (a cell) and hidden; a hidden view is listed without its subviews.

#include <string>

namespace platform {

// On one line, or indented as toJson does.
std::string snapshotJson(int indent = -1);

}
