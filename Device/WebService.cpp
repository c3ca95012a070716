#include "WebService.h"
#include "WebServiceShared.h"

#include <Base/Clock.h>
#include <Base/FileSystem.h>
#include <Base/Json.h>
#include <Base/PropertyList.h>
#include <CommandLoop/TextWidth.h>
#include <Foundation/Format.h>
#include <Foundation/NSDataBase64.h>
#include <PackageLayout.h>
#include <UIKit/UIImagePickerController.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace device {

namespace {

    // The request the service's handler answered on this thread; the library's logger, which sees every
    // request after its answer, records the others: those the library refused by itself.
    thread_local const httplib::Request* t_answeredRequest = nullptr;

    WebServiceRequest describe(const httplib::Request& request)
    {
        WebServiceRequest described;
        described.method = request.method;
        described.host = request.get_header_value("Host");
        described.path = request.path;
        described.contentType = request.get_header_value("Content-Type");
        return described;
    }

    bool isForm(const httplib::Request& request)
    {
        return request.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded");
    }

    int base64Value(char c)
    {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    }

    // The type of a picture by its first bytes; empty when they start no picture the app sends.
    std::string pictureTypeOf(std::string_view start)
    {
        if (start.starts_with("\x89PNG\r\n\x1a\n"))
            return "image/png";
        if (start.starts_with("\xff\xd8\xff"))
            return "image/jpeg";
        if (start.starts_with("GIF87a") || start.starts_with("GIF89a"))
            return "image/gif";
        return {};
    }

    // The picture that `text` holds in base64 (in lines or not), decoded a piece at a time so that a
    // large one is never held twice: its type, length and digest. False when the text is no base64 or
    // holds no picture.
    bool describePicture(std::string_view text, WebServiceLongValue& described)
    {
        web_service_shared::Digest digest(EVP_sha256());
        std::string piece;
        std::string start;
        uint64_t length = 0;
        auto flush = [&] {
            if (start.empty())
                start = piece.substr(0, 16);
            digest.add(piece);
            length += piece.size();
            piece.clear();
        };
        uint32_t bits = 0;
        int count = 0;
        bool padded = false;
        for (char c : text) {
            if (c == '\r' || c == '\n')
                continue;
            if (c == '=') {
                padded = true;
                continue;
            }
            int value = base64Value(c);
            if (value < 0 || padded)
                return false;
            bits = (bits << 6) | uint32_t(value);
            if (++count < 4)
                continue;
            piece += char(bits >> 16);
            piece += char(bits >> 8);
            piece += char(bits);
            bits = 0;
            count = 0;
            if (piece.size() >= 3072) {
                flush();
                if (pictureTypeOf(start).empty())
                    return false;
            }
        }
        if (count == 1)
            return false;
        if (count == 2)
            piece += char(bits >> 4);
        if (count == 3) {
            piece += char(bits >> 10);
            piece += char(bits >> 2);
        }
        flush();
        described.pictureType = pictureTypeOf(start);
        if (described.pictureType.empty())
            return false;
        described.pictureLength = length;
        described.pictureSHA256 = digest.hex();
        return true;
    }

    // The fields as the log keeps them: short names and values as they are, a long value described.
    void describeFields(const WebServiceFields& fields, WebServiceRequest& described)
    {
        for (const auto& [name, value] : fields) {
            std::string loggedName = web_service_shared::loggedText(name);
            if (value.size() <= kWebServiceLoggedValueLength) {
                described.fields.emplace_back(loggedName, value);
                continue;
            }
            described.fields.emplace_back(loggedName, std::string());
            WebServiceLongValue& long_ = described.longValues[loggedName];
            long_.length = value.size();
            long_.sha256 = web_service_shared::digestHex(EVP_sha256(), value);
            describePicture(value, long_);
        }
    }

    // The room a body of unknown length starts with.
    constexpr size_t kFirstBodyRoom = 64 * 1024;
    // No endpoint takes more fields than this; a form of more is refused before it is decoded.
    constexpr size_t kMaximumFieldCount = 256;

}

