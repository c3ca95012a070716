/*
 * Builds the HTTP clients the app's requests use and their full addresses. The base address
 * setting and the paths are kept encoded and decoded here, and the pinned certificate is read from
 * the bundle each time a client is made.
 */
#include "WebServiceClient.h"

#include "StringUtilities.h"
#include "WebServiceConfiguration.h"

#include <Base/FileSystem.h>
#include <Foundation/NSBundle.h>

namespace {

// The pinned set: exactly the bundle's "ca" of type "cer". Without it nothing is trusted.
std::vector<std::string> pinnedCertificates()
{
    auto bundle = NSBundle::mainBundle();
    auto path = bundle ? bundle->pathForResource("ca", "cer") : std::nullopt;
    // A missing resource path and a failed read both end in an empty pinned set.
    auto data = path ? platform::readFile(*path) : platform::ReadResult<std::string>::missing();
    if (!data)
        return {};
    return { std::move(*data) };
}

}

std::shared_ptr<HTTPClient> makeWebServiceClient(const std::string& encodedBaseAddress)
{
    // An empty argument means the configured API base address.
    auto client = HTTPClient::create(
        base64Decoded(encodedBaseAddress.empty() ? webServiceSetting(EncodedBaseAddress) : encodedBaseAddress));
    client->setSecurityPolicy(HTTPSecurityPolicy::pinning(pinnedCertificates()));
    client->setTimeoutInterval(WebServiceTimeout);
    // Any other content type makes the request fail, even if the body is JSON.
    client->setAcceptableContentTypes({ "text/html" });
    return client;
}

std::string webServiceAddress(const char* encodedPath)
{
    std::string base = base64Decoded(webServiceSetting(EncodedBaseAddress));
    // Plain concatenation with no separator added, so the decoded path must start with "/".
    return base + base64Decoded(encodedPath);
}
