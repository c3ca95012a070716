/*
 * Reads property lists from bytes or files and writes them back. A read refuses empty input or
 * input longer than UINT32_MAX bytes, then checks the raw bytes before libplist sees them:
 * BinaryCheck when they start with "bplist", xmlIsAcceptable otherwise. XML first goes to
 * fastParseXmlPropertyList and reaches libplist only when that yields nothing. fromNode turns
 * libplist's tree into values and fails the whole read on any value it cannot hold. Writing picks
 * XML when xmlKeepsExactly allows it and binary otherwise, with dates crossing both ways through
 * one-object binary lists.
 */
#include "PropertyList.h"

#include "FileSystem.h"
#include "Utf8.h"
#include "XmlPropertyList.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <plist/plist.h>
#include <vector>

namespace platform {

namespace {

    // MARK: - Checks before libplist

    // libplist parses both formats recursively and asserts on a NUL inside a string or key; both are
    // refused here, before it sees the bytes.

    // XML: no NUL byte (XML cannot hold one), and elements nested no deeper than the limit allows (the
    // plist element and a leaf element around kMaximumNesting containers). Comments, CDATA and
    // processing instructions are skipped; a stray closing tag never lowers the count below zero.
    bool xmlIsAcceptable(std::string_view text, std::string& why)
    {
        if (text.find('\0') != std::string_view::npos) {
            why = "NUL byte in XML";
            return false;
        }
        size_t depth = 0;
        // Each pass finds the next "<", classifies what starts there and then jumps past its
        // closer, so text inside a comment or CDATA is never counted as a tag.
        for (size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i)) {
            std::string_view rest = text.substr(i);
            std::string_view closer = ">";
            if (rest.starts_with("<!--"))
                closer = "-->";
            else if (rest.starts_with("<![CDATA["))
                closer = "]]>";
            else if (rest.starts_with("<?"))
                closer = "?>";
            size_t end = text.find(closer, i + 1);
            if (end == std::string_view::npos)
                return true; // truncated: the parser refuses it
            // Only plain tags count: "<!DOCTYPE" and other "<!" forms are skipped, and the size
            // check keeps rest[1] in range for a "<" at the very end.
            if (closer == ">" && rest.size() > 1 && rest[1] != '!') {
                if (rest[1] == '/') {
                    if (depth > 0)
                        --depth;
                } else if (text[end - 1] != '/' && ++depth > kMaximumNesting + 2) {
                    why = "nested too deeply";
                    return false;
                }
            }
            // Scanning resumes after the whole closer, so "-->" or "]]>" is not read again as part
            // of a tag.
            i = end + closer.size();
        }
        return true;
    }

    // Binary: walks the object table from the top object, checking that every reference is in range,
    // that no container contains itself, that strings hold no NUL and that containers nest no deeper
    // than the limit. Shared objects are visited once, so the walk is linear in the file's size.
    class BinaryCheck {
    public:
        explicit BinaryCheck(std::string_view bytes)
            : m_bytes(bytes)
        {
        }

        // The trailer must be read first: it sets the object count that sizes m_state and the
        // table offset that bounds every later read.
        bool run(std::string& why)
        {
            if (!readTrailer()) {
                why = "malformed binary property list";
                return false;
            }
            m_state.assign(m_objectCount, 0);
            // The top object starts at depth 1, so each container level adds one until visit
            // refuses depths past kMaximumNesting.
            if (!visit(m_topObject, 1)) {
                why = m_why;
                return false;
            }
            return true;
        }

    private:
        // Reads a big-endian integer of 1 to 8 bytes; callers keep offset plus size inside
        // m_bytes.
        uint64_t readUnsigned(size_t offset, size_t size) const
        {
            uint64_t value = 0;
            for (size_t i = 0; i < size; ++i)
                value = value << 8 | uint8_t(m_bytes[offset + i]);
            return value;
        }

        bool readTrailer()
        {
            // At least 41 bytes: the 8-byte header, one byte of object or table, and the 32-byte
            // trailer. Trailer byte 6 is the offset size, byte 7 the reference size, and bytes 8,
            // 16 and 24 start the object count, top object and table offset.
            if (m_bytes.size() < 8 + 32 + 1 || !m_bytes.starts_with("bplist00"))
                return false;
            size_t trailer = m_bytes.size() - 32;
            m_offsetSize = uint8_t(m_bytes[trailer + 6]);
            m_referenceSize = uint8_t(m_bytes[trailer + 7]);
            uint64_t count = readUnsigned(trailer + 8, 8);
            uint64_t top = readUnsigned(trailer + 16, 8);
            uint64_t table = readUnsigned(trailer + 24, 8);
            if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8)
                return false;
            // The offset table must lie between the header and the trailer and fit every entry. A
            // table at 100, a trailer at 110 and 2-byte offsets allow at most 5 objects.
            if (count == 0 || top >= count || table < 8 || table > trailer || count > (trailer - table) / m_offsetSize)
                return false;
            m_objectCount = size_t(count);
            m_topObject = size_t(top);
            m_tableOffset = size_t(table);
            return true;
        }

