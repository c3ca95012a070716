#include "PowerSourceUpload.h"

#include "tamsio.h"

#include <Base/FormEncoding.h>
#include <Base/PropertyList.h>
#include <Darwin/Sysctl.h>
#include <Foundation/NSURLSession.h>
#include <Runtime/Runtime.h>

namespace tamsio {

namespace {

    std::string withoutBlanks(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                out += c;
        }
        return out;
    }

}

std::string apiHost()
{
    auto configuration = platform::readDictionary(kConfigurationFile);
    std::string host = configuration ? (*configuration)["APIHost"].stringValue() : std::string();
    // Only a plain host (with a port at most) is taken: a value with user-info, a path or a fragment
    // could send the upload somewhere else, so it counts as no value.
    return platform::isValidHostAndPort(host) ? host : kDefaultAPIHost;
}

std::string powerSourceUploadBody(const platform::Value& powerSource)
{
    auto device = platform::sendClassMessage(objc_getClass("UIDevice"), "currentDevice").object();
    auto vendorIdentifier = platform::sendMessage(device, "identifierForVendor").object();
    std::string uuid = platform::sendMessage(vendorIdentifier, "UUIDString").value().stringValue();
    // Blanks and line breaks go as they always did; each value is then form-encoded, so a registry
    // text or a version holding "&" or "=" stays inside its own field.
    return platform::formURLEncodedBody({
        { "UUID", withoutBlanks(uuid) },
        { "systemVersion", withoutBlanks(systemVersion()) },
        { "deviceModel", withoutBlanks(platform::deviceUname().machine) },
        { "data", withoutBlanks(powerSource.description()) },
    });
}

void startPowerSourceUpload(const platform::Value& powerSource)
{
    NSMutableURLRequest request("https://" + apiHost() + kPowerSourceUploadPath);
    request.setHTTPMethod("POST");
    request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    request.setHTTPBody(powerSourceUploadBody(powerSource));
    NSURLSession::sharedSession()->dataTaskWithRequest(request)->resume();
}

}
