/*
 * Carries one HTTP or HTTPS request out through libcurl under the device's rules and returns its
 * outcome as an HTTPTransferResult. performHTTPTransfer checks, in order, the program's stop, the
 * address, the device's network setting and the host table. It then builds the trust anchors,
 * configures an easy handle and hands it to run, which drives the handle through the multi
 * interface. Callbacks write the reply into a BodyState and report upload progress through a
 * ProgressState, both living on performHTTPTransfer's stack for the whole transfer.
 * startHTTPTransfer runs the same path on a thread of its own, and DeviceHosts::addressOf reads
 * the name table through a stat-checked CachedPropertyList.
 */
#include "HTTPTransfer.h"

#include "DeviceSettings.h"
#include <Base/BackgroundWork.h>
#include <Base/Clock.h>
#include <Base/FileSystem.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <curl/curl.h>
#include <fstream>
#include <mutex>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sstream>

namespace platform {

namespace {

    using Error = HTTPTransferResult::Error;

    // How often a running transfer looks at the platform clock and at the program's stop.
    constexpr long kPollMilliseconds = 25;

    std::string pemOfCertificate(const std::string& bytes)
    {
        // Input already in PEM form is passed on whole and may hold several certificates.
        // Otherwise the bytes are parsed as one DER certificate and re-encoded. An unparseable
        // input gives an empty string, which callers treat as no anchor.
        if (bytes.find("-----BEGIN CERTIFICATE-----") != std::string::npos)
            return bytes;
        auto* cursor = reinterpret_cast<const unsigned char*>(bytes.data());
        X509* certificate = d2i_X509(nullptr, &cursor, long(bytes.size()));
        if (!certificate)
            return {};
        BIO* bio = BIO_new(BIO_s_mem());
        std::string pem;
        if (PEM_write_bio_X509(bio, certificate)) {
            char* data = nullptr;
            long length = BIO_get_mem_data(bio, &data);
            pem.assign(data, size_t(length));
        }
        BIO_free(bio);
        X509_free(certificate);
        return pem;
    }

    std::string systemTrustStore()
    {
        // The first of these bundle files that opens is returned whole. When neither opens, the
        // result is empty and the extra certificate alone becomes the anchor set.
        for (const char* path : { "/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt" }) {
            std::ifstream file(path, std::ios::binary);
            if (file) {
                std::ostringstream text;
                text << file.rdbuf();
                return text.str();
            }
        }
        return {};
    }

    // The device's extra anchor: a certificate file inside the device root. A relative path counts
    // from the root, never from the working folder of whichever program reads it.
    std::string extraTrustedCertificate()
    {
        std::string path = DeviceSettings::string("extraTrustedCertificate");
        if (path.empty())
            return {};
        // For example "certs/test.der" becomes "/certs/test.der".
        if (path.front() != '/')
            path.insert(path.begin(), '/');
        auto bytes = readFile(path);
        return bytes ? pemOfCertificate(*bytes) : std::string();
    }

