/*
 * Turns HTML bytes into readable text with numbered links. readWebPage lets libxml2 parse the
 * markup in recovery mode, with network access off, then walks the element tree with a
 * TextBuilder. TextBuilder appends collapsed text, line breaks and empty lines around blocks, and
 * a "[n]" after each link, and it reads the first title it finds on the way. Link targets go
 * through resolveWebAddress, which uses splitAddress, hasScheme, withoutFragment and
 * normalisedPath to resolve an href against the page address. Nesting deeper than 200 elements is
 * cut off in both the text walk and the title search.
 */
#include "WebPageText.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <set>

namespace platform {

namespace {

    std::string lowercased(std::string text)
    {
        // The character goes through unsigned char so that tolower never sees a negative value.
        // Only ASCII letters change.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    }

    std::string nodeName(const xmlNode* node)
    {
        // A node without a name gives "", which matches no tag in the checks below.
        return node->name ? lowercased(reinterpret_cast<const char*>(node->name)) : "";
    }

    bool isBlock(const std::string& name)
    {
        // These elements start and end on a line of their own; hr is also in the set, but element
        // handles it before this set is consulted.
        static const std::set<std::string> s_blocks { "address", "article", "aside", "blockquote", "body", "dd",
            "details", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4",
            "h5", "h6", "header", "hr", "html", "li", "main", "nav", "ol", "p", "pre", "section", "summary", "table",
            "tbody", "td", "tfoot", "th", "thead", "tr", "ul" };
        return s_blocks.contains(name);
    }

    bool showsNothing(const std::string& name)
    {
        // Everything inside these elements is skipped, including their text.
        static const std::set<std::string> s_hidden { "head", "script", "style", "noscript", "template", "title",
            "iframe", "object", "svg", "select", "textarea" };
        return s_hidden.contains(name);
    }

    // Builds the text: runs of white space become one blank, blocks start on a line of their own, and
    // paragraphs and headings are parted by an empty line.
    class TextBuilder {
    public:
        explicit TextBuilder(std::string pageAddress)
            : m_pageAddress(std::move(pageAddress))
        {
        }

        // Loops over the siblings and recurses into children through element, with depth counting
        // element nesting. Text and CDATA nodes add text; comments and other node types add
        // nothing.
        void walk(const xmlNode* node, int depth)
        {
            for (; node; node = node->next) {
                if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                    addText(node->content ? reinterpret_cast<const char*>(node->content) : "");
                    continue;
                }
                if (node->type != XML_ELEMENT_NODE)
                    continue;
                std::string name = nodeName(node);
                // head and title are both in the hidden set, so the title is taken from them here
                // before they are skipped.
                if (name == "head" || name == "title")
                    findTitle(node, depth);
                if (showsNothing(name))
                    continue;
                element(node, name, depth);
            }
        }

        WebPageText finish()
        {
            // Strips trailing blanks and newlines, so "Hi\n\n" ends as "Hi".
            while (!m_page.text.empty() && (m_page.text.back() == '\n' || m_page.text.back() == ' '))
                m_page.text.pop_back();
            return std::move(m_page);
        }

    private:
        void findTitle(const xmlNode* node, int depth)
        {
            // The first title found wins; later ones are ignored.
            if (!m_page.title.empty() || depth > 200)
                return;
            if (nodeName(node) == "title") {
                m_page.title = collapsed(textOf(node));
                return;
            }
            for (auto* child = node->children; child; child = child->next) {
                if (child->type == XML_ELEMENT_NODE)
                    findTitle(child, depth + 1);
            }
        }

        void element(const xmlNode* node, const std::string& name, int depth)
        {
            // Deeper than any real page: the rest of the branch shows nothing rather than using up the stack.
            if (depth > 200)
                return;
            // Paragraph-like elements get an empty line before and after them; other blocks get
            // only a line break.
            bool paragraph = name == "p" || (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')
                || name == "pre" || name == "blockquote" || name == "table" || name == "ul" || name == "ol";
            // br, hr and img return early, so their children are never walked.
            if (name == "br") {
                newLine();
                return;
            }
            if (name == "hr") {
                newLine();
                m_page.text += "----";
                newLine();
                return;
            }
            if (name == "img") {
                // An img with alt="Logo" adds "Logo" as ordinary text; an img with an empty alt or
                // no alt adds nothing.
                if (auto alt = attribute(node, "alt"); !alt.empty())
                    addText(alt);
                return;
            }
            if (paragraph)
                emptyLine();
            else if (isBlock(name))
                newLine();
            if (name == "li") {
                m_page.text += "• ";
                // The bullet already ends in a blank, so a pending blank is dropped.
                m_pendingBlank = false;
            }
            // The previous state is restored after the children, so a pre nested in another pre
            // leaves the outer one still raw.
            bool wasPre = m_inPre;
            if (name == "pre")
                m_inPre = true;
            std::string href = name == "a" ? attribute(node, "href") : std::string();
            std::string address = href.empty() ? std::string() : resolveWebAddress(m_pageAddress, href);
            // The link's text is whatever the children append after this offset, collapsed to one
            // line, so nested blocks still give a single-line label.
            size_t linkStart = m_page.text.size();
            walk(node->children, depth + 1);
            m_inPre = wasPre;
            // A fragment-only href such as "#top" adds no link. Otherwise <a href="/faq">FAQ</a>
            // becomes "FAQ [1]" in the text.
            if (!address.empty() && !href.starts_with('#')) {
                std::string text = collapsed(m_page.text.substr(linkStart));
                m_page.links.push_back(WebLink { text, address });
                if (!m_page.text.empty() && m_page.text.back() != ' ' && m_page.text.back() != '\n')
                    m_page.text += ' ';
                m_page.text += "[" + std::to_string(m_page.links.size()) + "]";
            }
            if (name == "td" || name == "th")
                addText(" ");
            if (paragraph)
                emptyLine();
            else if (isBlock(name))
                newLine();
        }

        void addText(const std::string& text)
        {
            // Inside pre, text is kept byte for byte, including newlines.
            if (m_inPre) {
                m_page.text += text;
                return;
            }
            for (char c : text) {
                // Each run of whitespace becomes one pending blank, which is written only when a
                // visible character follows. Trailing whitespace is therefore never written here.
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                    m_pendingBlank = true;
                    continue;
                }
                flushBlank();
                m_page.text += c;
            }
        }

        void flushBlank()
        {
            // No blank is written at the start of the text or after a newline or a blank.
            if (m_pendingBlank && !m_page.text.empty() && m_page.text.back() != '\n' && m_page.text.back() != ' ')
                m_page.text += ' ';
            m_pendingBlank = false;
        }

        void newLine()
        {
            m_pendingBlank = false;
            // Trailing blanks are removed before the break. On empty text nothing is added, so the
            // text never starts with a newline.
            while (!m_page.text.empty() && m_page.text.back() == ' ')
                m_page.text.pop_back();
            if (!m_page.text.empty() && m_page.text.back() != '\n')
                m_page.text += '\n';
        }

        void emptyLine()
        {
            newLine();
            // Ensures the text ends in "\n\n" without ever adding a third newline; on empty text
            // nothing is added.
            if (!m_page.text.empty() && !m_page.text.ends_with("\n\n"))
                m_page.text += '\n';
        }

        static std::string attribute(const xmlNode* node, const char* name)
        {
            for (auto* property = node->properties; property; property = property->next) {
                // Attribute names are compared in lowercase, so the name passed in must be
                // lowercase. The first attribute that matches is used.
                if (lowercased(reinterpret_cast<const char*>(property->name)) != name)
                    continue;
                std::unique_ptr<xmlChar, void (*)(void*)> value(
                    xmlNodeListGetString(node->doc, property->children, 1), xmlFree);
                std::string text = value ? reinterpret_cast<const char*>(value.get()) : "";
                // Blanks around an attribute's value mean nothing.
                size_t first = text.find_first_not_of(" \t\n\r\f");
                size_t last = text.find_last_not_of(" \t\n\r\f");
                // " /faq " gives "/faq", and a value made only of blanks gives "".
                return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
            }
            return {};
        }

        static std::string textOf(const xmlNode* node)
        {
            // Returns the text of all descendants, concatenated; a null result gives "".
            std::unique_ptr<xmlChar, void (*)(void*)> content(xmlNodeGetContent(node), xmlFree);
            return content ? reinterpret_cast<const char*>(content.get()) : "";
        }

        static std::string collapsed(const std::string& text)
        {
            std::string out;
            bool blank = false;
            for (char c : text) {
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                    // Leading and trailing whitespace is dropped and inner runs become one blank,
                    // so "  a \n b " gives "a b".
                    blank = !out.empty();
                    continue;
                }
                if (blank)
                    out += ' ';
                blank = false;
                out += c;
            }
            return out;
        }

