#pragma once

// What the web service's two files share: the log of requests (WebServiceAnswers.cpp keeps it and the
// server writes to it), the answers file, and the texts that say why a body was refused.

#include "WebService.h"

#include <Base/ReadResult.h>
#include <Base/Value.h>

#include <cstdint>
#include <Foundation/Format.h>

#include <openssl/evp.h>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
}

namespace device::web_service_shared {

// A digest taken a piece at a time.
class Digest {
public:
    explicit Digest(const EVP_MD* kind)
        : m_context(EVP_MD_CTX_new())
    {
        EVP_DigestInit_ex(m_context, kind, nullptr);
    }
    ~Digest() { EVP_MD_CTX_free(m_context); }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;
    void add(std::string_view bytes) { EVP_DigestUpdate(m_context, bytes.data(), bytes.size()); }
    // In lowercase hexadecimal digits.
    std::string hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        EVP_DigestFinal_ex(m_context, digest, &length);
        std::string text;
        for (unsigned i = 0; i < length; ++i)
            text += platform::stringWithFormat("%02x", digest[i]);
        return text;
    }

private:
    EVP_MD_CTX* m_context;
};

// The lowercase hexadecimal digest of `text` by `kind` (EVP_sha256(), EVP_md5()).
std::string digestHex(const EVP_MD* kind, std::string_view text);
// A text from a request as the log keeps it: within its one line and of a bounded length.
std::string loggedText(std::string_view text);
// One line of the service's log for `request`; the log starts anew beyond its size, keeping the one
// before.
void appendToLog(const WebServiceRequest& request);
// A connection dropped as too slow, with the client's address and what it was too slow for.
void logDroppedConnection(const std::string& client, const std::string& reason);
// The answers file (`.device/webservice.plist`); a problem with it is told once on standard error and
// in the log.
platform::ReadResult<platform::Value> loadAnswersFile();
// Why a body of `length` bytes is refused over `limit`.
std::string bodyTooLong(uint64_t length, size_t limit);
// The length a request declares for its body (0 when it declares none).
uint64_t contentLength(const httplib::Request& request);
// Why the library refused `request` by itself (its answer in `response`).
std::string refusalReason(const httplib::Request& request, const httplib::Response& response, size_t limit);

}
