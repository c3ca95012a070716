#pragma once

// Two icon fonts (an outside kit), addressed by name: identifiers that start with "fa-" belong to
// the first set, those with "ion-" to the second. An icon is drawn into an image of a given size at
// a given font size; an identifier that the set does not have gives no image. An icon image carries
// the character that stands for it in a text snapshot.

#include <UIKit/UIImage.h>

#include <memory>
#include <optional>
#include <string>

enum class IconFontSet { First = 0, Second = 1 };

class IconFont {
public:
    // The set an identifier names by its prefix; nullopt for any other identifier.
    static std::optional<IconFontSet> setForIdentifier(const std::string& identifier);
    // The icon as an image named after the identifier; null when the set has no such icon or a size is not positive.
    static std::shared_ptr<UIImage> imageWithIcon(
        IconFontSet, const std::string& identifier, double fontSize, CGSize imageSize);
};
