#pragma once

// The outside HTTP client that the app's web requests are built on. One client object serves one
// request: it is made with a base address, given a security policy, a time-out and a response
// serialization, and sends a form-encoded POST. The transfer runs on a thread of its own; success and
// failure are handed to the main queue. The client lives until its handlers have run.
//
//     auto client = HTTPClient::create("https://api.example.com");
//     client->setSecurityPolicy(HTTPSecurityPolicy::pinning(certificates));
//     client->setTimeoutInterval(30);
//     client->setAcceptableContentTypes({ "text/html" });
//     client->POST("/v1/settings.php", { { "key", accessKey } }, nullptr,
//         [](const platform::Value& answer) { /* main thread */ },
//         [](const HTTPClientError& error) { /* main thread */ });
//
// Server trust: host names are always checked and a certificate that does not verify is never
// accepted. With certificate pinning the pinned certificates are the only anchors, so the server's
// chain must end in one of them; without pinning the device's usual trust applies (HTTPTransfer.h).

#include <Base/FormEncoding.h>
#include <Base/Value.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct HTTPClientError {
    enum class Kind {
        Transport, // no connection, unknown host, no network, bad address
        ServerTrust, // the pinning or the certificate check refused the server
        TimedOut,
        Cancelled, // the program stopped its background work
        Status, // a reply outside 200 to 299
        ContentType, // a reply of a content type the serialization does not accept
        Parse, // a body that is not JSON
    };
    Kind kind { Kind::Transport };
    long statusCode { 0 };
    std::string text;
};

class HTTPSecurityPolicy {
public:
    enum class PinningMode { None, Certificate };

    // Whole-certificate pinning to `certificates` (DER or PEM data each).
    static HTTPSecurityPolicy pinning(std::vector<std::string> certificates);

private:
    // The client reads the policy as it sends.
    friend class HTTPClient;
    PinningMode pinningMode() const { return m_mode; }
    const std::vector<std::string>& pinnedCertificates() const { return m_certificates; }

    PinningMode m_mode { PinningMode::None };
    std::vector<std::string> m_certificates;
};

class HTTPClient : public std::enable_shared_from_this<HTTPClient> {
public:
    // How a reply's body reaches the success handler.
    enum class ResponseSerialization {
        // Only replies of an acceptable content type; the body parsed as JSON, an empty one as null.
        JSON,
        // Any content type; the body handed on unparsed, as data.
        Raw,
    };

    using Progress = std::function<void(double fractionCompleted)>;
    using Success = std::function<void(const platform::Value& responseObject)>;
    using Failure = std::function<void(const HTTPClientError&)>;

    // A client with the platform's default configuration: no pinning, a 60 s time-out, JSON of the
    // content types "application/json", "text/json" and "text/javascript".
    static std::shared_ptr<HTTPClient> create(std::string baseAddress);

    HTTPClient(const HTTPClient&) = delete;
    HTTPClient& operator=(const HTTPClient&) = delete;

    void setSecurityPolicy(HTTPSecurityPolicy policy) { m_policy = std::move(policy); }
    double timeoutInterval() const { return m_timeout; }
    void setTimeoutInterval(double seconds) { m_timeout = seconds; }
    void setResponseSerialization(ResponseSerialization serialization) { m_serialization = serialization; }
    void setAcceptableContentTypes(std::set<std::string> types) { m_contentTypes = std::move(types); }
    // A header sent with every request of this client.
    void setValueForHTTPHeaderField(const std::string& value, const std::string& field);

    // Sends `parameters` form-encoded to `address`: a path joined to the base address, or an absolute
    // "https://..." address. Returns at once; every handler (each may be null) runs on the main queue.
    void POST(const std::string& address, const platform::FormFields& parameters, Progress uploadProgress,
        Success success, Failure failure);

private:
    explicit HTTPClient(std::string baseAddress);

    // The full address a request to `address` goes to.
    std::string absoluteAddress(const std::string& address) const;

    std::string m_baseAddress;
    HTTPSecurityPolicy m_policy;
    double m_timeout { 60 };
    ResponseSerialization m_serialization { ResponseSerialization::JSON };
    std::set<std::string> m_contentTypes { "application/json", "text/json", "text/javascript" };
    std::vector<std::pair<std::string, std::string>> m_headers;
};
