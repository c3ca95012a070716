/*
 * Writes a Value as an XML property list and reads back the narrow form that this writer and the
 * platform produce, returning nullopt for anything else so libplist can judge it. xmlPropertyList
 * reserves space from estimatedSize and then recurses through write, which escapes text with
 * appendEscaped and indents nested elements with tabs. xmlKeepsExactly reports whether that text
 * would read back unchanged: UIDs, fractional or distant dates, and strings or keys with
 * XML-illegal characters are all written altered. The Parser keeps a single position in the input,
 * matches exact tokens, and fails the whole document on the first mismatch.
 */
#include "XmlPropertyList.h"

#include "Utf8.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

    // MARK: - Writing

    constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

    // C0 controls other than tab, line feed and return, and the noncharacters U+FFFE and U+FFFF,
    // are not allowed characters in XML 1.0.
    bool isXmlControl(uint32_t c)
    {
        return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xfffe || c == 0xffff;
    }

    // A byte scan is enough for C0, because bytes below 0x20 never occur inside a multibyte UTF-8
    // sequence.
    bool hasXmlControls(std::string_view text)
    {
        for (unsigned char c : text) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return true;
        }
        // U+FFFE and U+FFFF: EF BF BE / EF BF BF.
        return text.find("\xEF\xBF\xBE") != std::string_view::npos
            || text.find("\xEF\xBF\xBF") != std::string_view::npos;
    }

    // Dates XML holds exactly: whole seconds, within the 32-bit range of seconds around the
    // reference date that every reader of the format handles.
    bool isPlainDate(double seconds)
    {
        // The int64 round trip rejects fractions (1.5 truncates to 1, and 1.0 != 1.5), and the
        // range tests reject NaN and infinities.
        return seconds >= -2147483648.0 && seconds <= 2147483647.0 && seconds == double(int64_t(seconds));
    }

    bool keepsExactly(const Value& value, size_t depth)
    {
        // Nesting deeper than the readers accept is reported as not kept.
        if (depth > kMaximumNesting)
            return false;
        switch (value.type()) {
        case Value::Type::Uid:
            return false;
        case Value::Type::Date:
            return isPlainDate(value.dateValue());
        case Value::Type::String:
            return !hasXmlControls(*value.string());
        case Value::Type::Array:
            for (const auto& element : *value.array()) {
                if (!keepsExactly(element, depth + 1))
                    return false;
            }
            return true;
        case Value::Type::Dictionary:
            for (const auto& [key, element] : *value.dictionary()) {
                if (hasXmlControls(key) || !keepsExactly(element, depth + 1))
                    return false;
            }
            return true;
        default:
            return true;
        }
    }

    // Quotes and apostrophes are left alone because they need no escape in element content. An
    // illegal but valid sequence is skipped whole, while an invalid byte is skipped alone; each
    // becomes one U+FFFD.
    void appendEscaped(std::string& out, std::string_view text)
    {
        for (size_t i = 0; i < text.size();) {
            char c = text[i];
            switch (c) {
            case '&':
                out += "&amp;";
                ++i;
                continue;
            case '<':
                out += "&lt;";
                ++i;
                continue;
            case '>':
                out += "&gt;";
                ++i;
                continue;
            case '\r':
                // A bare return would be read back as a line feed by XML parsers that normalise.
                out += "&#13;";
                ++i;
                continue;
            default:
                break;
            }
            uint32_t codePoint = 0;
            size_t length = utf8SequenceAt(text, i, codePoint);
            if (length == 0 || isXmlControl(codePoint)) {
                out += kReplacement;
                i += length ? length : 1;
                continue;
            }
            out.append(text.substr(i, length));
            i += length;
        }
    }

    // Non-zero values always use 17 significant digits, so 0.1 is written "0.10000000000000001"
    // and 2.0 is written "2". Zero is special-cased so its sign survives.
    void appendReal(std::string& out, double value)
    {
        // The layout libplist writes: "0.0" for zero, otherwise the shortest exact form.
        if (value == 0) {
            out += std::signbit(value) ? "-0.0" : "0.0";
            return;
        }
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        out += buffer;
    }

    // Standard base64 on one line, padded with '=': two bytes give three characters and one '='.
    void appendBase64(std::string& out, const Data& data)
    {
        static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (size_t i = 0; i < data.size(); i += 3) {
            uint32_t chunk = uint32_t(data[i]) << 16;
            if (i + 1 < data.size())
                chunk |= uint32_t(data[i + 1]) << 8;
            if (i + 2 < data.size())
                chunk |= data[i + 2];
            out += kAlphabet[chunk >> 18 & 63];
            out += kAlphabet[chunk >> 12 & 63];
            out += i + 1 < data.size() ? kAlphabet[chunk >> 6 & 63] : '=';
            out += i + 2 < data.size() ? kAlphabet[chunk & 63] : '=';
        }
    }

    void appendDate(std::string& out, double sinceReferenceDate)
    {
        // Whole seconds (fractions go to the binary form); days to a civil date after H. Hinnant.
        int64_t seconds = int64_t(sinceReferenceDate) + 978307200;
        int64_t days = seconds / 86400;
        int64_t rest = seconds % 86400;
        // Division truncates toward zero, so a negative second count is floored by hand: -1 gives
        // days 0 and rest -1, which becomes days -1 and rest 86399.
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        days += 719468;
        // Subtracting 146096 before dividing makes the era round down for negative day counts.
        int64_t era = (days >= 0 ? days : days - 146096) / 146097;
        int64_t dayOfEra = days - era * 146097;
        int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        int64_t mp = (5 * dayOfYear + 2) / 153;
        int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
        int64_t month = mp < 10 ? mp + 3 : mp - 9;
        int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", (long long)year,
            (long long)month, (long long)day, (long long)(rest / 3600), (long long)(rest / 60 % 60),
            (long long)(rest % 60));
        out += buffer;
    }

    // The caller writes the indent before the opening tag. write ends each element with a line
    // feed and indents its own closing tags at `depth`.
    void write(std::string& out, const Value& value, int depth)
    {
        auto indent = [&](int level) { out.append(size_t(level), '\t'); };
        switch (value.type()) {
        case Value::Type::Null:
            // Null has no XML form; it is written as an empty string and reads back as a string.
            out += "<string></string>\n";
            break;
        case Value::Type::Bool:
            out += value.boolValue() ? "<true/>\n" : "<false/>\n";
            break;
        case Value::Type::Integer:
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
        case Value::Type::Data:
            out += "<data>";
            appendBase64(out, *value.data());
            out += "</data>\n";
            break;
        case Value::Type::Date:
            out += "<date>";
            // Dates that are not plain are written as the reference date itself.
            appendDate(out, isPlainDate(value.dateValue()) ? value.dateValue() : 0);
            out += "</date>\n";
            break;
        case Value::Type::Uid:
            // How the platform spells a UID in XML; only a person reading a dump sees it.
            out += "<dict>\n";
            indent(depth + 1);
            out += "<key>CF$UID</key>\n";
            indent(depth + 1);
            out += "<integer>" + std::to_string(value.uid()->value) + "</integer>\n";
            indent(depth);
            out += "</dict>\n";
            break;
        case Value::Type::Array:
            // Empty collections use the self-closing tags that parseValue also accepts.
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
        }
    }

    // A rough size used only for reserve: `depth` stands for the tabs, kMarkup for the tags of an
    // element, and data grows by 4/3 for base64.
    size_t estimatedSize(const Value& value, size_t depth)
    {
        constexpr size_t kMarkup = 24;
        size_t size = depth + kMarkup;
        if (auto* text = value.string())
            size += text->size();
        else if (auto* array = value.array()) {
            for (const auto& element : *array)
                size += estimatedSize(element, depth + 1);
        } else if (auto* dictionary = value.dictionary()) {
            for (const auto& [key, element] : *dictionary)
                size += depth + kMarkup + key.size() + estimatedSize(element, depth + 1);
        } else if (auto* data = value.data())
            size += data->size() * 4 / 3 + 4;
        return size;
    }

    // MARK: - Parsing

    class Parser {
    public:
        // Holds a view, so the text must outlive the Parser.
        explicit Parser(std::string_view text)
            : m_text(text)
        {
        }

        std::optional<Value> parseDocument()
        {
            // Only the prolog our writers and the platform write; any other declaration, document
            // type or comment is libplist's to judge.
            skipWhitespace();
            // The prolog and the DOCTYPE are optional, since their results are ignored, but each
            // is recognised only in exactly this spelling.
            consume("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
            skipWhitespace();
            consume("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");
            skipWhitespace();
            // A plist element is required; this tolerant step is the only place either opening
            // form is accepted.
            if (!consume("<plist version=\"1.0\">") && !consume("<plist>"))
                return std::nullopt;
            skipWhitespace();
            auto value = parseValue(0);
            if (!value)
                return std::nullopt;
            skipWhitespace();
            if (!consume("</plist>"))
                return std::nullopt;
            skipWhitespace();
            // Anything but white space after </plist> rejects the document.
            if (m_position != m_text.size())
                return std::nullopt;
            return value;
        }

    private:
        bool atEnd() const { return m_position >= m_text.size(); }

        bool consume(std::string_view token)
        {
            // substr clamps at the end of the text, so a token longer than the rest compares
            // unequal instead of throwing.
            if (m_text.substr(m_position, token.size()) != token)
                return false;
            m_position += token.size();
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

        // Element text up to "</name>", with the five entities and character references decoded.
        std::optional<std::string> text(std::string_view closing)
        {
            // Content ends at the first '<', so nested markup, comments or CDATA leave the parser
            // off the closing tag, and the element fails.
            size_t end = m_text.find('<', m_position);
            if (end == std::string_view::npos)
                return std::nullopt;
            std::string_view raw = m_text.substr(m_position, end - m_position);
            m_position = end;
            if (!consume(closing))
                return std::nullopt;
            if (raw.find('&') == std::string_view::npos)
                return std::string(raw);
            std::string out;
            out.reserve(raw.size());
            for (size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] != '&') {
                    out += raw[i];
                    continue;
                }
                // Each '&' needs a ';' after it; "a&amp;b" decodes to "a&b".
                size_t semicolon = raw.find(';', i);
                if (semicolon == std::string_view::npos)
                    return std::nullopt;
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
            // The depth limit stops hostile nesting before recursion can exhaust the stack. The
            // position is not restored on failure, because any failure ends the whole parse.
            if (size_t(depth) >= kMaximumNesting || atEnd() || m_text[m_position] != '<')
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

        std::optional<Value> dictionary(int depth)
        {
            Dictionary entries;
            for (;;) {
                skipWhitespace();
                if (consume("</dict>"))
                    return Value(std::move(entries));
                // Each entry must be a key followed by a value; white space is allowed around
                // them.
                if (!consume("<key>"))
                    return std::nullopt;
                auto key = text("</key>");
                if (!key)
                    return std::nullopt;
                skipWhitespace();
                auto value = parseValue(depth + 1);
                if (!value)
                    return std::nullopt;
                // Keys written by a property-list writer come sorted, so the hint makes each insertion cheap.
                // libplist keeps the last of two equal keys; leave that rare case to it.
                size_t before = entries.size();
                // A duplicate key leaves the size unchanged and rejects the document, leaving it
                // for libplist to decide.
                entries.emplace_hint(entries.end(), std::move(*key), std::move(*value));
                if (entries.size() == before)
                    return std::nullopt;
            }
        }

        std::optional<Value> array(int depth)
        {
            Array elements;
            for (;;) {
                skipWhitespace();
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
            // Plain decimal only; other spellings go to libplist, which reads a leading zero as octal.
            size_t start = text.size() > 0 && text[0] == '-' ? 1 : 0;
            // At most 18 digits keeps strtoll below overflow. A leading zero is refused unless the
            // number is just "0", so "007" and "-" both fail while "-0" gives 0.
            if (text.size() == start || text.size() - start > 18 || (text[start] == '0' && text.size() - start > 1))
                return std::nullopt;
            for (size_t i = start; i < text.size(); ++i) {
                if (text[i] < '0' || text[i] > '9')
                    return std::nullopt;
            }
            return Value(static_cast<long long>(std::strtoll(text.c_str(), nullptr, 10)));
        }

        static std::optional<Value> real(const std::string& text)
        {
            // The allowed character set turns away "inf", "nan" and hexadecimal forms. ERANGE
            // rejects overflow and underflow, and the end check rejects leftovers such as "1.2.3".
            if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos)
                return std::nullopt;
            char* end = nullptr;
            errno = 0;
            double value = std::strtod(text.c_str(), &end);
            if (errno != 0 || end != text.c_str() + text.size())
                return std::nullopt;
            return Value(value);
        }

        std::string_view m_text;
        size_t m_position { 0 };
    };

}

std::string xmlPropertyList(const Value& value)
{
    std::string out;
    // The extra 256 bytes cover the prolog and the plist tags.
    out.reserve(256 + estimatedSize(value, 0));
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n";
    // The top-level element goes unindented at depth 0, with its children one tab in.
    write(out, value, 0);
    out += "</plist>\n";
    return out;
}

bool xmlKeepsExactly(const Value& value) { return keepsExactly(value, 0); }

// With keepControls set, only invalid UTF-8 is replaced; otherwise XML-illegal characters become
// U+FFFD as well, exactly as appendEscaped does.
std::string validXmlText(std::string_view text, bool keepControls)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t codePoint = 0;
        size_t length = utf8SequenceAt(text, i, codePoint);
        if (length == 0 || (!keepControls && isXmlControl(codePoint))) {
            out += kReplacement;
            i += length ? length : 1;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

// The Parser is temporary, so `text` only needs to live for the duration of this call.
std::optional<Value> fastParseXmlPropertyList(std::string_view text) { return Parser(text).parseDocument(); }

}
