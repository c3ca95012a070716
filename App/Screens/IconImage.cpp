/*
 * Picks an image by testing the identifier for "fa-", then "ion-", then "custom-", so the first
 * marker found wins.
 */
#include "IconImage.h"

#include <IconFonts/IconFont.h>

std::shared_ptr<UIImage> iconImage(const std::string& icon, double size)
{
    if (icon.find("fa-") != std::string::npos)
        return IconFont::imageWithIcon(IconFontSet::First, icon, size, { size, size });
    if (icon.find("ion-") != std::string::npos)
        return IconFont::imageWithIcon(IconFontSet::Second, icon, size, { size, size });
    // The marker may sit anywhere and only its first occurrence is erased: "my-custom-star" gives
    // "my-star.png".
    if (auto custom = icon.find("custom-"); custom != std::string::npos) {
        std::string name = icon;
        name.erase(custom, std::string("custom-").size());
        return UIImage::imageNamed(name + ".png");
    }
    return nullptr;
}
