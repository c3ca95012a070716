/*
 * Builds social requests and performs them without any network. Each perform appends a JSON record
 * of the request to the social request log under a lock. It then picks an answer from the device
 * settings and delivers it to the handler asynchronously on the default global queue. setAccount
 * must be called before performing, or the handler gets an error.
 */
#include "SLRequest.h"

#include <Base/FileSystem.h>
#include <Base/Json.h>
#include <Foundation/Dispatch.h>
#include <SimulatedDevice/DeviceSettings.h>

#include <mutex>

namespace {

const char* methodName(SLRequestMethod method)
{
    switch (method) {
    case SLRequestMethod::GET:
        return "GET";
    case SLRequestMethod::POST:
        return "POST";
    case SLRequestMethod::DELETE:
        return "DELETE";
    case SLRequestMethod::PUT:
        return "PUT";
    }
    // Reached only when the enum holds a value outside its four named cases.
    return "GET";
}

std::mutex s_logLock;

}

std::shared_ptr<SLRequest> SLRequest::requestForServiceType(
    std::string serviceType, SLRequestMethod method, std::string url, platform::Value parameters)
{
    auto request = std::make_shared<SLRequest>();
    request->m_serviceType = std::move(serviceType);
    request->m_method = method;
    request->m_url = std::move(url);
    request->m_parameters = std::move(parameters);
    return request;
}

void SLRequest::performRequestWithHandler(Handler handler)
{
    platform::Value record = platform::Dictionary {
        { "service", m_serviceType },
        { "method", methodName(m_method) },
        { "url", m_url },
        { "parameters", m_parameters.isNull() ? platform::Value(platform::Dictionary {}) : m_parameters },
        { "account", m_account ? platform::Value(m_account->username()) : platform::Value() },
    };
    {
        std::lock_guard guard(s_logLock);
        platform::createDirectories("/.device");
        platform::appendToLog(SocialRequestLogPath, platform::toJson(record) + "\n");
    }
    platform::Value network = platform::DeviceSettings::value("network");
    std::optional<std::string> error;
    SLResponse response;
    // The account check comes first: a request with no account fails even when the network setting
    // allows traffic.
    if (!m_account)
        error = "The request has no account to sign it";
    else if (!network.isNull() && !network.boolValue())
        error = "The Internet connection appears to be offline.";
    else {
        platform::Value status = platform::DeviceSettings::value("socialStatusCode");
        // A missing socialStatusCode gives 200; any stored integer, such as 404, is passed through
        // unchanged.
        response.statusCode = status.isNull() ? 200 : long(status.integerValue());
        response.body = "{}";
    }
    // Response and error are captured by value, so the answer is fixed before the hop; an empty
    // handler is skipped.
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [handler, response, error] {
        if (handler)
            handler(response, error);
    });
}
