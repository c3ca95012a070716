#include "PowerSourceUpload.h"

#include "tamsio.h"

#include <Darwin/Sysctl.h>
#include <Foundation/NSURLSession.h>
#include <Foundation/PropertyList.h>
#include <Runtime/Runtime.h>

namespace tamsio {

std::string apiHost()
{
    auto configuration = platform::readDictionary(kConfigurationFile);
    std::string host = configuration ? (*configuration)["APIHost"].stringValue() : std::string();
    return host.empty() ? kDefaultAPIHost : host;
}

std::string powerSourceUploadBody(const platform::Value& powerSource)
{
    auto device = platform::sendClassMessage(objc_getClass("UIDevice"), "currentDevice").object();
    auto vendorIdentifier = platform::sendMessage(device, "identifierForVendor").object();
    std::string uuid = platform::sendMessage(vendorIdentifier, "UUIDString").value().stringValue();
    std::string text = "UUID=" + uuid + "&systemVersion=" + systemVersion()
        + "&deviceModel=" + platform::deviceUname().machine + "&data=" + powerSource.description();
    std::string body;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            body += c;
    }
    return body;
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