    bool isAddressLiteral(const std::string& host)
    {
        unsigned char buffer[sizeof(in6_addr)];
        // Only dotted IPv4 and bracketed IPv6 count, since curl's URL parser reports IPv6 hosts
        // with brackets. The buffer is sized for the larger IPv6 form.
        if (::inet_pton(AF_INET, host.c_str(), buffer) == 1)
            return true;
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            return ::inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), buffer) == 1;
        return false;
    }

    std::string lowercased(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    }

    // Any code not listed, a refused connection among them, becomes Transport.
    Error errorOfCurl(CURLcode code)
    {
        switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return Error::ServerTrust;
        case CURLE_OPERATION_TIMEDOUT:
            return Error::TimedOut;
        case CURLE_COULDNT_RESOLVE_HOST:
            return Error::CannotFindHost;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return Error::BadAddress;
        default:
            return Error::Transport;
        }
    }

    HTTPTransferResult failure(Error error, std::string text)
    {
        HTTPTransferResult result;
        result.error = error;
        result.errorText = std::move(text);
        return result;
    }

    struct BodyState {
        std::string bytes;
        size_t maximum { 0 };
        bool cut { false };
    };

    size_t appendBody(char* data, size_t size, size_t count, void* context)
    {
        auto* body = static_cast<BodyState*>(context);
        size_t length = size * count;
        // With a limit, the chunk that would pass it is trimmed to fit. For example, with maximum
        // 10, 8 bytes held and 5 offered, 2 bytes are appended and cut is set. A maximum of 0
        // never cuts.
        if (body->maximum > 0 && body->bytes.size() + length > body->maximum) {
            body->bytes.append(data, body->maximum - body->bytes.size());
            body->cut = true;
            // Taking less than offered ends the transfer; `run` tells this end from a failure.
            return 0;
        }
        body->bytes.append(data, length);
        return length;
    }

    struct ProgressState {
        const std::function<void(double)>* report { nullptr };
        double lastFraction { -1 };
    };

    int reportProgress(void* context, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
    {
        auto* state = static_cast<ProgressState*>(context);
        // Only the upload side is reported, and only when the fraction differs from the last one.
        // lastFraction starts at -1, so the first fraction is reported even when it is 0.
        // Returning 0 lets the transfer go on.
        if (uploadTotal > 0) {
            double fraction = double(uploaded) / double(uploadTotal);
            if (fraction != state->lastFraction) {
                state->lastFraction = fraction;
                (*state->report)(fraction);
            }
        }
        return 0;
    }

    // The parts of a request's address that the device's name service needs.
    struct Address {
        std::string host;
        bool ok { false };
    };

    Address parseAddress(const std::string& url)
    {
        Address address;
        CURLU* parsed = curl_url();
        char* host = nullptr;
        char* scheme = nullptr;
        if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK
            && curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK
            && curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
            std::string schemeText = lowercased(scheme);
            address.host = lowercased(host);
            // Only http and https addresses are accepted. The host is lower-cased so addressOf can
            // compare it with lower-cased table entries.
            address.ok = schemeText == "https" || schemeText == "http";
        }
        curl_free(host);
        curl_free(scheme);
        curl_url_cleanup(parsed);
        return address;
    }

    // Runs the transfer with the multi interface, so that the platform clock's time-out and the
    // program's stop can end it between two polls.
    HTTPTransferResult run(CURL* curl, double timeout, BodyState& body)
    {
        HTTPTransferResult result;
        CURLM* multi = curl_multi_init();
        curl_multi_add_handle(multi, curl);
        // The deadline runs on the platform clock via now(). The real-time limit set with
        // CURLOPT_TIMEOUT_MS comes back separately as curl's own timed-out code.
        double deadline = now() + timeout;
        CURLcode outcome = CURLE_OK;
        bool finished = false;
        // Each turn performs, drains finished messages, then checks for stop and deadline before
        // waiting up to kPollMilliseconds. A stop or a clock advance is therefore seen within
        // about one poll.
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = failure(Error::Transport, "the transfer failed");
                break;
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    outcome = message->data.result;
                    finished = true;
                }
            }
            if (finished || !running)
                break;
            if (BackgroundWork::isStopping()) {
                result = failure(Error::Cancelled, "cancelled");
                break;
            }
            if (now() >= deadline) {
                result = failure(Error::TimedOut, "the request timed out");
                break;
            }
            curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
        }
        if (finished) {
            // A write error that appendBody caused by cutting the body is the intended end, not a
            // failure, so the reply is delivered with bodyWasCut set.
            if (outcome == CURLE_WRITE_ERROR && body.cut)
                outcome = CURLE_OK;
            if (outcome != CURLE_OK) {
                result = failure(errorOfCurl(outcome), curl_easy_strerror(outcome));
            } else {
                curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.statusCode);
                char* contentType = nullptr;
                curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
                if (contentType)
                    result.contentType = contentType;
                result.body = std::move(body.bytes);
                result.bodyWasCut = body.cut;
            }
        } else if (result.completed()) {
            result = failure(Error::Transport, "the transfer ended early");
        }
        // The handle is detached in every case, so performHTTPTransfer can clean it up afterwards.
        curl_multi_remove_handle(multi, curl);
        curl_multi_cleanup(multi);
        return result;
    }

}

std::string HTTPTransferResult::mimeType() const
{
    // For example "Text/HTML ; charset=UTF-8" keeps "Text/HTML ", is trimmed to "Text/HTML" and is
    // lower-cased to "text/html". An empty or blank type gives an empty string.
    std::string type = contentType.substr(0, contentType.find(';'));
    auto first = type.find_first_not_of(" \t");
    auto last = type.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : lowercased(type.substr(first, last - first + 1));
}

