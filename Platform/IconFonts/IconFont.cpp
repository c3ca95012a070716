#include "IconFont.h"

#include <set>

namespace {

const std::set<std::string>& iconsOf(IconFontSet set)
{
    static const std::set<std::string> s_first {
        "fa-hand-paper-o",
        "fa-history",
        "fa-info-circle",
        "fa-language",
        "fa-question-circle",
        "fa-thumbs-o-down",
        "fa-thumbs-o-up",
        "fa-twitter",
        "fa-envelope",
        "fa-cog",
        "fa-bars",
        "fa-battery-full",
        "fa-battery-half",
        "fa-battery-empty",
        "fa-bolt",
        "fa-refresh",
        "fa-trash",
        "fa-share",
    };
    static const std::set<std::string> s_second {
        "ion-battery-charging",
        "ion-battery-half",
        "ion-battery-full",
        "ion-battery-low",
        "ion-battery-empty",
        "ion-ios-email",
        "ion-ios-list",
        "ion-ios-musical-notes",
        "ion-ios-telephone",
        "ion-ios-timer",
        "ion-power",
        "ion-settings",
        "ion-social-youtube",
        "ion-stats-bars",
        "ion-wifi",
        "ion-refresh",
        "ion-navicon",
    };
    return set == IconFontSet::First ? s_first : s_second;
}

}

std::optional<IconFontSet> IconFont::setForIdentifier(const std::string& identifier)
{
    if (identifier.rfind("fa-", 0) == 0)
        return IconFontSet::First;
    if (identifier.rfind("ion-", 0) == 0)
        return IconFontSet::Second;
    return std::nullopt;
}

bool IconFont::hasIcon(IconFontSet set, const std::string& identifier) { return iconsOf(set).count(identifier) > 0; }

std::shared_ptr<UIImage> IconFont::imageWithIcon(
    IconFontSet set, const std::string& identifier, double fontSize, CGSize imageSize)
{
    if (!hasIcon(set, identifier) || fontSize <= 0 || imageSize.width <= 0 || imageSize.height <= 0)
        return nullptr;
    return std::make_shared<UIImage>(identifier, imageSize);
}
