#pragma once

// Fonts by name and size, and the Dynamic Type fonts of the text styles, sized by the device's
// preferred content size category. Changing the category posts UIContentSizeCategoryDidChangeNotification.

#include <string>

inline const std::string UIFontTextStyleTitle1 = "UICTFontTextStyleTitle1";
inline const std::string UIFontTextStyleTitle2 = "UICTFontTextStyleTitle2";
inline const std::string UIFontTextStyleTitle3 = "UICTFontTextStyleTitle3";
inline const std::string UIFontTextStyleHeadline = "UICTFontTextStyleHeadline";
inline const std::string UIFontTextStyleSubheadline = "UICTFontTextStyleSubhead";
inline const std::string UIFontTextStyleBody = "UICTFontTextStyleBody";
inline const std::string UIFontTextStyleCallout = "UICTFontTextStyleCallout";
inline const std::string UIFontTextStyleFootnote = "UICTFontTextStyleFootnote";
inline const std::string UIFontTextStyleCaption1 = "UICTFontTextStyleCaption1";
inline const std::string UIFontTextStyleCaption2 = "UICTFontTextStyleCaption2";

inline const std::string UIContentSizeCategoryExtraSmall = "UICTContentSizeCategoryXS";
inline const std::string UIContentSizeCategorySmall = "UICTContentSizeCategoryS";
inline const std::string UIContentSizeCategoryMedium = "UICTContentSizeCategoryM";
inline const std::string UIContentSizeCategoryLarge = "UICTContentSizeCategoryL";
inline const std::string UIContentSizeCategoryExtraLarge = "UICTContentSizeCategoryXL";
inline const std::string UIContentSizeCategoryExtraExtraLarge = "UICTContentSizeCategoryXXL";
inline const std::string UIContentSizeCategoryExtraExtraExtraLarge = "UICTContentSizeCategoryXXXL";
inline const std::string UIContentSizeCategoryAccessibilityMedium = "UICTContentSizeCategoryAccessibilityM";
inline const std::string UIContentSizeCategoryAccessibilityLarge = "UICTContentSizeCategoryAccessibilityL";
inline const std::string UIContentSizeCategoryAccessibilityExtraLarge = "UICTContentSizeCategoryAccessibilityXL";
inline const std::string UIContentSizeCategoryAccessibilityExtraExtraLarge = "UICTContentSizeCategoryAccessibilityXXL";
inline const std::string UIContentSizeCategoryAccessibilityExtraExtraExtraLarge
    = "UICTContentSizeCategoryAccessibilityXXXL";

inline const std::string UIContentSizeCategoryDidChangeNotification = "UIContentSizeCategoryDidChangeNotification";

class UIFont {
public:
    UIFont(std::string fontName, double pointSize, std::string textStyle = {})
        : m_fontName(std::move(fontName))
        , m_pointSize(pointSize)
        , m_textStyle(std::move(textStyle))
    {
    }

    static UIFont fontWithName(const std::string& fontName, double pointSize) { return { fontName, pointSize }; }
    static UIFont systemFontOfSize(double pointSize) { return { ".SFUIText", pointSize }; }
    // The font of a text style at the current content size category; an unknown style sizes as Body.
    static UIFont preferredFontForTextStyle(const std::string& textStyle);

    const std::string& fontName() const { return m_fontName; }
    double pointSize() const { return m_pointSize; }
    // The text style a Dynamic Type font was made for; empty for other fonts.
    const std::string& textStyle() const { return m_textStyle; }

    bool operator==(const UIFont&) const = default;

private:
    std::string m_fontName;
    double m_pointSize { 17 };
    std::string m_textStyle;
};

namespace platform {

// Changes the device's preferred content size category (at first the device setting
// "contentSizeCategory", else Large) and, when it changed, posts
// UIContentSizeCategoryDidChangeNotification.
void setPreferredContentSizeCategory(const std::string& category);

}
