/*
 * Sends a form-encoded POST and turns the transfer's result into what the caller's handlers
 * receive. POST builds a transfer request from the base address, the client's headers, the
 * time-out and the pinning policy, then starts it. When the transfer finishes on its own thread,
 * the result becomes either a Value or an HTTPClientError, and a block on the main queue calls the
 * success or failure handler. The completion closure holds a shared pointer to the client and a
 * background-work token, so both last until that main-queue block has run.
 */
#include "HTTPClient.h"

#include <Base/BackgroundWork.h>
#include <Base/Json.h>
#include <Foundation/Dispatch.h>
#include <SimulatedDevice/HTTPTransfer.h>

#include <variant>

namespace {

using platform::HTTPTransferResult;

// Every transfer error not listed here is reported as Transport.
HTTPClientError::Kind kindOfTransferError(HTTPTransferResult::Error error)
{
    switch (error) {
    case HTTPTransferResult::Error::ServerTrust:
        return HTTPClientError::Kind::ServerTrust;
    case HTTPTransferResult::Error::TimedOut:
        return HTTPClientError::Kind::TimedOut;
    case HTTPTransferResult::Error::Cancelled:
        return HTTPClientError::Kind::Cancelled;
    default:
        return HTTPClientError::Kind::Transport;
    }
}

// Only space, tab, CR and LF count; an empty body is blank too, since find_first_not_of then
// returns npos.
bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// What the success handler gets, or the error of a reply the serialization refuses.
std::variant<platform::Value, HTTPClientError> serializedResponse(const HTTPTransferResult& result,
    HTTPClient::ResponseSerialization serialization, const std::set<std::string>& acceptableContentTypes)
{
    // The status is checked first, so a 404 with a JSON body is a Status error even under Raw
    // serialization.
    if (result.statusCode < 200 || result.statusCode > 299)
        return HTTPClientError { HTTPClientError::Kind::Status, result.statusCode,
            "the server answered with status " + std::to_string(result.statusCode) };
    if (serialization == HTTPClient::ResponseSerialization::Raw)
        return platform::Value(platform::Data(result.body.begin(), result.body.end()));
    // The content type is checked only for JSON serialization, and before the body, so an empty
    // reply of the wrong type still fails.
    if (!acceptableContentTypes.contains(result.mimeType()))
        return HTTPClientError { HTTPClientError::Kind::ContentType, result.statusCode,
            "unacceptable content type \"" + result.contentType + "\"" };
    // A blank body becomes a null Value instead of a parse error.
    if (isBlank(result.body))
        return platform::Value();
    auto parsed = platform::parseJson(result.body);
    if (!parsed)
        return HTTPClientError { HTTPClientError::Kind::Parse, result.statusCode, "the reply is not JSON" };
    return *parsed;
}

}

HTTPSecurityPolicy HTTPSecurityPolicy::pinning(std::vector<std::string> certificates)
{
    HTTPSecurityPolicy policy;
    policy.m_mode = PinningMode::Certificate;
    policy.m_certificates = std::move(certificates);
    return policy;
}

std::shared_ptr<HTTPClient> HTTPClient::create(std::string baseAddress)
{
    // The constructor is private, and make_shared cannot reach a private constructor, so a plain
    // new is used; POST relies on the client being owned by a shared_ptr.
    return std::shared_ptr<HTTPClient>(new HTTPClient(std::move(baseAddress)));
}

HTTPClient::HTTPClient(std::string baseAddress)
    : m_baseAddress(std::move(baseAddress))
{
}

void HTTPClient::setValueForHTTPHeaderField(const std::string& value, const std::string& field)
{
    // Names are compared exactly, so setting a field that is already present replaces its value in
    // its original place instead of adding a second header.
    for (auto& header : m_headers) {
        if (header.first == field) {
            header.second = value;
            return;
        }
    }
    m_headers.emplace_back(field, value);
}

std::string HTTPClient::absoluteAddress(const std::string& address) const
{
    // An absolute address ignores the base address.
    if (address.starts_with("https://") || address.starts_with("http://"))
        return address;
    std::string base = m_baseAddress;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + (address.starts_with('/') ? "" : "/") + address;
}

void HTTPClient::POST(const std::string& address, const platform::FormFields& parameters, Progress uploadProgress,
    Success success, Failure failure)
{
    platform::HTTPTransferRequest request;
    request.url = absoluteAddress(address);
    request.method = "POST";
    // The headers are copied when the request is built, so headers set later do not reach a
    // request already sent.
    request.headers = m_headers;
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    request.body = platform::formURLEncodedBody(parameters);
    request.timeout = m_timeout;
    // The policy is read at send time; changing it later does not affect this request.
    request.pinsCertificates = m_policy.pinningMode() == HTTPSecurityPolicy::PinningMode::Certificate;
    request.pinnedCertificates = m_policy.pinnedCertificates();
    if (uploadProgress) {
        // Each progress report from the transfer thread is posted to the main queue on its own.
        request.uploadProgress = [uploadProgress](double fraction) {
            dispatch_async(dispatch_get_main_queue(), [uploadProgress, fraction] { uploadProgress(fraction); });
        };
    }

    // The request counts as background work until its handler has run on the main queue.
    auto token = platform::BackgroundWork::begin();
    // shared_from_this keeps the client alive while the transfer runs, even if the caller drops
    // its pointer.
    platform::startHTTPTransfer(std::move(request),
        [self = shared_from_this(), success = std::move(success), failure = std::move(failure), token](
            HTTPTransferResult result) {
            std::variant<platform::Value, HTTPClientError> outcome;
            // A transfer that did not complete has no HTTP status, so its error carries status 0.
            if (result.completed())
                outcome = serializedResponse(result, self->m_serialization, self->m_contentTypes);
            else
                outcome = HTTPClientError { kindOfTransferError(result.error), 0, result.errorText };
            // The handlers were moved into the completion closure and are copied from it into this
            // block, which also keeps the token until it runs.
            dispatch_async(dispatch_get_main_queue(), [self, success, failure, token, outcome = std::move(outcome)] {
                if (auto* response = std::get_if<platform::Value>(&outcome)) {
                    // A null handler is skipped, so that outcome is silently dropped.
                    if (success)
                        success(*response);
                } else if (failure) {
                    failure(std::get<HTTPClientError>(outcome));
                }
            });
        });
}
