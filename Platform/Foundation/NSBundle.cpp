/*
 * Reads a bundle folder: its Info.plist once at construction, its localisation tables on first
 * use, and its resources by path. Bundles are shared objects held in process-wide statics, one
 * main bundle and a map per path, under one lock. A table lookup picks the localisation folder,
 * decodes the ".strings" file to UTF-8 and parses it with StringsParser into a map cached per
 * localisation and table name.
 */
#include "NSBundle.h"

#include "NSLocale.h"
#include <Base/FileSystem.h>
#include <Base/HexDigits.h>
#include <Base/PropertyList.h>
#include <Base/Utf8.h>

#include <cctype>
#include <optional>

namespace {

// Guards both s_mainBundle and s_bundles; cached bundles are never removed from the map.
std::mutex s_bundlesLock;
std::shared_ptr<NSBundle> s_mainBundle;
std::map<std::string, std::shared_ptr<NSBundle>> s_bundles;

}

namespace platform {

namespace {

    // The text of a strings file as UTF-8: UTF-16 with its byte-order mark (as the platform writes
    // these files), UTF-8 with or without one. Bytes that are not UTF-8 become U+FFFD, so no page
    // title ever carries invalid text.
    std::string stringsText(std::string_view bytes)
    {
        // The second argument is false after the little-endian mark and true after the big-endian
        // one.
        if (bytes.starts_with("\xFF\xFE"))
            return utf8FromUtf16(bytes.substr(2), false);
        if (bytes.starts_with("\xFE\xFF"))
            return utf8FromUtf16(bytes.substr(2), true);
        if (bytes.starts_with("\xEF\xBB\xBF"))
            bytes.remove_prefix(3);
        return validUtf8(bytes);
    }

    // Reads entries of the form key = value with an optional ";", where key and value are quoted
    // strings with escapes or bare words of letters, digits, '_' and '.'. It holds only a
    // reference to the text, so the string must outlive the parser.
    class StringsParser {
    public:
        explicit StringsParser(const std::string& text)
            : m_text(text)
        {
        }

        std::map<std::string, std::string> parse()
        {
            std::map<std::string, std::string> table;
            // Each pass takes one entry: for example "a" = "b"; c yields a→b and c→c, a bare key
            // without '=' standing for itself.
            for (;;) {
                skipSpaceAndComments();
                if (atEnd())
                    break;
                // A stray ";" is an empty entry: nothing to keep.
                if (m_text[m_i] == ';') {
                    ++m_i;
                    continue;
                }
                std::string key, value;
                bool ok = readToken(key);
                if (ok) {
                    skipSpaceAndComments();
                    if (!atEnd() && m_text[m_i] == '=') {
                        ++m_i;
                        // A missing value, as in "a" = ; fails with m_i still on the ';', so the
                        // recovery below steps past just that entry.
                        ok = readToken(value);
                        skipSpaceAndComments();
                    } else {
                        value = key;
                    }
                }
                if (ok) {
                    // The ";" may be missing before the end or the next entry, as older tables have it.
                    if (!atEnd() && m_text[m_i] == ';')
                        ++m_i;
                    // A later duplicate key replaces the earlier value.
                    table[key] = value;
                    continue;
                }
                // A bad entry is dropped alone: go on after its ";".
                if (!skipPastSemicolon())
                    break;
            }
            // A string left open at the end fails with m_i at the end, so no ';' is found and
            // parsing stops with the entries read so far.
            return table;
        }

    private:
        bool atEnd() const { return m_i >= m_text.size(); }

        void skipSpaceAndComments()
        {
            for (;;) {
                while (!atEnd() && std::isspace(static_cast<unsigned char>(m_text[m_i])))
                    ++m_i;
                // m_i never passes the text's size, so compare does not throw and at the end
                // simply fails to match; an unclosed block comment swallows the rest of the text.
                if (m_text.compare(m_i, 2, "/*") == 0) {
                    size_t end = m_text.find("*/", m_i + 2);
                    m_i = end == std::string::npos ? m_text.size() : end + 2;
                } else if (m_text.compare(m_i, 2, "//") == 0) {
                    size_t end = m_text.find('\n', m_i);
                    m_i = end == std::string::npos ? m_text.size() : end + 1;
                } else {
                    return;
                }
            }
        }

