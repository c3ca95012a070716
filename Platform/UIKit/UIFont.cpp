/*
 * Sizes Dynamic Type fonts as a base size per text style plus a delta per content size category,
 * with a floor of 9 points. The category is the one set through
 * platform::setPreferredContentSizeCategory, else the device setting, else Large; s_categoryLock
 * guards only the set value.
 */
#include "UIFont.h"

#include <Foundation/NSNotificationCenter.h>
#include <SimulatedDevice/DeviceSettings.h>

#include <map>
#include <mutex>
#include <optional>

namespace {

std::mutex s_categoryLock;
// Empty until a category is set; once set, it hides the device setting.
std::optional<std::string> s_category;

double baseSize(const std::string& style)
{
    static const std::map<std::string, double> s_sizes {
        { UIFontTextStyleTitle1, 28 },
        { UIFontTextStyleTitle2, 22 },
        { UIFontTextStyleTitle3, 20 },
        { UIFontTextStyleHeadline, 17 },
        { UIFontTextStyleSubheadline, 15 },
        { UIFontTextStyleBody, 17 },
        { UIFontTextStyleCallout, 16 },
        { UIFontTextStyleFootnote, 13 },
        { UIFontTextStyleCaption1, 12 },
        { UIFontTextStyleCaption2, 11 },
    };
    auto it = s_sizes.find(style);
    return it == s_sizes.end() ? 17 : it->second;
}

double sizeDelta(const std::string& category)
{
    static const std::map<std::string, double> s_deltas {
        { UIContentSizeCategoryExtraSmall, -3 },
        { UIContentSizeCategorySmall, -2 },
        { UIContentSizeCategoryMedium, -1 },
        { UIContentSizeCategoryLarge, 0 },
        { UIContentSizeCategoryExtraLarge, 2 },
        { UIContentSizeCategoryExtraExtraLarge, 4 },
        { UIContentSizeCategoryExtraExtraExtraLarge, 6 },
        { UIContentSizeCategoryAccessibilityMedium, 10 },
        { UIContentSizeCategoryAccessibilityLarge, 16 },
        { UIContentSizeCategoryAccessibilityExtraLarge, 23 },
        { UIContentSizeCategoryAccessibilityExtraExtraLarge, 30 },
        { UIContentSizeCategoryAccessibilityExtraExtraExtraLarge, 36 },
    };
    auto it = s_deltas.find(category);
    // Unknown categories add nothing, as Large does.
    return it == s_deltas.end() ? 0 : it->second;
}

// The one set last, else the device setting "contentSizeCategory", else Large.
std::string preferredContentSizeCategory()
{
    {
        std::lock_guard guard(s_categoryLock);
        if (s_category)
            return *s_category;
    }
    // Read outside the lock, which guards only s_category.
    auto setting = platform::DeviceSettings::string("contentSizeCategory");
    return setting.empty() ? UIContentSizeCategoryLarge : setting;
}

}

UIFont UIFont::preferredFontForTextStyle(const std::string& textStyle)
{
    // Example: Caption2 at ExtraSmall is 11 - 3 = 8, raised to 9; Title1 at
    // AccessibilityExtraExtraExtraLarge is 28 + 36 = 64.
    double size = baseSize(textStyle) + sizeDelta(preferredContentSizeCategory());
    // Only Headline takes the semibold face.
    std::string name = textStyle == UIFontTextStyleHeadline ? ".SFUIText-Semibold" : ".SFUIText";
    return { name, size < 9 ? 9 : size, textStyle };
}

namespace platform {

void setPreferredContentSizeCategory(const std::string& category)
{
    // Read before taking the lock: preferredContentSizeCategory locks the same non-recursive mutex
    // itself.
    auto previous = preferredContentSizeCategory();
    {
        std::lock_guard guard(s_categoryLock);
        s_category = category;
    }
    // Compared against the effective category, so setting the value the device setting already
    // gives posts nothing.
    if (previous != category)
        NSNotificationCenter::defaultCenter().postNotificationName(UIContentSizeCategoryDidChangeNotification);
}

}
