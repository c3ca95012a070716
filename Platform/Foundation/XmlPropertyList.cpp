/*
 * Writes and reads XML property lists directly for common cases, returning nullopt whenever
 * libplist should do the work instead. fastXmlPropertyList asks isWritable whether the value holds
 * no data or date and for an estimate of the output size, then write emits tab-indented XML with
 * escaped text. fastParseXmlPropertyList runs a Parser over a string view: parseDocument checks
 * the prolog and the plist element, while parseValue, dictionary and array recurse through the
 * body.
 */
#include "XmlPropertyList.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

    // MARK: - Writing

    // Whether the fast writer can write the value, and roughly how many bytes it will take.
    bool isWritable(const Value& value, size_t depth, size_t& size)
    {
        // Each value costs its tab indentation plus about 24 bytes of tags and line end.
        constexpr size_t kMarkup = 24;
        size += depth + kMarkup;
        switch (value.type()) {
        // Data and dates make the whole value unwritable here, so libplist writes any list that
        // contains one.
        case Value::Type::Data:
        case Value::Type::Date:
            return false;
        case Value::Type::String:
            // Escaping can lengthen a string, so this estimate falls short for text containing &,
            // < or >.
            size += value.string()->size();
            return true;
        case Value::Type::Array:
            for (const auto& element : *value.array()) {
                if (!isWritable(element, depth + 1, size))
                    return false;
            }
            return true;
        case Value::Type::Dictionary:
            for (const auto& [key, element] : *value.dictionary()) {
                // A key adds its own line: indentation, the <key> tags and the key text.
                size += depth + kMarkup + key.size();
                if (!isWritable(element, depth + 1, size))
                    return false;
            }
            return true;
        default:
            return true;
        }
    }

    void appendEscaped(std::string& out, std::string_view text)
    {
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const char* entity = nullptr;
            // Only these three characters are escaped, since quotes need no escaping inside
            // element text.
            switch (text[i]) {
            case '&':
                entity = "&amp;";
                break;
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            default:
                continue;
            }
            // Unescaped runs are appended whole rather than one character at a time; for "a<b" the
            // output is "a", then "&lt;", then the tail "b".
            out.append(text.substr(start, i - start));
            out.append(entity);
            start = i + 1;
        }
        out.append(text.substr(start));
    }

    void appendReal(std::string& out, double value)
    {
        // The layout libplist writes: "0.0" for zero, otherwise the shortest exact form.
        if (value == 0) {
            // Negative zero compares equal to zero, so it is also written as 0.0.
            out += "0.0";
            return;
        }
        char buffer[64];
        // %.17g keeps every bit of a double: 0.1 prints as 0.10000000000000001, and 1.0 prints as
        // plain 1.
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        out += buffer;
    }

    void write(std::string& out, const Value& value, int depth)
    {
        // Callers indent a child's first line before calling write, so write itself indents only
        // closing tags.
        auto indent = [&](int level) { out.append(size_t(level), '\t'); };
        switch (value.type()) {
        case Value::Type::Null:
            // Null is written as an empty string, matching what toNode does for libplist.
            out += "<string></string>\n";
            break;
        case Value::Type::Bool:
            out += value.boolValue() ? "<true/>\n" : "<false/>\n";
            break;
        case Value::Type::Integer:
            // std::to_string gives plain decimal, which Parser::integer reads back when the number
            // has at most 18 digits.
            out += "<integer>" + std::to_string(value.longLongValue()) + "</integer>\n";
            break;
        case Value::Type::Real:
            out += "<real>";
            appendReal(out, value.doubleValue());
            out += "</real>\n";
            break;
        case Value::Type::String:
            out += "<string>";
            appendEscaped(out, *value.string());
            out += "</string>\n";
            break;
        case Value::Type::Array:
            if (value.array()->empty()) {
                out += "<array/>\n";
                break;
            }
            out += "<array>\n";
            for (const auto& element : *value.array()) {
                indent(depth + 1);
                write(out, element, depth + 1);
            }
            indent(depth);
            out += "</array>\n";
            break;
        case Value::Type::Dictionary:
            if (value.dictionary()->empty()) {
                out += "<dict/>\n";
                break;
            }
            out += "<dict>\n";
            for (const auto& [key, element] : *value.dictionary()) {
                indent(depth + 1);
                out += "<key>";
                appendEscaped(out, key);
                out += "</key>\n";
                indent(depth + 1);
                write(out, element, depth + 1);
            }
            indent(depth);
            out += "</dict>\n";
            break;
        // Never reached through fastXmlPropertyList, because isWritable rejects these types first.
        case Value::Type::Data:
        case Value::Type::Date:
            break;
        }
    }

    // MARK: - Parsing

    class Parser {
    public:
        // The parser only views the text, which must outlive it; fastParseXmlPropertyList keeps
        // both within one call.
        explicit Parser(std::string_view text)
            : m_text(text)
        {
        }

        std::optional<Value> parseDocument()
        {
            skipMisc();
            if (consume("<?xml")) {
                if (!skipPast("?>"))
                    return std::nullopt;
            }
            skipMisc();
            if (consume("<!DOCTYPE")) {
                // An internal subset could define entities: leave such files to libplist.
                size_t end = m_text.find('>', m_position);
                if (end == std::string_view::npos
                    || m_text.substr(m_position, end - m_position).find('[') != std::string_view::npos)
                    return std::nullopt;
                // A doctype without an internal subset is skipped up to its first >.
                m_position = end + 1;
            }
            skipMisc();
            // The character after <plist must be > or a space, so a longer tag name such as
            // <plistx is refused.
            if (!consume("<plist") || atEnd() || (m_text[m_position] != '>' && m_text[m_position] != ' '))
                return std::nullopt;
            if (!skipAttributes())
                return std::nullopt;
            skipMisc();
            // Exactly one value is allowed inside plist; anything before </plist> other than
            // whitespace or comments fails.
            auto value = parseValue(0);
            if (!value)
                return std::nullopt;
            skipMisc();
            if (!consume("</plist>"))
                return std::nullopt;
            skipMisc();
            // m_failed catches an unclosed comment, and any text left after the closing tag also
            // rejects the document.
            if (m_failed || m_position != m_text.size())
                return std::nullopt;
            return value;
        }

    private:
        static constexpr int kMaximumDepth = 256;

        bool atEnd() const { return m_position >= m_text.size(); }

        bool consume(std::string_view token)
        {
            // substr clamps at the end of the text, so a token that runs past the end simply fails
            // to match.
            if (m_text.substr(m_position, token.size()) != token)
                return false;
            m_position += token.size();
            return true;
        }

        bool skipPast(std::string_view token)
        {
            size_t end = m_text.find(token, m_position);
            if (end == std::string_view::npos)
                return false;
            m_position = end + token.size();
            return true;
        }

        void skipWhitespace()
        {
            while (!atEnd()) {
                char c = m_text[m_position];
                if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                    break;
                ++m_position;
            }
        }

        // White space and comments.
        void skipMisc()
        {
            for (;;) {
                skipWhitespace();
                if (m_text.substr(m_position, 4) != "<!--")
                    return;
                // An unclosed comment marks the whole parse as failed and jumps to the end, so
                // every later step stops.
                if (!skipPast("-->")) {
                    m_failed = true;
                    m_position = m_text.size();
                    return;
                }
            }
        }

        // After "<plist": attributes up to ">".
        bool skipAttributes()
        {
            size_t end = m_text.find('>', m_position);
            // A / right before > means <plist/>, a plist with no value, which is refused.
            if (end == std::string_view::npos || m_text[end - 1] == '/')
                return false;
            m_position = end + 1;
            return true;
        }

        // Element text up to "</name>", with the five entities and character references decoded.
        std::optional<std::string> text(std::string_view closing)
        {
            // The text ends at the first <, so a nested element, comment or CDATA section inside
            // leaves the closing tag unmatched, and the value goes to libplist.
            size_t end = m_text.find('<', m_position);
            if (end == std::string_view::npos)
                return std::nullopt;
            std::string_view raw = m_text.substr(m_position, end - m_position);
            m_position = end;
            if (!consume(closing))
                return std::nullopt;
            // Text with no ampersand is copied as is, skipping the decoding loop.
            if (raw.find('&') == std::string_view::npos)
                return std::string(raw);
            std::string out;
            out.reserve(raw.size());
            for (size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] != '&') {
                    out += raw[i];
                    continue;
                }
                size_t semicolon = raw.find(';', i);
                if (semicolon == std::string_view::npos)
                    return std::nullopt;
                // For "a&amp;b" the entity is "amp" and the output is "a&b"; an & with no later ;
                // fails.
                std::string_view entity = raw.substr(i + 1, semicolon - i - 1);
                if (entity == "amp")
                    out += '&';
                else if (entity == "lt")
                    out += '<';
                else if (entity == "gt")
                    out += '>';
                else if (entity == "quot")
                    out += '"';
                else if (entity == "apos")
                    out += '\'';
                else
                    return std::nullopt; // character references and the rest: libplist decides
                i = semicolon;
            }
            return out;
        }

        std::optional<Value> parseValue(int depth)
        {
            // The depth limit bounds recursion at 257 nested levels, so deeper lists go to
            // libplist.
            if (depth > kMaximumDepth || atEnd() || m_text[m_position] != '<')
                return std::nullopt;
            if (consume("<string>")) {
                auto content = text("</string>");
                return content ? std::optional<Value>(Value(std::move(*content))) : std::nullopt;
            }
            if (consume("<string/>"))
                return Value(std::string());
            if (consume("<integer>")) {
                auto content = text("</integer>");
                return content ? integer(*content) : std::nullopt;
            }
            if (consume("<real>")) {
                auto content = text("</real>");
                return content ? real(*content) : std::nullopt;
            }
            if (consume("<true/>"))
                return Value(true);
            if (consume("<false/>"))
                return Value(false);
            if (consume("<dict/>"))
                return Value(Dictionary {});
            if (consume("<array/>"))
                return Value(Array {});
            if (consume("<dict>"))
                return dictionary(depth);
            if (consume("<array>"))
                return array(depth);
            return std::nullopt;
        }

        // Called after <dict>; reads key-value pairs until </dict>, allowing whitespace and
        // comments between them.
        std::optional<Value> dictionary(int depth)
        {
            Dictionary entries;
            for (;;) {
                skipMisc();
                if (consume("</dict>"))
                    return Value(std::move(entries));
                // Anything other than a key or the closing tag, such as a value with no key, fails
                // the dictionary.
                if (!consume("<key>"))
                    return std::nullopt;
                auto key = text("</key>");
                if (!key)
                    return std::nullopt;
                skipMisc();
                // A key must be followed by a value; "</dict>" right after a key is not a value,
                // so it fails.
                auto value = parseValue(depth + 1);
                if (!value)
                    return std::nullopt;
                // Keys written by a property-list writer come sorted, so the hint makes each insertion cheap.
                // libplist keeps the last of two equal keys; leave that rare case to it.
                size_t before = entries.size();
                entries.emplace_hint(entries.end(), std::move(*key), std::move(*value));
                // emplace_hint leaves an existing entry in place, so a size that did not grow
                // reveals a duplicate key.
                if (entries.size() == before)
                    return std::nullopt;
            }
        }

        std::optional<Value> array(int depth)
        {
            Array elements;
            for (;;) {
                skipMisc();
                if (consume("</array>"))
                    return Value(std::move(elements));
                auto value = parseValue(depth + 1);
                if (!value)
                    return std::nullopt;
                elements.push_back(std::move(*value));
            }
        }

        static std::optional<Value> integer(const std::string& text)
        {
            // Plain decimal only; other spellings go to libplist.
            size_t start = text.size() > 0 && text[0] == '-' ? 1 : 0;
            // Eighteen digits stay below LLONG_MAX: 999999999999999999 is about 1e18 against a
            // limit of about 9.2e18, so strtoll cannot overflow. A 19-digit number, a leading + or
            // a lone - is refused.
            if (text.size() == start || text.size() - start > 18)
                return std::nullopt;
            for (size_t i = start; i < text.size(); ++i) {
                if (text[i] < '0' || text[i] > '9')
                    return std::nullopt;
            }
            return Value(static_cast<long long>(std::strtoll(text.c_str(), nullptr, 10)));
        }

        static std::optional<Value> real(const std::string& text)
        {
            // The character check rejects nan, inf, hex forms and surrounding spaces before strtod
            // could accept them.
            if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos)
                return std::nullopt;
            char* end = nullptr;
            // errno is cleared first because strtod sets it only on a range error, such as for
            // 1e999.
            errno = 0;
            double value = std::strtod(text.c_str(), &end);
            // The whole text must be consumed: "1-2" passes the character check but strtod stops
            // at the -, so it fails.
            if (errno != 0 || end != text.c_str() + text.size())
                return std::nullopt;
            return Value(value);
        }

        std::string_view m_text;
        size_t m_position { 0 };
        // Set only by skipMisc on an unclosed comment; parseDocument checks it at the end.
        bool m_failed { false };
    };

}

std::optional<std::string> fastXmlPropertyList(const Value& value)
{
    // 256 bytes cover the fixed header and footer before isWritable adds its estimate for the
    // body.
    size_t size = 256;
    if (!isWritable(value, 0, size))
        return std::nullopt;
    std::string out;
    out.reserve(size);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n";
    // The root starts at depth 0, so its direct children get one tab.
    write(out, value, 0);
    out += "</plist>\n";
    return out;
}

std::optional<Value> fastParseXmlPropertyList(std::string_view text) { return Parser(text).parseDocument(); }

}