struct WebService::Server {
    // The bytes that the bodies being read hold together, within a limit.
    class BodiesInFlight {
    public:
        explicit BodiesInFlight(size_t limit)
            : m_limit(limit)
        {
        }
        size_t limit() const { return m_limit; }
        bool take(size_t length)
        {
            std::lock_guard guard(m_lock);
            if (length > m_limit - m_held)
                return false;
            m_held += length;
            return true;
        }
        void give(size_t length)
        {
            std::lock_guard guard(m_lock);
            m_held -= length;
        }

    private:
        std::mutex m_lock;
        const size_t m_limit;
        size_t m_held { 0 };
    };

    // A form's body, read once into memory that the bodies in flight count for as long as it is held.
    class HeldBody {
    public:
        explicit HeldBody(BodiesInFlight& bodies)
            : m_bodies(bodies)
        {
        }
        ~HeldBody() { m_bodies.give(m_counted); }
        HeldBody(const HeldBody&) = delete;
        HeldBody& operator=(const HeldBody&) = delete;

        std::string& text() { return m_text; }
        // Room for `capacity` bytes, if the bodies in flight have it; while the text moves, both its old
        // and its new room count.
        bool reserve(size_t capacity)
        {
            if (capacity <= m_counted)
                return true;
            if (!m_bodies.take(capacity))
                return false;
            m_text.reserve(capacity);
            m_bodies.give(std::exchange(m_counted, capacity));
            return true;
        }
        bool append(const char* data, size_t length, size_t limit)
        {
            size_t needed = m_text.size() + length;
            if (needed > m_counted && !reserve(std::min(limit, std::max(needed, 2 * m_counted))))
                return false;
            m_text.append(data, length);
            return true;
        }
        void release()
        {
            std::string().swap(m_text);
            m_bodies.give(std::exchange(m_counted, 0));
        }

    private:
        BodiesInFlight& m_bodies;
        std::string m_text;
        size_t m_counted { 0 };
    };

    CertificateAndKey certificate;
    std::unique_ptr<httplib::SSLServer> https;
    std::unique_ptr<WebServiceConnections> connections;
    std::unique_ptr<BodiesInFlight> bodies;
    std::thread thread;
    std::mutex lock;
    std::function<void(const WebServiceRequest&)> observer;
    size_t maximumBodyLength { kWebServiceMaximumBodyLength };
    size_t bodiesInFlightLimit { kWebServiceBodiesInFlightLimit };
    WebServiceClientLimits clientLimits;
    size_t workerCount { kWebServiceWorkerCount };

    // Logs the request and tells the observer.
    void record(const WebServiceRequest& request)
    {
        web_service_shared::appendToLog(request);
        std::function<void(const WebServiceRequest&)> observer;
        {
            std::lock_guard guard(lock);
            observer = this->observer;
        }
        if (observer)
            observer(request);
    }

    // Answers from the body, a form's decoded where it lies.
    void answer(const httplib::Request& request, std::string& body, uint64_t bodyLength, httplib::Response& response)
    {
        t_answeredRequest = &request;
        WebServiceRequest received = describe(request);
        received.bodyLength = bodyLength;
        WebServiceFields fields;
        if (isForm(request)) {
            if (size_t parts = size_t(std::count(body.begin(), body.end(), '&')) + 1; parts > kMaximumFieldCount) {
                refuse(request, response, 413,
                    "the form of " + std::to_string(parts) + " parts is over the service's limit of "
                        + std::to_string(kMaximumFieldCount) + " fields",
                    bodyLength);
                return;
            }
            fields = platform::formFieldsDecodedInPlace(body);
        }
        WebServiceAnswer answer = answerWebServiceRequest(received.method, received.path, fields);
        describeFields(fields, received);
        received.status = answer.status;
        received.reason = webServiceRefusal(received.method, received.path);
        response.status = int(answer.status);
        response.set_content(answer.body, answer.contentType.c_str());
        record(received);
    }

