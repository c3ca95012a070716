#pragma once

// The platform's URL session: requests with method, headers and body, each transfer on a thread of
// its own; the completion handler, when there is one, runs on that thread with the reply's bytes, the
// status and an error text. Trust is the host's system store plus the device's
// "extraTrustedCertificate"; the device's network rules are those of HTTPTransfer.h.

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
    void setHTTPMethod(std::string method) { m_method = std::move(method); }
    void setHTTPBody(std::string body) { m_body = std::move(body); }
    void setValueForHTTPHeaderField(const std::string& value, const std::string& field) { m_headers[field] = value; }
    void setTimeoutInterval(double seconds) { m_timeout = seconds; }

private:
    // The task reads the request as it sends it.
    friend class NSURLSessionDataTask;
    const std::string& HTTPMethod() const { return m_method; }
    const std::string& HTTPBody() const { return m_body; }
    const std::map<std::string, std::string>& allHTTPHeaderFields() const { return m_headers; }
    double timeoutInterval() const { return m_timeout; }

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
    // Starts the transfer; a task runs once. From here until its completion handler has returned the
    // task counts as background work, so a program's quit waits for it or stops it.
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