        bool fail(const char* why)
        {
            m_why = why;
            return false;
        }

        // The object's element count from its marker, and where its contents start.
        bool countOf(size_t offset, size_t& count, size_t& start) const
        {
            // A low nibble below 0x0f is the count itself. 0x0f means an integer object follows
            // that holds it: for marker 0x5F followed by 0x11 0x01 0x00, the count is 256 and the
            // contents start at offset + 4.
            uint8_t info = uint8_t(m_bytes[offset]) & 0x0f;
            start = offset + 1;
            if (info != 0x0f) {
                count = info;
                return true;
            }
            if (start >= m_tableOffset)
                return false;
            uint8_t marker = uint8_t(m_bytes[start]);
            // Only an integer marker 0x1n with n up to 3 is taken, giving 1, 2, 4 or 8 bytes.
            if ((marker & 0xf0) != 0x10 || (marker & 0x0f) > 3)
                return false;
            size_t size = size_t(1) << (marker & 0x0f);
            if (start + 1 + size > m_tableOffset)
                return false;
            uint64_t value = readUnsigned(start + 1, size);
            // The count may not exceed the table offset, so later products such as count * 2 stay
            // within range.
            if (value > m_tableOffset)
                return false;
            count = size_t(value);
            start += 1 + size;
            return true;
        }

        bool visit(size_t object, size_t depth)
        {
            // A finished object is not walked again, so an object shared by many containers costs
            // one visit.
            if (m_state[object] == 2)
                return true;
            // State 1 means the object is on the current path from the top, so reaching it again
            // means a container holds itself.
            if (m_state[object] == 1)
                return fail("binary property list contains itself");
            // The entry lies inside the offset table because object is below the count that
            // readTrailer checked against the table's room.
            uint64_t offset = readUnsigned(m_tableOffset + object * m_offsetSize, m_offsetSize);
            // Objects must sit after the header and before the offset table.
            if (offset < 8 || offset >= m_tableOffset)
                return fail("malformed binary property list");
            // The high nibble of the marker byte is the object type.
            uint8_t type = uint8_t(m_bytes[offset]) >> 4;
            size_t count = 0, start = 0;
            switch (type) {
            case 0x5: // ASCII string
            case 0x6: { // UTF-16 string
                if (!countOf(size_t(offset), count, start))
                    return fail("malformed binary property list");
                size_t unit = type == 0x6 ? 2 : 1;
                // The units must fit before the offset table: a UTF-16 string with count 3 needs 6
                // bytes from start.
                if (count > (m_tableOffset - start) / unit)
                    return fail("malformed binary property list");
                for (size_t i = 0; i < count; ++i) {
                    // A UTF-16 unit is NUL only when both of its bytes are zero; a lone zero byte
                    // is part of an ordinary character.
                    bool zero = m_bytes[start + i * unit] == 0 && (unit == 1 || m_bytes[start + i * unit + 1] == 0);
                    if (zero)
                        return fail("NUL in a string or key");
                }
                break;
            }
            case 0xa: // array
            case 0xc: // set
            case 0xd: { // dictionary
                // Checked before reading contents: a container at depth kMaximumNesting passes,
                // and one inside it fails.
                if (depth > kMaximumNesting)
                    return fail("nested too deeply");
                if (!countOf(size_t(offset), count, start))
                    return fail("malformed binary property list");
                // A dictionary stores count key references followed by count value references, so
                // it has twice as many as its count.
                size_t references = type == 0xd ? count * 2 : count;
                if (count > m_tableOffset || references > (m_tableOffset - start) / m_referenceSize)
                    return fail("malformed binary property list");
                // Only containers are marked as in progress, since no other type can lead back to
                // an object.
                m_state[object] = 1;
                for (size_t i = 0; i < references; ++i) {
                    uint64_t child = readUnsigned(start + i * m_referenceSize, m_referenceSize);
                    if (child >= m_objectCount)
                        return fail("malformed binary property list");
                    if (!visit(size_t(child), depth + 1))
                        return false;
                }
                break;
            }
            default:
                break;
            }
            m_state[object] = 2;
            return true;
        }