    void refuse(const httplib::Request& request, httplib::Response& response, int status, const std::string& reason,
        uint64_t bodyLength = 0)
    {
        t_answeredRequest = &request;
        WebServiceRequest refused = describe(request);
        refused.bodyLength = bodyLength;
        refused.status = status;
        refused.reason = reason;
        response.status = status;
        response.set_content(reason, "text/plain");
        record(refused);
    }

    // Reads the body up to the limit and answers, or refuses a body that is too long, too slow, cut short
    // or one the bodies in flight have no room for (that one is read to its end and dropped, so that the
    // client hears why).
    void answerWithBody(
        const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader)
    {
        const size_t limit = maximumBodyLength;
        const uint64_t declared = web_service_shared::contentLength(request);
        HeldBody body(*bodies);
        bool keep = isForm(request) && declared <= limit;
        bool noRoom = keep && !body.reserve(declared ? size_t(declared) : std::min(limit, kFirstBodyRoom));
        uint64_t length = 0;
        bool overLimit = false;
        auto receive = [&](const char* data, size_t size) {
            if (!WebServiceConnections::bodyReceived(size))
                return false;
            if (size > limit - length) {
                overLimit = true;
                return false;
            }
            length += size;
            if (keep && !noRoom && !body.append(data, size, limit)) {
                noRoom = true;
                body.release();
            }
            return true;
        };
        // No endpoint takes files: the parts of a multipart body count against the limit and are dropped.
        bool read = request.is_multipart_form_data()
            ? reader([](const httplib::MultipartFormData&) { return true; }, receive)
            : reader(receive);
        if (!read) {
            bool tooLong = overLimit || declared > limit;
            if (std::string dropped = WebServiceConnections::droppedReason(); !dropped.empty())
                refuse(request, response, 408, dropped, length);
            else if (tooLong)
                refuse(request, response, 413, web_service_shared::bodyTooLong(declared, limit), length);
            else
                refuse(request, response, 400, "the body cannot be read", length);
            return;
        }
        if (noRoom) {
            refuse(request, response, 503,
                "the bodies being received at once would go over the service's limit of "
                    + std::to_string(bodies->limit()) + " bytes",
                length);
            return;
        }
        answer(request, body.text(), length, response);
    }

    // Headers came whole: the body's time starts. A method whose body the library reads itself (GET)
    // has one of at most a small form's size, so that only the service's reader holds large bodies.
    httplib::Server::HandlerResponse headersReceived(const httplib::Request& request, httplib::Response& response)
    {
        WebServiceConnections::headersReceived();
        static const std::set<std::string> kReadByTheService { "POST", "PUT", "PATCH", "DELETE" };
        if (kReadByTheService.contains(request.method))
            return httplib::Server::HandlerResponse::Unhandled;
        uint64_t declared = web_service_shared::contentLength(request);
        bool chunked = request.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
        if (!chunked && declared <= CPPHTTPLIB_FORM_URL_ENCODED_PAYLOAD_MAX_LENGTH)
            return httplib::Server::HandlerResponse::Unhandled;
        WebServiceConnections::closeAfterAnswer();
        refuse(request, response, 413, web_service_shared::bodyTooLong(declared, CPPHTTPLIB_FORM_URL_ENCODED_PAYLOAD_MAX_LENGTH));
        return httplib::Server::HandlerResponse::Handled;
    }
};

WebService::WebService(CertificateAndKey serverCertificate)
    : m_server(std::make_unique<Server>())
{
    m_server->certificate = std::move(serverCertificate);
}

WebService::~WebService() { stop(); }

void WebService::setMaximumBodyLength(size_t length) { m_server->maximumBodyLength = length; }

void WebService::setBodiesInFlightLimit(size_t length) { m_server->bodiesInFlightLimit = length; }

void WebService::setClientLimits(const WebServiceClientLimits& limits) { m_server->clientLimits = limits; }

void WebService::setWorkerCount(size_t count) { m_server->workerCount = std::max<size_t>(count, 1); }

void WebService::setRequestObserver(std::function<void(const WebServiceRequest&)> observer)
{
    std::lock_guard guard(m_server->lock);
    m_server->observer = std::move(observer);
}

