#pragma once

// A line or block of text. Setting the attributed text also sets the plain text to its string and
// the text colour to the colour it starts in; setting the plain text drops any attributed text.
//
// Text is measured by a fixed model, so that layouts that depend on a text's size come out the same on
// every machine: a character advances half its font's point size (a wide East Asian character the
// whole size), a line is 1.2 times the largest font size on it tall, and text wraps at blanks (a word
// longer than a line anywhere) and at line breaks.

#include "NSAttributedString.h"
#include "UIView.h"

enum class NSTextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

enum class UIBaselineAdjustment { AlignBaselines = 0, AlignCenters = 1, None = 2 };

enum class NSLineBreakMode {
    ByWordWrapping = 0,
    ByCharWrapping = 1,
    ByClipping = 2,
    ByTruncatingHead = 3,
    ByTruncatingTail = 4,
    ByTruncatingMiddle = 5,
};

class UILabel : public UIView {
public:
    explicit UILabel(CGRect frame = CGRectZero)
        : UIView(frame)
    {
    }

    const std::string& text() const { return m_text; }
    // A text that differs from the one shown changes the label's size, so the views around it are laid
    // out again (invalidateIntrinsicContentSize); the same text again changes nothing.
    void setText(std::string text)
    {
        if (text == m_text && !m_attributedText)
            return;
        m_text = std::move(text);
        m_attributedText.reset();
        invalidateIntrinsicContentSize();
    }
    const std::optional<NSAttributedString>& attributedText() const { return m_attributedText; }
    void setAttributedText(std::optional<NSAttributedString> text)
    {
        if (text == m_attributedText && (text || m_text.empty()))
            return;
        m_text = text ? text->string() : std::string();
        // As on the platform, the label's text colour becomes the one the text starts in.
        if (text && text->length() > 0) {
            if (auto colour = text->attributesAtIndex(0).foregroundColor)
                m_textColor = *colour;
        }
        m_attributedText = std::move(text);
        invalidateIntrinsicContentSize();
    }

    const UIFont& font() const { return m_font; }
    // As on the platform, a font set on a label that shows attributed text takes over the whole text.
    void setFont(UIFont font)
    {
        bool attributedChanges = m_attributedText && m_attributedText->length() > 0;
        if (font == m_font && !attributedChanges)
            return;
        m_font = std::move(font);
        if (attributedChanges)
            m_attributedText->addAttributes(NSTextAttributes { m_font, std::nullopt }, 0, m_attributedText->length());
        invalidateIntrinsicContentSize();
    }
    const UIColor& textColor() const { return m_textColor; }
    void setTextColor(UIColor color) { m_textColor = color; }
    NSTextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(NSTextAlignment alignment) { m_textAlignment = alignment; }
    long numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(long lines) { m_numberOfLines = lines; }
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSizeToFitWidth; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { m_adjustsFontSizeToFitWidth = adjusts; }
    // Where a text that shrinks to fit sits: on its baseline, or centred where the full size was.
    void setBaselineAdjustment(UIBaselineAdjustment adjustment) { m_baselineAdjustment = adjustment; }
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double factor) { m_minimumScaleFactor = factor; }
    NSLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(NSLineBreakMode mode) { m_lineBreakMode = mode; }
    void setPreferredMaxLayoutWidth(double width) { m_preferredMaxLayoutWidth = width; }

    // The size the text takes when wrapped at `size.width` (no limit when it is 0 or less), with as
    // many lines as numberOfLines allows; points rounded up.
    CGSize sizeThatFits(CGSize size) const;
    // The text's lines as they wrap at `width` (no limit when it is 0 or less), without the line breaks.
    std::vector<std::string> wrappedLines(double width) const;
    // The text's size by the same measure, wrapped at the preferred maximum width or else the label's
    // width; what a layout takes as the label's own size.
    CGSize intrinsicContentSize() const override;

private:
    std::string m_text;
    std::optional<NSAttributedString> m_attributedText;
    UIFont m_font { UIFont::systemFontOfSize(17) };
    UIColor m_textColor { UIColor::blackColor() };
    NSTextAlignment m_textAlignment { NSTextAlignment::Natural };
    long m_numberOfLines { 1 };
    bool m_adjustsFontSizeToFitWidth { false };
    double m_minimumScaleFactor { 0 };
    UIBaselineAdjustment m_baselineAdjustment { UIBaselineAdjustment::AlignBaselines };
    NSLineBreakMode m_lineBreakMode { NSLineBreakMode::ByTruncatingTail };
    double m_preferredMaxLayoutWidth { 0 };
};
