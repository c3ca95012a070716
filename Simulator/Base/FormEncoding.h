#pragma once

// The one place where form fields become the body of an application/x-www-form-urlencoded request
// and back, and where a text becomes a safe component of a web or settings address. Every request
// body of the system, the app's web requests and the tweak's upload alike, is made here, so a value
// holding "&" or "=" can never add a field.
//
//     platform::FormFields fields { { "key", accessKey }, { "model", "iPhone10,3" } };
//     request.setHTTPBody(platform::formURLEncodedBody(fields));   // "key=...&model=iPhone10%2C3"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Name and value pairs in the order they are sent.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// One name or value as the form encoding writes it: ASCII letters, digits and "*-._" stay as they
// are, a blank becomes "+", every other byte (UTF-8 included) becomes "%XX".
std::string formURLEncoded(std::string_view);
// One component of a web or settings address (a query value, a path segment): ASCII letters, digits
// and "-._~" stay, every other byte becomes "%XX" (a blank "%20"), so the text cannot end its component.
std::string percentEncodedComponent(std::string_view);
// "name=value&name=value", each side encoded, in the order given.
std::string formURLEncodedBody(const FormFields&);

// The reverse, as a server reads a form: "+" is a blank, "%XX" a byte; a "%" without two
// hexadecimal digits stays as it is.
std::string formURLDecoded(std::string_view);
// The fields of a form body, decoded, in the order sent; a part without "=" is a name with an empty value.
FormFields formFieldsOfBody(std::string_view);
// The same fields decoded where they lie, for a body too large to hold twice: each name and value is a
// view into `body`, whose text is overwritten (and valid only as long as `body` is unchanged).
using FormFieldViews = std::vector<std::pair<std::string_view, std::string_view>>;
FormFieldViews formFieldsDecodedInPlace(std::string& body);

// Whether `text` is only a host as a web address names it, with an optional port: a DNS name
// ("api.example.com"), an IPv4 address or a bracketed IPv6 address, then ":1" to ":65535". Anything
// that could change where a request goes or what it asks for (user-info, a path, a query, a
// fragment, blanks) makes it invalid.
bool isValidHostAndPort(std::string_view text);

}
