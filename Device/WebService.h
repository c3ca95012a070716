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
//   read at every request, so an edit counts at once. A status that is no HTTP status (200 to 599) is
//   refused when the file is read: it is reported on standard error and in the log, and the endpoint
//   answers 500.
// - Log: every request received is appended to ".device/webservice.log", one JSON object a line:
//   time, method, host, path, content type, the body's length, the decoded form fields, the status
//   answered and, for a request the service refused (no such endpoint, a body over its limit, too slow,
//   or the bodies in flight too large together, a request it cannot read), the reason. A value longer
//   than kWebServiceLoggedValueLength is logged as its length and SHA-256 digest (a picture in base64,
//   as a feedback's screenshot, also as the picture's type, size and digest), never as its bytes. The
//   log starts anew when it would grow past kWebServiceLogLength, keeping the previous one as
//   ".device/webservice.log.1". A connection dropped as too slow, and an answers file that cannot be
//   used, are reported there too (and the latter on standard error).
// - Bodies: up to kWebServiceMaximumBodyLength bytes, whatever their content type (the HTTP library
//   alone would refuse a form body over 8 KB); a form's body is held once and decoded where it lies,
//   any other body is counted and dropped. All bodies held at once stay under
//   kWebServiceBodiesInFlightLimit: a request that would go over is answered 503.
// - Slow clients: each connection must send its TLS handshake and a request's headers, and each body,
//   in a bounded time (WebServiceClientLimits); one that does not is dropped, so that the few workers
//   (kWebServiceWorkerCount) keep answering the others.

#include "CertificateAuthority.h"
#include "WebServiceConnections.h"

#include <Base/Failure.h>
#include <Base/FormEncoding.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace device {

constexpr std::string_view kWebServiceAnswersPath = "/.device/webservice.plist";
constexpr std::string_view kWebServiceLogPath = "/.device/webservice.log";
constexpr std::string_view kWebServicePreviousLogPath = "/.device/webservice.log.1";
// The log starts anew when a line would take it over this size.
constexpr size_t kWebServiceLogLength = size_t(8) << 20;
// A field's name or value is logged as it is up to this length.
constexpr size_t kWebServiceLoggedValueLength = 1024;
// Requests answered at once; a further connection waits for a worker.
constexpr size_t kWebServiceWorkerCount = 8;

// The largest request body the service reads. The largest the app sends is a feedback with a 16 MB
// picture (the most its photo picker takes): base64 in lines, form-encoded, at most three bytes a
// character, under 70 MB. A phone's screenshot makes a body of a few MB.
constexpr size_t kWebServiceMaximumBodyLength = size_t(96) << 20;
// All bodies held at once: two of the largest.
constexpr size_t kWebServiceBodiesInFlightLimit = 2 * kWebServiceMaximumBodyLength;

// The decoded fields of a request's form, as views into its body.
using WebServiceFields = platform::FormFieldViews;

struct WebServiceAnswer {
    long status { 200 };
    std::string contentType { "text/html" };
    std::string body;
};

struct WebServiceEndpoint {
    std::string path;
    std::string description;
    std::function<WebServiceAnswer(const WebServiceFields&)> defaultAnswer;
    // The one method the endpoint takes; a page of the maker's web site would be "GET".
    std::string method { "POST" };
};

// Every endpoint of the maker's web service that some piece calls.
const std::vector<WebServiceEndpoint>& webServiceEndpoints();

// The answer to a request: the endpoint's default, changed by the answers file; 404 for a path that no
// endpoint has, 405 for a method other than the endpoint's, 500 where the answers file gives a status that
// is no HTTP status.
WebServiceAnswer answerWebServiceRequest(
    const std::string& method, const std::string& path, const WebServiceFields& fields);
// Why the service refuses a request for `path` by `method` (no endpoint has the path, the endpoint takes
// another method); empty when an endpoint answers it.
std::string webServiceRefusal(const std::string& method, const std::string& path);

// A value too long to log, as the log describes it.
struct WebServiceLongValue {
    uint64_t length { 0 };
    std::string sha256;
    // A value that is a picture in base64 (a feedback's screenshot): the picture's type ("image/png",
    // "image/jpeg", "image/gif"), its length and its SHA-256 digest; an empty type for anything else.
    std::string pictureType;
    uint64_t pictureLength { 0 };
    std::string pictureSHA256;
    bool operator==(const WebServiceLongValue&) const = default;
};

// One request as the log keeps it.
struct WebServiceRequest {
    std::string method;
    std::string host;
    std::string path;
    std::string contentType;
    uint64_t bodyLength { 0 };
    // The fields in the order sent. A value longer than kWebServiceLoggedValueLength is empty here and
    // described in `longValues` under its field's name; a longer name is cut, saying its length.
    platform::FormFields fields;
    std::map<std::string, WebServiceLongValue> longValues;
    long status { 0 };
    // Why the service refused it; empty when it answered.
    std::string reason;
};

// The requests of the log and of the previous one, oldest first (lines that are not a logged request are
// skipped).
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
    // The most that all bodies being read may hold together (before start; kWebServiceBodiesInFlightLimit
    // unless set): a request whose body would go over is answered 503.
    void setBodiesInFlightLimit(size_t);
    // How long a client may take, and how many requests are answered at once (before start; the
    // defaults and kWebServiceWorkerCount unless set).
    void setClientLimits(const WebServiceClientLimits&);
    void setWorkerCount(size_t);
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
