#include "NSBundle.h"

#include "FileSystem.h"
#include "NSLocale.h"
#include "PropertyList.h"

namespace {

std::mutex s_bundlesLock;
std::shared_ptr<NSBundle> s_mainBundle;
std::map<std::string, std::shared_ptr<NSBundle>> s_bundles;

void appendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

}

namespace platform {

std::map<std::string, std::string> parseStringsTable(const std::string& text)
{
    std::map<std::string, std::string> table;
    size_t i = 0;
    auto skipSpaceAndComments = [&] {
        for (;;) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
                ++i;
            if (text.compare(i, 2, "/*") == 0) {
                size_t end = text.find("*/", i + 2);
                i = end == std::string::npos ? text.size() : end + 2;
            } else if (text.compare(i, 2, "//") == 0) {
                size_t end = text.find('\n', i);
                i = end == std::string::npos ? text.size() : end + 1;
            } else {
                return;
            }
        }
    };
    auto readToken = [&](std::string& out) -> bool {
        skipSpaceAndComments();
        if (i >= text.size())
            return false;
        if (text[i] != '"') {
            size_t start = i;
            while (i < text.size()
                && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '.'))
                ++i;
            out = text.substr(start, i - start);
            return !out.empty();
        }
        ++i;
        out.clear();
        while (i < text.size() && text[i] != '"') {
            char c = text[i++];
            if (c != '\\' || i >= text.size()) {
                out += c;
                continue;
            }
            char e = text[i++];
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
            case 'u': {
                uint32_t codePoint = 0;
                int digits = 0;
                while (digits < 4 && i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]))) {
                    codePoint = codePoint * 16 + uint32_t(std::stoi(std::string(1, text[i]), nullptr, 16));
                    ++i;
                    ++digits;
                }
                appendUtf8(out, codePoint);
                break;
            }
            default:
                out += e;
                break;
            }
        }
        if (i >= text.size())
            return false;
        ++i;
        return true;
    };
    for (;;) {
        std::string key, value;
        if (!readToken(key))
            break;
        skipSpaceAndComments();
        if (i < text.size() && text[i] == '=') {
            ++i;
            if (!readToken(value))
                break;
            skipSpaceAndComments();
        } else {
            value = key;
        }
        if (i < text.size() && text[i] == ';')
            ++i;
        table[key] = value;
    }
    return table;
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
    while (m_path.size() > 1 && m_path.back() == '/')
        m_path.pop_back();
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
    for (const std::string& candidate : { language, std::string("en"), std::string("Base") }) {
        if (!candidate.empty() && platform::isDirectory(m_path + "/" + candidate + ".lproj"))
            return candidate;
    }
    return "en";
}

const std::map<std::string, std::string>& NSBundle::table(const std::string& name) const
{
    std::string localization = preferredLocalization();
    std::string cacheKey = localization + "/" + name;
    std::lock_guard guard(m_lock);
    auto it = m_tables.find(cacheKey);
    if (it != m_tables.end())
        return it->second;
    std::map<std::string, std::string> entries;
    if (auto text = platform::readFile(m_path + "/" + localization + ".lproj/" + name + ".strings"))
        entries = platform::parseStringsTable(*text);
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
    for (const std::string& candidate :
        { m_path + "/" + file, m_path + "/" + preferredLocalization() + ".lproj/" + file }) {
        if (platform::fileExists(candidate))
            return candidate;
    }
    return std::nullopt;
}