platform::Outcome WebService::start(const std::string& address, int port)
{
    BIO* certificateText = BIO_new_mem_buf(
        m_server->certificate.certificatePEM.data(), int(m_server->certificate.certificatePEM.size()));
    BIO* keyText
        = BIO_new_mem_buf(m_server->certificate.privateKeyPEM.data(), int(m_server->certificate.privateKeyPEM.size()));
    X509* certificate = PEM_read_bio_X509(certificateText, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyText, nullptr, nullptr, nullptr);
    BIO_free(certificateText);
    BIO_free(keyText);
    if (certificate && key)
        m_server->https = std::make_unique<httplib::SSLServer>(certificate, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!m_server->https || !m_server->https->is_valid()) {
        m_server->https.reset();
        return platform::failure("the server's certificate or key cannot be used");
    }

    Server* server = m_server.get();
    auto& https = *m_server->https;
    // Bodies are read by the handler, not by the library: it would refuse any form body over 8 KB (a
    // limit it is compiled with), and a feedback with a picture is larger.
    auto handleWithBody
        = [server](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader) {
              server->answerWithBody(request, response, reader);
          };
    auto handle = [server](const httplib::Request& request, httplib::Response& response) {
        std::string body = request.body;
        server->answer(request, body, body.size(), response);
    };
    // The library's default shares the port with any other server that asks (SO_REUSEPORT); a second
    // web service on a busy port must fail instead of taking half of the first one's requests.
    https.set_socket_options([](socket_t socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    https.set_payload_max_length(m_server->maximumBodyLength);
    server->bodies = std::make_unique<Server::BodiesInFlight>(m_server->bodiesInFlightLimit);
    // A slow client is dropped before it holds its worker long; the others wait for a worker meanwhile.
    server->connections = std::make_unique<WebServiceConnections>(m_server->clientLimits, web_service_shared::logDroppedConnection);
    https.set_read_timeout(m_server->clientLimits.readTimeout);
    https.new_task_queue = [count = m_server->workerCount] { return new httplib::ThreadPool(count); };
    https.set_pre_routing_handler([server](const httplib::Request& request, httplib::Response& response) {
        return server->headersReceived(request, response);
    });
    https.Post(".*", handleWithBody);
    https.Put(".*", handleWithBody);
    https.Patch(".*", handleWithBody);
    https.Delete(".*", handleWithBody);
    https.Get(".*", handle);
    https.set_logger([server](const httplib::Request& request, const httplib::Response& response) {
        WebServiceConnections::answered();
        if (std::exchange(t_answeredRequest, nullptr) == &request)
            return;
        // A connection dropped as too slow is logged as such, whatever the library made of it; one closed
        // after its answer sent nothing more.
        if (!WebServiceConnections::droppedReason().empty())
            return;
        WebServiceRequest refused = describe(request);
        refused.status = response.status;
        refused.reason = web_service_shared::refusalReason(request, response, server->maximumBodyLength);
        server->record(refused);
    });

    if (port == 0) {
        m_port = https.bind_to_any_port(address);
    } else if (https.bind_to_port(address, port)) {
        m_port = port;
    }
    if (m_port <= 0) {
        std::string reason = "cannot listen on " + address + (port ? ":" + std::to_string(port) : std::string()) + ": "
            + std::strerror(errno);
        m_port = 0;
        m_server->https.reset();
        return platform::failure(std::move(reason));
    }
    // A problem of the answers file is told at once, not at the first request.
    (void)web_service_shared::loadAnswersFile();
    m_server->connections->watch(https.ssl_context());
    m_server->thread = std::thread([&https] { https.listen_after_bind(); });
    while (!https.is_running())
        std::this_thread::yield();
    return {};
}

void WebService::stop()
{
    if (m_server->https)
        m_server->https->stop();
    if (m_server->thread.joinable())
        m_server->thread.join();
    m_server->https.reset();
    if (m_server->connections)
        m_server->connections->stop();
    m_port = 0;
}

}
