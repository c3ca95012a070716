#pragma once

// A plain HTTP client session over libcurl: requests with method, headers and body, run on the global
// queue; the completion handler, when there is one, gets the status, the reply's bytes and an error
// text. TLS peer and host-name verification always stay on. Trust is the host's system CA store plus,
// when the device settings name one under "extraTrustedCertificate" (a device path of a PEM or DER
// certificate), that certificate: a test or a lab device adds its own CA this way without turning
// verification off.

#include "Value.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class NSMutableURLRequest {
public:
    explicit NSMutableURLRequest(std::string url)
        : m_url(std::move(url))
    {
    }

    const std::string& URL() const { return m_url; }
    const std::string& HTTPMethod() const { return m_method; }
    void setHTTPMethod(std::string method) { m_method = std::move(method); }
    const std::string& HTTPBody() const { return m_body; }
    void setHTTPBody(std::string body) { m_body = std::move(body); }
    void setValueForHTTPHeaderField(const std::string& value, const std::string& field) { m_headers[field] = value; }
    const std::map<std::string, std::string>& allHTTPHeaderFields() const { return m_headers; }
    double timeoutInterval() const { return m_timeout; }
    void setTimeoutInterval(double seconds) { m_timeout = seconds; }

private:
    std::string m_url;
    std::string m_method { "GET" };
    std::string m_body;
    std::map<std::string, std::string> m_headers;
    double m_timeout { 60.0 };
};

struct NSHTTPURLResponse {
    long statusCode { 0 };
    std::string contentType;
};

class NSURLSessionDataTask {
public:
    using CompletionHandler
        = std::function<void(const std::string& data, const NSHTTPURLResponse&, const std::string& error)>;

    NSURLSessionDataTask(NSMutableURLRequest, CompletionHandler);
    // Starts the request on the global queue; a task runs once.
    void resume();

private:
    NSMutableURLRequest m_request;
    CompletionHandler m_completion;
    bool m_started { false };
};

class NSURLSession {
public:
    static std::shared_ptr<NSURLSession> sharedSession();

    std::shared_ptr<NSURLSessionDataTask> dataTaskWithRequest(
        const NSMutableURLRequest&, NSURLSessionDataTask::CompletionHandler = nullptr);
};

namespace platform {

struct HTTPResult {
    long statusCode { 0 };
    std::string contentType;
    std::string body;
    std::string error; // empty on success
};

// Runs one request synchronously with the session's trust rules.
HTTPResult performHTTPRequest(const NSMutableURLRequest&);

}