        // Past the next ";" outside quotes; false when there is none.
        bool skipPastSemicolon()
        {
            bool quoted = false;
            for (; !atEnd(); ++m_i) {
                char c = m_text[m_i];
                // An escaped character inside quotes is skipped, so a backslash-quote does not end
                // the string.
                if (quoted && c == '\\' && m_i + 1 < m_text.size())
                    ++m_i;
                else if (c == '"')
                    quoted = !quoted;
                else if (!quoted && c == ';') {
                    ++m_i;
                    return true;
                }
            }
            return false;
        }

        // Four hex digits after "\u"; nullopt when they are not there.
        std::optional<uint32_t> hexUnit()
        {
            if (m_i + 4 > m_text.size())
                return std::nullopt;
            uint32_t unit = 0;
            for (size_t k = 0; k < 4; ++k) {
                int digit = platform::hexDigitValue(m_text[m_i + k]);
                if (digit < 0)
                    return std::nullopt;
                unit = unit * 16 + uint32_t(digit);
            }
            m_i += 4;
            return unit;
        }

        // "\uXXXX": a UTF-16 unit; a high surrogate takes the low one of the next "\uXXXX" with it.
        bool readUnicodeEscape(std::string& out)
        {
            auto unit = hexUnit();
            if (!unit)
                return false;
            uint32_t codePoint = *unit;
            if (codePoint >= 0xd800 && codePoint <= 0xdbff && m_i + 2 < m_text.size() && m_text[m_i] == '\\'
                && (m_text[m_i + 1] == 'u' || m_text[m_i + 1] == 'U')) {
                // When the next escape is not a valid low surrogate, m_i goes back here so that
                // escape is read on its own.
                size_t saved = m_i;
                m_i += 2;
                auto low = hexUnit();
                if (low && *low >= 0xdc00 && *low <= 0xdfff)
                    codePoint = 0x10000 + ((codePoint - 0xd800) << 10) + (*low - 0xdc00);
                else
                    m_i = saved;
            }
            appendUtf8(out, codePoint); // an unpaired surrogate becomes U+FFFD
            return true;
        }

        // After an error inside a quoted string: past its closing quote, so the search for the
        // entry's end starts outside quotes.
        void skipRestOfString()
        {
            // Steps over escaped characters two at a time, so an escaped quote does not end the
            // skip early.
            while (!atEnd() && m_text[m_i] != '"')
                m_i += m_text[m_i] == '\\' && m_i + 1 < m_text.size() ? 2 : 1;
            if (!atEnd())
                ++m_i;
        }

        bool readToken(std::string& out)
        {
            skipSpaceAndComments();
            if (atEnd())
                return false;
            if (m_text[m_i] != '"') {
                size_t start = m_i;
                while (!atEnd()
                    && (std::isalnum(static_cast<unsigned char>(m_text[m_i])) || m_text[m_i] == '_'
                        || m_text[m_i] == '.'))
                    ++m_i;
                out = m_text.substr(start, m_i - start);
                return !out.empty();
            }
            ++m_i;
            out.clear();
            while (!atEnd() && m_text[m_i] != '"') {
                char c = m_text[m_i++];
                // A backslash that is the last character is kept as written; the loop then ends
                // and the token fails as unterminated.
                if (c != '\\' || atEnd()) {
                    out += c;
                    continue;
                }
                char e = m_text[m_i++];
                switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'U':
                case 'u':
                    if (!readUnicodeEscape(out)) {
                        skipRestOfString();
                        return false;
                    }
                    break;
                default:
                    out += e;
                    break;
                }
            }
            if (atEnd())
                return false;
            ++m_i;
            return true;
        }

