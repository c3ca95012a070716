#pragma once

// Text with attributes over ranges: a font and a foreground colour. Ranges count bytes of the UTF-8
// text (find them with std::string::find on string()).

#include "UIColor.h"
#include "UIFont.h"

#include <optional>
#include <string>
#include <vector>

struct NSTextAttributes {
    std::optional<UIFont> font;
    std::optional<UIColor> foregroundColor;
    bool operator==(const NSTextAttributes&) const = default;
};

class NSAttributedString {
public:
    struct Run {
        size_t location { 0 };
        size_t length { 0 };
        NSTextAttributes attributes;
    };

    NSAttributedString() = default;
    explicit NSAttributedString(std::string text, NSTextAttributes attributes = {});

    const std::string& string() const { return m_text; }
    size_t length() const { return m_text.size(); }
    const std::vector<Run>& runs() const { return m_runs; }
    // The attributes in effect at a byte of the text; empty past the end.
    NSTextAttributes attributesAtIndex(size_t index) const;
    // Sets the attributes given (the ones present) over a range; the range is cut to the text.
    void addAttributes(const NSTextAttributes&, size_t location, size_t length);
    void appendAttributedString(const NSAttributedString&);

    bool operator==(const NSAttributedString&) const;

private:
    void splitAt(size_t index);

    std::string m_text;
    std::vector<Run> m_runs;
};