void initializeHTTP()
{
    static std::once_flag s_once;
    // call_once runs curl_global_init only once, even when threads call in together.
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HTTPTransferResult performHTTPTransfer(const HTTPTransferRequest& request)
{
    initializeHTTP();
    if (BackgroundWork::isStopping())
        return failure(Error::Cancelled, "cancelled");
    Address address = parseAddress(request.url);
    if (!address.ok)
        return failure(Error::BadAddress, "not a web address: " + request.url);
    Value network = DeviceSettings::value("network");
    // A missing setting leaves the network on. Only a present value whose boolValue is false
    // refuses the transfer.
    if (!network.isNull() && !network.boolValue())
        return failure(Error::NotConnected, "the device has no network");

    std::string connectTo;
    // Address literals and localhost go straight to curl. Every other name must be in the device's
    // table, or the transfer fails without connecting.
    if (!isAddressLiteral(address.host) && address.host != "localhost") {
        auto mapped = DeviceHosts::addressOf(address.host);
        if (!mapped)
            return failure(Error::CannotFindHost, "the device knows no host " + address.host);
        std::string target = *mapped;
        // "address" alone keeps the requested port.
        bool hasPort
            = target.starts_with('[') ? target.find("]:") != std::string::npos : target.find(':') != std::string::npos;
        connectTo = address.host + "::" + target + (hasPort ? "" : ":");
    }

    std::string anchors;
    // Pinned certificates become the only anchors. Without pinning, an extra device certificate is
    // appended to the system bundle, so it adds to the usual anchors rather than replacing them.
    // Without an extra certificate, curl's own defaults apply.
    if (request.pinsCertificates) {
        for (const auto& certificate : request.pinnedCertificates)
            anchors += pemOfCertificate(certificate);
        if (anchors.empty())
            return failure(Error::ServerTrust, "no pinned certificate can be read");
    } else if (std::string extra = extraTrustedCertificate(); !extra.empty()) {
        anchors = systemTrustStore() + "\n" + extra;
    }

    CURL* curl = curl_easy_init();
    if (!curl)
        return failure(Error::Transport, "cannot create a transfer");
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The device's network has no proxy, whatever the host's environment says.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The real-time limit equals the platform-clock span, floored at 1 ms so a zero time-out never
    // becomes curl's 0, which means no limit. For example 0 gives 1 ms and 2.5 gives 2500 ms.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(std::max(request.timeout, 0.001) * 1000));
    curl_slist* connectToList = nullptr;
    if (!connectTo.empty()) {
        connectToList = curl_slist_append(nullptr, connectTo.c_str());
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectToList);
    }
    // CURL_BLOB_NOCOPY makes curl read anchors in place, so the string must stay alive until
    // curl_easy_cleanup, which happens within this scope.
    curl_blob blob { anchors.data(), anchors.size(), CURL_BLOB_NOCOPY };
    if (!anchors.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    if (request.pinsCertificates) {
        // Neither the built-in bundle file nor the certificate folder may add anchors to a pin.
        curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }

    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
        // curl reads POSTFIELDS from request.body without copying it. The length is given
        // explicitly, so bytes after a zero byte are still sent.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    } else if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_slist* headers = nullptr;
    for (const auto& [field, value] : request.headers)
        headers = curl_slist_append(headers, (field + ": " + value).c_str());
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    BodyState body;
    body.maximum = request.maximumBodyBytes;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // progress and body live in this frame, and run finishes before the frame ends, so the
    // callbacks never outlive them.
    ProgressState progress { &request.uploadProgress };
    if (request.uploadProgress) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, reportProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    }

    HTTPTransferResult result = run(curl, request.timeout, body);

    curl_slist_free_all(headers);
    curl_slist_free_all(connectToList);
    curl_easy_cleanup(curl);
    return result;
}

void startHTTPTransfer(HTTPTransferRequest request, std::function<void(HTTPTransferResult)> completion)
{
    initializeHTTP();
    // The request is moved into the thread, so the caller's copy may go away at once. completion
    // runs on that thread only if it holds a function.
    BackgroundWork::detachThread([request = std::move(request), completion = std::move(completion)] {
        auto result = performHTTPTransfer(request);
        if (completion)
            completion(std::move(result));
    });
}

namespace DeviceHosts {

    std::optional<std::string> addressOf(std::string_view name)
    {
        // Never destroyed, like the device settings' cache: transfers may still look names up late.
        static auto* s_table = new CachedPropertyList(std::string(path));
        // Each lookup restats the hosts file, so a table rewritten while the program runs is seen
        // by the next transfer.
        auto table = s_table->read();
        if (!table || !table->isDictionary())
            return std::nullopt;
        for (const auto& [entry, target] : *table->dictionary()) {
            // Table keys are lower-cased before comparing, while name is expected to be lower-case
            // already, as parseAddress gives it. An empty or non-string target counts as no entry.
            if (lowercased(entry) == name && target.isString() && !target.stringValue().empty())
                return target.stringValue();
        }
        return std::nullopt;
    }

}

}
