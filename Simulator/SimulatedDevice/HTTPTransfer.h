#pragma once

// The device's one way onto its network: an HTTP transfer over libcurl with OpenSSL, shared by the
// platform's URL session and the outside HTTP client of the app. It keeps the device's rules in one
// place:
//
// - Names: the device resolves host names only through its own table, ".device/hosts.plist" (name ->
//   "address:port", written by `tamsio-device init` and the device's web service), so a request never
//   reaches the real network by accident. Addresses (127.0.0.1, [::1]) and "localhost" need no entry;
//   any other name missing from the table fails at once, as on a phone without network. The device
//   setting "network" set to false fails every transfer.
// - Trust: peer and host-name verification are always on. A request either trusts the host's system store
//   plus the device's "extraTrustedCertificate" (a certificate file inside the device root), or
//   pins certificates, which are then its only anchors.
// - Time: the time-out counts on the platform clock (a test advances a manual clock past it), with the
//   same span of real time as a backstop.
// - Life: a transfer aborts as soon as the program stops its background work (BackgroundWork).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct HTTPTransferRequest {
    std::string url;
    std::string method { "GET" };
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Seconds on the platform clock.
    double timeout { 60 };
    // With pinning, only `pinnedCertificates` (DER or PEM) are anchors; a request that pins none that
    // can be read is refused without connecting.
    bool pinsCertificates { false };
    std::vector<std::string> pinnedCertificates;
    // Called on the transfer's thread with the fraction of the body sent so far.
    std::function<void(double fractionCompleted)> uploadProgress;
    // The most of the answer's body to keep; 0 keeps it all. The transfer stops reading once it has
    // this much and completes with the body cut there (`bodyWasCut`), so an endless answer cannot
    // fill the memory.
    size_t maximumBodyBytes { 0 };
};

struct HTTPTransferResult {
    enum class Error { None, BadAddress, NotConnected, CannotFindHost, ServerTrust, TimedOut, Cancelled, Transport };
    Error error { Error::None };
    std::string errorText;
    long statusCode { 0 };
    // The reply's Content-Type header as sent, parameters included.
    std::string contentType;
    std::string body;
    // The body reached the request's `maximumBodyBytes` and the rest was not read.
    bool bodyWasCut { false };

    bool completed() const { return error == Error::None; }
    // The content type without its parameters, lower-cased: "text/html; charset=UTF-8" -> "text/html".
    std::string mimeType() const;
};

// Initialises the HTTP library. Hosts call it once on the main thread at start, before any thread
// could start a transfer; a later call does nothing.
void initializeHTTP();

// Runs one transfer on the calling thread (never the main thread of a program with a screen).
HTTPTransferResult performHTTPTransfer(const HTTPTransferRequest&);

// Runs one transfer on a thread of its own and calls `completion` there; the transfer counts as
// background work until `completion` has returned.
void startHTTPTransfer(HTTPTransferRequest, std::function<void(HTTPTransferResult)> completion);

namespace DeviceHosts {

    constexpr std::string_view path = "/.device/hosts.plist";

    // "address:port" (or an address alone) that the device's table gives for `name`.
    std::optional<std::string> addressOf(std::string_view name);

}

}
