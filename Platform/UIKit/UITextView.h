#pragma once

// A scrolling block of text: its text, font, colour, alignment, whether the user may edit or select
// it, and the insets of its text container. Laid out, it sizes its content to the wrapped text (the
// label's fixed text model) so that scrolling has a range; a snapshot shows the lines in view at the
// content offset and says where they are in the whole.

#include "UILabel.h"
#include "UIScrollView.h"

class UITextView : public UIScrollView {
public:
    using UIScrollView::UIScrollView;

    const std::string& text() const { return m_text; }
    void setText(std::string text)
    {
        m_text = std::move(text);
        setNeedsLayout();
    }
    const UIFont& font() const { return m_font; }
    void setFont(UIFont font)
    {
        m_font = std::move(font);
        setNeedsLayout();
    }
    const UIColor& textColor() const { return m_textColor; }
    void setTextColor(UIColor color) { m_textColor = color; }
    NSTextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(NSTextAlignment alignment) { m_textAlignment = alignment; }
    void setEditable(bool editable) { m_editable = editable; }
    UIEdgeInsets textContainerInset() const { return m_textContainerInset; }
    void setTextContainerInset(UIEdgeInsets inset)
    {
        m_textContainerInset = inset;
        setNeedsLayout();
    }

    // The height of one line of text in points.
    double lineHeight() const;
    // Sets the content size to the text wrapped inside the container insets.
    void layoutSubviews() override;
    std::vector<std::string> snapshotLines(size_t lineWidth) const override;

private:
    std::string m_text;
    UIFont m_font { UIFont::systemFontOfSize(12) };
    UIColor m_textColor { UIColor::blackColor() };
    NSTextAlignment m_textAlignment { NSTextAlignment::Natural };
    bool m_editable { true };
    UIEdgeInsets m_textContainerInset { 8, 0, 8, 0 };
};

namespace platform {

// `text` wrapped at `lineWidth` columns: line breaks kept, words moved to the next line, a word longer
// than a line cut.
std::vector<std::string> wrapText(const std::string& text, size_t lineWidth);

// The lines of a scrolled block that a snapshot shows: those of `lines` that the view's frame shows at
// its content offset (one line each `lineHeight` points), and below them a line that tells which part
// of how many lines that is, when the block does not fit.
std::vector<std::string> visibleSnapshotLines(
    const std::vector<std::string>& lines, const UIScrollView&, double lineHeight);

// Rows that the snapshot being drawn takes off what a scrolled block's frame shows, at least one row
// left: the screen sets it while it draws a block that the rows left on a terminal would cut short,
// so the block shows what fits and, scrolled to its end, its last lines. 0 outside such a drawing.
void setSnapshotRowsCut(size_t rows);

}