        // A view only: the bytes passed to the constructor must outlive the check.
        std::string_view m_bytes;
        size_t m_offsetSize { 0 };
        size_t m_referenceSize { 0 };
        size_t m_objectCount { 0 };
        size_t m_topObject { 0 };
        size_t m_tableOffset { 0 };
        // Indexed by object number and sized to m_objectCount by run.
        std::vector<uint8_t> m_state; // 0 unvisited, 1 being visited, 2 done
        std::string m_why;
    };

    // MARK: - Dates

    // libplist 2.2 hands dates out and takes them in as 32-bit seconds, which loses fractions of a
    // second and every date before 1932 or after 2069. Inside it keeps the platform's double, and its
    // binary form carries that double exactly, so dates cross over through a one-object binary list.

    std::optional<double> exactDate(plist_t node)
    {
        plist_t copy = plist_copy(node);
        char* bytes = nullptr;
        uint32_t length = 0;
        // plist_to_bin allocates the output buffer, which is released with std::free below; the
        // copy is freed straight away.
        plist_to_bin(copy, &bytes, &length);
        plist_free(copy);
        std::optional<double> seconds;
        // "bplist00", then the date object: marker 0x33 and eight big-endian bytes.
        if (bytes && length >= 17 && uint8_t(bytes[8]) == 0x33) {
            uint64_t raw = 0;
            for (int i = 9; i < 17; ++i)
                raw = raw << 8 | uint8_t(bytes[i]);
            double value;
            // The eight bytes are copied bit for bit into the double, so its fraction of a second
            // and its full range survive.
            std::memcpy(&value, &raw, sizeof value);
            seconds = value;
        }
        std::free(bytes);
        return seconds;
    }

    plist_t dateNode(double seconds)
    {
        uint64_t raw;
        std::memcpy(&raw, &seconds, sizeof raw);
        // The list is 50 bytes: the header, the marker and date, a 1-byte offset table at 17, and
        // the 32-byte trailer.
        std::string bytes = "bplist00";
        bytes += char(0x33);
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += char(raw >> shift & 0xff);
        bytes += char(8); // offset table: the one object at offset 8
        std::string trailer(32, '\0');
        trailer[6] = 1; // offset size
        trailer[7] = 1; // reference size
        trailer[15] = 1; // one object
        trailer[31] = 17; // offset table's offset
        bytes += trailer;
        plist_t node = nullptr;
        plist_from_bin(bytes.data(), uint32_t(bytes.size()), &node);
        // If libplist refuses the bytes, the value becomes date 0 rather than a missing node.
        return node ? node : plist_new_date(0, 0);
    }

    // MARK: - libplist nodes and values

    std::optional<Value> fromNode(plist_t node, size_t depth)
    {
        // An array or dictionary at depth kMaximumNesting or deeper fails. A nullopt anywhere
        // below propagates up, so one unreadable value fails the whole read.
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // libplist keeps every integer unsigned; negative numbers come back through the cast.
            return Value(static_cast<long long>(static_cast<int64_t>(u)));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* s = plist_get_string_ptr(node, &length);
            // A missing string pointer is read as an empty string.
            if (!s)
                return Value(std::string());
            std::string text(s, size_t(length));
            // A NUL in the string is refused even after the byte checks.
            if (text.find('\0') != std::string::npos)
                return std::nullopt;
            return Value(std::move(text));
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(plist_get_data_ptr(node, &length));
            // A missing data pointer gives empty data.
            return Value(bytes ? Data(bytes, bytes + length) : Data());
        }
        case PLIST_DATE: {
            auto seconds = exactDate(node);
            if (!seconds)
                return std::nullopt;
            return Value(Date { *seconds });
        }
        case PLIST_UID: {
            uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            return Value(Uid { uid });
        }
        case PLIST_ARRAY: {
            if (depth >= kMaximumNesting)
                return std::nullopt;
            Array array;
            uint32_t n = plist_array_get_size(node);
            array.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                auto element = fromNode(plist_array_get_item(node, i), depth + 1);
                if (!element)
                    return std::nullopt;
                array.push_back(std::move(*element));
            }
            return Value(std::move(array));
        }
        case PLIST_DICT: {
            if (depth >= kMaximumNesting)
                return std::nullopt;
            Dictionary dictionary;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            bool ok = true;
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                // A null item ends the walk. libplist allocates each key, so the key is freed on
                // every step, the last one included.
                plist_dict_next_item(node, it, &key, &item);
                if (!item) {
                    std::free(key);
                    break;
                }
                auto element = fromNode(item, depth + 1);
                if (element)
                    dictionary.insert_or_assign(std::string(key ? key : ""), std::move(*element));
                std::free(key);
                if (!element) {
                    ok = false;
                    break;
                }
            }
            // The iterator is released with std::free once the walk ends, on success and on
            // failure.
            std::free(it);
            if (!ok)
                return std::nullopt;
            return Value(std::move(dictionary));
        }
        default:
            return std::nullopt;
        }
    }

    plist_t toNode(const Value& value)
    {
        switch (value.type()) {
        case Value::Type::Null:
            // Null has no property-list form and is written as an empty string.
            return plist_new_string("");
        case Value::Type::Bool:
            return plist_new_bool(value.boolValue());
        case Value::Type::Integer:
            // A negative integer is stored as its two's-complement bits: -1 becomes
            // 18446744073709551615, and fromNode's cast turns it back into -1.
            return plist_new_uint(static_cast<uint64_t>(value.longLongValue()));
        case Value::Type::Real:
            return plist_new_real(value.doubleValue());
        case Value::Type::String:
            return plist_new_string(validXmlText(*value.string(), true).c_str());
        case Value::Type::Data: {
            const Data& d = *value.data();
            return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
        }
        case Value::Type::Date:
            // Goes through dateNode, so the full double is kept.
            return dateNode(value.dateValue());
        case Value::Type::Uid:
            return plist_new_uid(value.uid()->value);
        case Value::Type::Array: {
            plist_t array = plist_new_array();
            for (auto& element : *value.array())
                plist_array_append_item(array, toNode(element));
            return array;
        }
        case Value::Type::Dictionary: {
            plist_t dict = plist_new_dict();
            for (auto& [key, element] : *value.dictionary())
                plist_dict_set_item(dict, validXmlText(key, true).c_str(), toNode(element));
            return dict;
        }
        }
        // Reached only for a type value outside the cases listed above.
        return plist_new_string("");
    }

}

