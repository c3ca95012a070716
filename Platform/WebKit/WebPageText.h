#pragma once

// A web page as text a person reads in a snapshot: the page's title, its text with blocks on lines of
// their own, and its links numbered in document order ("FAQ [1]") with the address each leads to.
// The HTML is read with libxml2's HTML parser, which recovers from broken markup as browsers do; no
// script runs, nothing is fetched, and the head, scripts and styles show nothing.

#include <string>
#include <vector>

namespace platform {

struct WebLink {
    // The link's text as shown.
    std::string text;
    // The address it leads to, resolved against the page's address.
    std::string address;
};

struct WebPageText {
    std::string title;
    // Blocks (paragraphs, headings, list items, rows) on lines of their own; blank lines part them.
    std::string text;
    std::vector<WebLink> links;
};

// Reads `html` (bytes as served; UTF-8 unless the page says otherwise) from `pageAddress`. Bad markup
// gives whatever text can be recovered; bytes that are no HTML at all give an empty page.
WebPageText readWebPage(const std::string& html, const std::string& pageAddress);

// `reference` (an href) resolved against `base` as a browser does: absolute addresses as they are,
// "//host/...", "/path", "path" and "../path" against the base; the fragment dropped. Empty when the
// base is no absolute address and the reference is not one either.
std::string resolveWebAddress(const std::string& base, const std::string& reference);

}