        std::string m_pageAddress;
        WebPageText m_page;
        // Set by whitespace outside pre and consumed by the next visible character, newLine or a
        // bullet.
        bool m_pendingBlank { false };
        bool m_inPre { false };
    };

    // "scheme://authority" of an absolute address, and the rest.
    bool splitAddress(const std::string& address, std::string& origin, std::string& path)
    {
        size_t scheme = address.find("://");
        if (scheme == std::string::npos || scheme == 0)
            return false;
        for (size_t i = 0; i < scheme; ++i) {
            unsigned char c = static_cast<unsigned char>(address[i]);
            if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
                return false;
        }
        size_t pathStart = address.find_first_of("/?#", scheme + 3);
        origin = address.substr(0, pathStart);
        path = pathStart == std::string::npos ? "/" : address.substr(pathStart);
        return true;
    }

    bool hasScheme(const std::string& reference)
    {
        // A colon counts only if it comes before any '/', '?' or '#'. So "mailto:a@b" has a
        // scheme, but "a/b:c" and ":x" do not.
        size_t colon = reference.find(':');
        if (colon == std::string::npos || colon == 0 || reference.find_first_of("/?#") < colon)
            return false;
        return std::isalpha(static_cast<unsigned char>(reference[0]))
            && std::all_of(reference.begin(), reference.begin() + long(colon),
                [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
    }

    std::string withoutFragment(std::string address)
    {
        if (size_t hash = address.find('#'); hash != std::string::npos)
            address.erase(hash);
        return address;
    }

    // Removes "." and ".." segments of an absolute path.
    std::string normalisedPath(const std::string& path)
    {
        // The query is copied through unchanged. Splitting starts after the leading '/', which the
        // path is expected to have.
        size_t queryStart = path.find('?');
        std::string segmentsPart = path.substr(0, queryStart);
        std::string query = queryStart == std::string::npos ? std::string() : path.substr(queryStart);
        std::vector<std::string> segments;
        size_t start = 1;
        while (start <= segmentsPart.size()) {
            size_t end = segmentsPart.find('/', start);
            std::string segment
                = segmentsPart.substr(start, end == std::string::npos ? std::string::npos : end - start);
            bool last = end == std::string::npos;
            // For example, "/a/b/../c/./d" gives "/a/c/d", and "/../x" gives "/x". A final ".." or
            // "." keeps a trailing slash: "/a/b/.." gives "/a/".
            if (segment == "..") {
                if (!segments.empty())
                    segments.pop_back();
                if (last)
                    segments.push_back("");
            } else if (segment == ".") {
                if (last)
                    segments.push_back("");
            } else {
                segments.push_back(segment);
            }
            if (last)
                break;
            start = end + 1;
        }
        std::string out;
        for (auto& segment : segments)
            out += "/" + segment;
        // An empty path gives "/".
        return (out.empty() ? "/" : out) + query;
    }

}

WebPageText readWebPage(const std::string& html, const std::string& pageAddress)
{
    // htmlReadMemory takes an int size, so bodies larger than INT_MAX, and empty bodies, give an
    // empty page.
    if (html.empty() || html.size() > size_t(INT_MAX))
        return {};
    // A page that names no character set is read as UTF-8 (libxml2 would take Latin-1).
    std::string head = lowercased(html.substr(0, 2048));
    const char* encoding = head.find("charset") == std::string::npos ? "UTF-8" : nullptr;
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> document(
        htmlReadMemory(html.data(), int(html.size()), pageAddress.c_str(), encoding,
            HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
        xmlFreeDoc);
    if (!document)
        return {};
    TextBuilder builder(pageAddress);
    // A document without a root element makes walk start from null, so the page comes out empty.
    builder.walk(xmlDocGetRootElement(document.get()), 0);
    return builder.finish();
}

std::string resolveWebAddress(const std::string& base, const std::string& reference)
{
    if (hasScheme(reference))
        return withoutFragment(reference);
    std::string origin;
    std::string basePath;
    if (!splitAddress(base, origin, basePath))
        return {};
    std::string scheme = origin.substr(0, origin.find("://"));
    std::string target = withoutFragment(reference);
    if (target.starts_with("//"))
        return scheme + ":" + target;
    basePath = withoutFragment(basePath);
    if (target.empty())
        return origin + basePath;
    if (target.starts_with('?'))
        return origin + basePath.substr(0, basePath.find('?')) + target;
    if (target.starts_with('/'))
        return origin + normalisedPath(target);
    std::string directory = basePath.substr(0, basePath.find('?'));
    directory = directory.substr(0, directory.rfind('/') + 1);
    return origin + normalisedPath(directory + target);
}

}
