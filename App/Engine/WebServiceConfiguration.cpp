/*
 * Reads the "WebService" settings from the main bundle's Info.plist and falls back to each
 * setting's built-in default. Base addresses must also decode to an https host and optional port.
 */
#include "WebServiceConfiguration.h"

#include "StringUtilities.h"

#include <Base/FormEncoding.h>
#include <Foundation/NSBundle.h>

namespace {

bool isWebServiceBaseAddress(const std::string& encoded)
{
    std::string address = base64Decoded(encoded);
    constexpr std::string_view scheme = "https://";
    return address.starts_with(scheme) && platform::isValidHostAndPort(std::string_view(address).substr(scheme.size()));
}

}

std::string webServiceSetting(const WebServiceSetting& setting)
{
    auto bundle = NSBundle::mainBundle();
    // Without a main bundle every setting keeps its default.
    if (!bundle)
        return setting.defaultValue;
    const platform::Value& value = bundle->infoDictionary()["WebService"][setting.name];
    // An empty text keeps the default too, just like a missing or non-text entry.
    if (!value.isString() || value.stringValue().empty())
        return setting.defaultValue;
    std::string text = value.stringValue();
    // A base address that could send the requests anywhere but to a host of the web service is no setting.
    std::string_view name = setting.name;
    // The two base address settings are recognised by name and checked. Every other setting is
    // used as written.
    if ((name == EncodedBaseAddress.name || name == EncodedFeedbackBaseAddress.name) && !isWebServiceBaseAddress(text))
        return setting.defaultValue;
    return text;
}
