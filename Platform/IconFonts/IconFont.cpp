#include "IconFont.h"

#include <map>

namespace {

// Each icon with the character that stands for it where only text can be shown (a terminal): one
// column wide in every terminal, so none whose East Asian width is ambiguous.
const std::map<std::string, std::string>& iconsOf(IconFontSet set)
{
    // Function-local statics are built once, on the first call, with initialisation that the
    // language makes thread-safe.
    static const std::map<std::string, std::string> s_first {
        { "fa-hand-paper-o", "\u261a" },
        { "fa-history", "\u21ba" },
        { "fa-info-circle", "\u2139" },
        { "fa-language", "\u00c4" },
        { "fa-question-circle", "?" },
        { "fa-thumbs-o-down", "\u21e3" },
        { "fa-thumbs-o-up", "\u21e1" },
        { "fa-twitter", "\u1e6b" },
        { "fa-envelope", "\u2709" },
        { "fa-cog", "\u2699" },
        { "fa-bars", "\u2630" },
        { "fa-battery-full", "\u25ae" },
        { "fa-battery-half", "\u25e7" },
        { "fa-battery-empty", "\u25af" },
        { "fa-bolt", "\u03df" },
        { "fa-refresh", "\u21bb" },
        { "fa-trash", "\u2717" },
        { "fa-share", "\u21d7" },
    };
    static const std::map<std::string, std::string> s_second {
        { "ion-battery-charging", "\u03df" },
        { "ion-battery-half", "\u25e7" },
        { "ion-battery-full", "\u25ae" },
        { "ion-battery-low", "\u25af" },
        { "ion-battery-empty", "\u25af" },
        { "ion-ios-email", "\u2709" },
        { "ion-ios-list", "\u2630" },
        { "ion-ios-musical-notes", "\u266b" },
        { "ion-ios-telephone", "\u2706" },
        { "ion-ios-timer", "\u25f7" },
        { "ion-power", "\u23fb" },
        { "ion-settings", "\u2699" },
        { "ion-social-youtube", "\u23f5" },
        { "ion-stats-bars", "\u2af4" },
        { "ion-wifi", "\u224b" },
        { "ion-refresh", "\u21bb" },
        { "ion-navicon", "\u2630" },
    };
    // Any value other than First selects the second table.
    return set == IconFontSet::First ? s_first : s_second;
}

}

std::optional<IconFontSet> IconFont::setForIdentifier(const std::string& identifier)
{
    // rfind at position 0 is a case-sensitive prefix test; "fa" alone or "FA-x" matches neither
    // set.
    if (identifier.rfind("fa-", 0) == 0)
        return IconFontSet::First;
    if (identifier.rfind("ion-", 0) == 0)
        return IconFontSet::Second;
    return std::nullopt;
}

std::shared_ptr<UIImage> IconFont::imageWithIcon(
    IconFontSet set, const std::string& identifier, double fontSize, CGSize imageSize)
{
    auto icon = iconsOf(set).find(identifier);
    // An unknown identifier or a size of zero or below gives null, checked before any image is
    // made.
    if (icon == iconsOf(set).end() || fontSize <= 0 || imageSize.width <= 0 || imageSize.height <= 0)
        return nullptr;
    auto image = std::make_shared<UIImage>(identifier, imageSize);
    image->setGlyph(icon->second);
    return image;
}