        const std::string& m_text;
        size_t m_i { 0 };
    };

}

std::map<std::string, std::string> parseStringsTable(std::string_view bytes)
{
    std::string text = stringsText(bytes);
    // text must live through parse(), since the parser keeps only a reference to it.
    return StringsParser(text).parse();
}

}

std::shared_ptr<NSBundle> NSBundle::mainBundle()
{
    std::lock_guard guard(s_bundlesLock);
    return s_mainBundle;
}

void NSBundle::setMainBundle(std::shared_ptr<NSBundle> bundle)
{
    std::lock_guard guard(s_bundlesLock);
    s_mainBundle = std::move(bundle);
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& devicePath)
{
    // The directory check runs before the lock; the cache is keyed by the path exactly as passed,
    // before the constructor trims trailing slashes.
    if (!platform::isDirectory(devicePath))
        return nullptr;
    std::lock_guard guard(s_bundlesLock);
    auto& bundle = s_bundles[devicePath];
    if (!bundle)
        bundle = std::make_shared<NSBundle>(devicePath);
    return bundle;
}

NSBundle::NSBundle(std::string devicePath)
    : m_path(std::move(devicePath))
    , m_info(platform::Dictionary {})
{
    // Trailing slashes are trimmed so appended names get a single '/', while a lone "/" is kept.
    while (m_path.size() > 1 && m_path.back() == '/')
        m_path.pop_back();
    // A missing or unreadable Info.plist leaves m_info the empty dictionary.
    if (auto info = platform::readDictionary(m_path + "/Info.plist"))
        m_info = *info;
}

std::string NSBundle::bundleIdentifier() const
{
    const platform::Value& identifier = m_info["CFBundleIdentifier"];
    return identifier.isString() ? *identifier.string() : std::string();
}

std::string NSBundle::preferredLocalization() const
{
    std::string language = NSLocale::currentLocale()->languageCode();
    // An empty language code is skipped; with none of the three folders present, "en" is still
    // returned and its table reads as empty.
    for (const std::string& candidate : { language, std::string("en"), std::string("Base") }) {
        if (!candidate.empty() && platform::isDirectory(m_path + "/" + candidate + ".lproj"))
            return candidate;
    }
    return "en";
}

const std::map<std::string, std::string>& NSBundle::table(const std::string& name) const
{
    std::string localization = preferredLocalization();
    // The localisation is part of the key, so after the device language changes the other
    // language's table is read instead of the cached one.
    std::string cacheKey = localization + "/" + name;
    std::lock_guard guard(m_lock);
    auto it = m_tables.find(cacheKey);
    if (it != m_tables.end())
        return it->second;
    // A missing file caches an empty table, so later lookups do not touch the disk again; the file
    // is read while m_lock is held.
    std::map<std::string, std::string> entries;
    if (auto text = platform::readFile(m_path + "/" + localization + ".lproj/" + name + ".strings"))
        entries = platform::parseStringsTable(*text);
    // The returned reference stays valid: entries are only added to m_tables, and std::map never
    // moves its nodes.
    return m_tables.emplace(cacheKey, std::move(entries)).first->second;
}

std::string NSBundle::localizedStringForKey(
    const std::string& key, const std::string& value, const std::string& tableName) const
{
    const auto& entries = table(tableName.empty() ? "Localizable" : tableName);
    auto it = entries.find(key);
    if (it != entries.end())
        return it->second;
    return value.empty() ? key : value;
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name, const std::string& type) const
{
    std::string file = type.empty() ? name : name + "." + type;
    // The bundle's top level is tried before the localisation folder, so a file in both resolves
    // to the top-level one.
    for (const std::string& candidate :
        { m_path + "/" + file, m_path + "/" + preferredLocalization() + ".lproj/" + file }) {
        if (platform::fileExists(candidate))
            return candidate;
    }
    return std::nullopt;
}
