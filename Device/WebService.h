#pragma once

// The maker's web service as the simulated device runs it: a local HTTPS server (cpp-httplib) that
// answers every endpoint the app and the tweak call, so their requests go end to end with certificate
// pinning on. `tamsio-device webservice` runs it; tests run it in their own process.
//
// - Endpoints: one table (webServiceEndpoints() in WebService.cpp); a new endpoint is one entry with
//   its path, a description and the function that makes its default answer from the request's fields.
// - Answers: the default of each endpoint, unless the device's answers file
//   (".device/webservice.plist") has an entry under the endpoint's path:
//       { status = 500; contentType = "application/json"; json = { interstitialLimit = 30; }; }
//   "json" is sent as JSON text, "body" as it is; a missing part keeps the default's. The file is
//   read at every request, so an edit counts at once.
// - Log: every request received is appended to ".device/webservice.log", one JSON object a line:
//   time, method, host, path, content type, the decoded form fields, the status answered and, for a
//   request the service refused (no such endpoint, a body over its limit, a request it cannot read),
//   the reason. An answers file that cannot be read is reported there and on standard error.
// - Bodies: up to kWebServiceMaximumBodyLength bytes, whatever their content type (the HTTP library
//   alone would refuse a form body over 8 KB).

#include "CertificateAuthority.h"

#include <Base/Failure.h>
#include <Base/FormEncoding.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace device {

constexpr std::string_view kWebServiceAnswersPath = "/.device/webservice.plist";
constexpr std::string_view kWebServiceLogPath = "/.device/webservice.log";

// The largest request body the service reads. The largest the app sends is a feedback with a 16 MB
// picture (the most its photo picker takes): base64 in lines, form-encoded, at most three bytes a
// character, under 70 MB. A phone's screenshot makes a body of a few MB.
constexpr size_t kWebServiceMaximumBodyLength = size_t(96) << 20;

struct WebServiceAnswer {
    long status { 200 };
    std::string contentType { "text/html" };
    std::string body;
};

struct WebServiceEndpoint {
    std::string path;
    std::string description;
    std::function<WebServiceAnswer(const platform::FormFields&)> defaultAnswer;
    // The one method the endpoint takes; a page of the maker's web site would be "GET".
    std::string method { "POST" };
};

// Every endpoint of the maker's web service that some piece calls.
const std::vector<WebServiceEndpoint>& webServiceEndpoints();

// The answer to a request: the endpoint's default, changed by the answers file; 404 for a path that no
// endpoint has, 405 for a method other than the endpoint's.
WebServiceAnswer answerWebServiceRequest(
    const std::string& method, const std::string& path, const platform::FormFields& fields);
// Why the service refuses a request for `path` by `method` (no endpoint has the path, the endpoint takes
// another method); empty when an endpoint answers it.
std::string webServiceRefusal(const std::string& method, const std::string& path);

// One request as the log keeps it.
struct WebServiceRequest {
    std::string method;
    std::string host;
    std::string path;
    std::string contentType;
    platform::FormFields fields;
    long status { 0 };
    // Why the service refused it; empty when it answered.
    std::string reason;
};

// The requests of the log, oldest first (lines that are not a logged request are skipped).
std::vector<WebServiceRequest> loggedWebServiceRequests();

class WebService {
public:
    explicit WebService(CertificateAndKey serverCertificate);
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    // Serves on `address`:`port` (0: a free port) from a thread of its own, or fails saying why.
    platform::Outcome start(const std::string& address, int port);
    // Bodies longer than this are refused with status 413 (before start; kWebServiceMaximumBodyLength
    // unless set).
    void setMaximumBodyLength(size_t);
    int port() const { return m_port; }
    void stop();

    // Called on a server thread after each request has been answered (or refused) and logged.
    void setRequestObserver(std::function<void(const WebServiceRequest&)> observer);

private:
    struct Server;
    std::unique_ptr<Server> m_server;
    int m_port { 0 };
};

}
