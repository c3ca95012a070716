#pragma once

// How many columns of a terminal a text takes, by the characters' display width (ICU's East Asian
// width and general category), never by its bytes: "°" and "é" take one column, "電" and most emoji
// two, combining marks and joiners none. Escape sequences of a terminal (ESC [ ... letter) take none,
// so styled text measures as what it shows. Bytes that are not UTF-8 take one column each.
//
// Text from outside the program (a served title, a file or accessory name, a path someone asked for)
// passes through terminalSafeText before it is measured and composed with the program's own escape
// sequences: what is measured is then exactly what the terminal shows, and the only escape sequences
// left are the program's.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class TerminalLineBreaks { Escaped, Kept };

// `text` made harmless for a terminal: C0 controls and DEL show as "\x1b", C1 controls (U+0080 to
// U+009F, which a terminal may take as the start of a sequence) as "\u009b", and bytes that are not
// UTF-8 as U+FFFD, so nothing in it clears the screen, moves the cursor or sets the window's title.
// Line feeds stay only when kept, for a caller that itself breaks the text into lines there. Text
// that is already safe comes back unchanged.
std::string terminalSafeText(std::string_view text, TerminalLineBreaks = TerminalLineBreaks::Escaped);

size_t displayWidth(std::string_view text);

// The longest beginning of `text` that takes at most `columns`, cut between characters (never inside
// one, nor inside an escape sequence).
std::string clipToWidth(std::string_view text, size_t columns);

// `text` followed by blanks up to `columns` (or clipped to it).
std::string padToWidth(std::string_view text, size_t columns);

// What `text` shows beyond its first `columns`: the escape sequences before the cut stay (the colours
// they set go on), and a wide character the cut halves leaves a blank.
std::string dropWidth(std::string_view text, size_t columns);

// `text` in lines of at most `columns` (at least one), broken at blanks where a line has one, else
// between characters; a text that fits is one line.
std::vector<std::string> wrapToWidth(std::string_view text, size_t columns);

}