namespace {

    ReadResult<Value> parse(std::string_view bytes, bool fastPath)
    {
        if (bytes.empty())
            return ReadResult<Value>::unreadable("empty file");
        // libplist takes the length as uint32_t, so larger input would not fit.
        if (bytes.size() > UINT32_MAX)
            return ReadResult<Value>::unreadable("too large");
        std::string why;
        bool binary = bytes.starts_with("bplist");
        // Neither format reaches libplist unless its check passes; why then holds the reason.
        if (binary ? !BinaryCheck(bytes).run(why) : !xmlIsAcceptable(bytes, why))
            return ReadResult<Value>::unreadable(why);
        if (!binary && fastPath) {
            // When the fast reader returns nothing, the same bytes go to libplist below.
            if (auto value = fastParseXmlPropertyList(bytes))
                return std::move(*value);
        }
        plist_t root = nullptr;
        // libplist leaves root null when the bytes are not a property list it can read.
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
        if (!root)
            return ReadResult<Value>::unreadable("not a property list");
        auto value = fromNode(root, 0);
        // The tree is freed once converted; the Value does not point into it.
        plist_free(root);
        if (!value)
            return ReadResult<Value>::unreadable("holds a value that cannot be read");
        return std::move(*value);
    }

}

ReadResult<Value> propertyListFromBytes(std::string_view bytes) { return parse(bytes, true); }

// Same checks as propertyListFromBytes, but XML always goes through libplist.
ReadResult<Value> propertyListFromBytesThroughLibplist(std::string_view bytes) { return parse(bytes, false); }

std::string propertyListBytes(const Value& value)
{
    // XML when xmlKeepsExactly accepts the value; otherwise libplist writes binary.
    if (xmlKeepsExactly(value))
        return xmlPropertyList(value);
    plist_t root = toNode(value);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // If libplist produced no buffer, the result is an empty string.
    std::string out(bytes ? bytes : "", bytes ? length : 0);
    std::free(bytes);
    plist_free(root);
    return out;
}

std::string propertyListXml(const Value& value)
{
    // XML lets DEL and the C1 controls stand in text; shown to a person in a terminal they would act as
    // the terminal's controls, so they are written as the character references that read the same.
    return rewriteCharacters(xmlPropertyList(value), [](std::string& out, uint32_t c) {
        if (c < 0x7F || c >= 0xA0)
            return false;
        // U+0085, for example, is written as "&#133;".
        out += "&#" + std::to_string(c) + ";";
        return true;
    });
}

ReadResult<Value> readPropertyList(std::string_view devicePath)
{
    auto bytes = readFile(devicePath);
    // A read failure is passed on through failureOf rather than reported as unreadable.
    if (!bytes)
        return ReadResult<Value>::failureOf(bytes);
    return propertyListFromBytes(*bytes);
}

ReadResult<Value> readDictionary(std::string_view devicePath)
{
    auto value = readPropertyList(devicePath);
    // Only a successful read of something other than a dictionary becomes unreadable; read
    // failures pass through unchanged.
    if (value && !value->isDictionary())
        return ReadResult<Value>::unreadable("not a dictionary");
    return value;
}

Outcome writePropertyListAtomically(std::string_view devicePath, const Value& value)
{
    // Written as XML or binary, whichever propertyListBytes picks.
    return writeFileAtomically(devicePath, propertyListBytes(value));
}

}
