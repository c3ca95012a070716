/*
 * Encodes text as form fields (application/x-www-form-urlencoded) or as percent-encoded URL
 * components, decodes form bodies, and checks a host with an optional port. Encoding keeps ASCII
 * letters, digits and a few marks, and writes every other byte as '%' with two upper-case hex
 * digits. Form decoding turns '+' into a space and a valid %XX into its byte, and keeps a
 * malformed escape as written. Both decoders share one in-place routine. formFieldsDecodedInPlace
 * runs it part by part over the body it is given, so the views it returns point into that
 * rewritten string.
 */
#include "FormEncoding.h"

#include "HexDigits.h"

#include <arpa/inet.h>
#include <charconv>
#include <cstring>

namespace platform {

namespace {

    bool isAsciiAlphanumeric(unsigned char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }

    // Writes the high nibble first, so the byte 0xE9 becomes "%E9".
    void appendEscaped(std::string& out, unsigned char byte)
    {
        static constexpr char hex[] = "0123456789ABCDEF";
        out += '%';
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    }

    // Each dot-separated label must be 1 to 63 letters, digits or hyphens, with no hyphen at
    // either end. A leading, doubled or trailing dot gives an empty label, which fails.
    bool isValidHostName(std::string_view name)
    {
        if (name.empty() || name.size() > 253)
            return false;
        size_t start = 0;
        while (start <= name.size()) {
            size_t end = name.find('.', start);
            if (end == std::string_view::npos)
                end = name.size();
            std::string_view label = name.substr(start, end - start);
            if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
                return false;
            for (char c : label) {
                if (!isAsciiAlphanumeric(static_cast<unsigned char>(c)) && c != '-')
                    return false;
            }
            start = end + 1;
        }
        return true;
    }

    bool isValidPort(std::string_view digits)
    {
        // Allowing at most five digits keeps from_chars within an unsigned. The whole text must be
        // digits and the value 1 to 65535, so "0", "+80" and "65536" fail while "00080" passes.
        if (digits.empty() || digits.size() > 5)
            return false;
        unsigned port = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        return error == std::errc() && end == digits.data() + digits.size() && port >= 1 && port <= 65535;
    }

}

std::string formURLEncoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Here a space becomes '+' and '~' is escaped, so "a b~" gives "a+b%7E".
        if (isAsciiAlphanumeric(byte) || c == '*' || c == '-' || c == '.' || c == '_')
            out += c;
        else if (c == ' ')
            out += '+';
        else
            appendEscaped(out, byte);
    }
    return out;
}

std::string percentEncodedComponent(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Unlike formURLEncoded, '~' stays and a space becomes "%20".
        if (isAsciiAlphanumeric(byte) || c == '-' || c == '.' || c == '_' || c == '~')
            out += c;
        else
            appendEscaped(out, byte);
    }
    return out;
}

std::string formURLEncodedBody(const FormFields& fields)
{
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty())
            body += '&';
        body += formURLEncoded(name);
        body += '=';
        body += formURLEncoded(value);
    }
    return body;
}

namespace {

    // Decodes the form text at [text, text + length) where it lies (the decoded text is never longer)
    // and returns its length.
    size_t formURLDecodeInPlace(char* text, size_t length)
    {
        size_t out = 0;
        for (size_t i = 0; i < length; ++i) {
            char c = text[i];
            // A '%' without two hex digits after it stays a literal byte: "%zz" decodes to "%zz",
            // and "a+b%41" to "a bA".
            if (c == '+') {
                c = ' ';
            } else if (c == '%' && i + 2 < length && hexDigitValue(text[i + 1]) >= 0
                && hexDigitValue(text[i + 2]) >= 0) {
                c = char(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
                i += 2;
            }
            text[out++] = c;
        }
        return out;
    }

}

std::string formURLDecoded(std::string_view text)
{
    std::string out(text);
    out.resize(formURLDecodeInPlace(out.data(), out.size()));
    return out;
}

FormFieldViews formFieldsDecodedInPlace(std::string& body)
{
    FormFieldViews fields;
    char* out = body.data();
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        // Empty parts, as between "&&" or after a trailing '&', give no field.
        if (end > start) {
            size_t equals = body.find('=', start);
            // The '=' found may lie in a later part. Clamping it to `end` turns a part without one
            // into a name with an empty value.
            if (equals > end)
                equals = end;
            // Each decoded text moves to `out`, which never passes the part being read.
            auto decode = [&](size_t from, size_t to) {
                char* text = out;
                std::memmove(out, body.data() + from, to - from);
                size_t length = formURLDecodeInPlace(out, to - from);
                out += length;
                return std::string_view(text, length);
            };
            // The name is decoded before the value, so `out` stays at or behind the part still
            // being read.
            std::string_view name = decode(start, equals);
            std::string_view value = equals < end ? decode(equals + 1, end) : std::string_view();
            fields.emplace_back(name, value);
        }
        start = end + 1;
    }
    return fields;
}

FormFields formFieldsOfBody(std::string_view body)
{
    // Decodes a copy, so the caller's body is left unchanged.
    std::string decoded(body);
    FormFields fields;
    for (auto [name, value] : formFieldsDecodedInPlace(decoded))
        fields.emplace_back(name, value);
    return fields;
}

bool isValidHostAndPort(std::string_view text)
{
    std::string_view host = text;
    // A bracketed host must be an IPv6 address that inet_pton accepts, followed by nothing or by
    // ':' and a valid port; "[::1]:8080" passes.
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string_view::npos)
            return false;
        std::string address(text.substr(1, close - 1));
        in6_addr parsed;
        if (::inet_pton(AF_INET6, address.c_str(), &parsed) != 1)
            return false;
        std::string_view rest = text.substr(close + 1);
        if (rest.empty())
            return true;
        return rest.front() == ':' && isValidPort(rest.substr(1));
    }
    // Otherwise the first colon splits off the port, so an IPv6 address without brackets fails.
    if (size_t colon = text.find(':'); colon != std::string_view::npos) {
        if (!isValidPort(text.substr(colon + 1)))
            return false;
        host = text.substr(0, colon);
    }
    return isValidHostName(host);
}

}
