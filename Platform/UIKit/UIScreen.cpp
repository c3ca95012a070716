/*
 * Serves one shared screen whose bounds and scale are read afresh from the device settings on each
 * call. When a setting holds no number, the size falls back to 375 by 667 and the scale falls back
 * to 2.
 */
#include "UIScreen.h"

#include <SimulatedDevice/DeviceSettings.h>

std::shared_ptr<UIScreen> UIScreen::mainScreen()
{
    static auto s_screen = std::make_shared<UIScreen>();
    return s_screen;
}

CGRect UIScreen::bounds() const
{
    auto width = platform::DeviceSettings::value("screenWidth");
    auto height = platform::DeviceSettings::value("screenHeight");
    return CGRectMake(
        0, 0, width.isNumber() ? width.doubleValue() : 375, height.isNumber() ? height.doubleValue() : 667);
}

double UIScreen::scale() const
{
    auto scale = platform::DeviceSettings::value("screenScale");
    // A zero or negative scale is not used; the fallback is returned instead.
    return scale.isNumber() && scale.doubleValue() > 0 ? scale.doubleValue() : 2.0;
}
