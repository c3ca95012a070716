#pragma once

// The main screen: its bounds in points, from the device's settings.

#include <Geometry/Geometry.h>

#include <memory>

class UIScreen {
public:
    static std::shared_ptr<UIScreen> mainScreen();
    CGRect bounds() const;
    double scale() const;
};
