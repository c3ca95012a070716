#include "NSURLSession.h"

#include "DeviceSettings.h"
#include "Dispatch.h"
#include "FileSystem.h"

#include <curl/curl.h>
#include <fstream>
#include <mutex>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sstream>

namespace {

void initializeCurl()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string pemOfCertificate(const std::string& bytes)
{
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

size_t appendBody(char* data, size_t size, size_t count, void* context)
{
    static_cast<std::string*>(context)->append(data, size * count);
    return size * count;
}

}

NSURLSessionDataTask::NSURLSessionDataTask(NSMutableURLRequest request, CompletionHandler completion)
    : m_request(std::move(request))
    , m_completion(std::move(completion))
{
}

void NSURLSessionDataTask::resume()
{
    if (m_started)
        return;
    m_started = true;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
        [request = m_request, completion = m_completion] {
            auto result = platform::performHTTPRequest(request);
            if (completion)
                completion(result.body, NSHTTPURLResponse { result.statusCode, result.contentType }, result.error);
        });
}

std::shared_ptr<NSURLSession> NSURLSession::sharedSession()
{
    static auto s_session = std::make_shared<NSURLSession>();
    return s_session;
}

std::shared_ptr<NSURLSessionDataTask> NSURLSession::dataTaskWithRequest(
    const NSMutableURLRequest& request, NSURLSessionDataTask::CompletionHandler completion)
{
    return std::make_shared<NSURLSessionDataTask>(request, std::move(completion));
}

namespace platform {

HTTPResult performHTTPRequest(const NSMutableURLRequest& request)
{
    initializeCurl();
    HTTPResult result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "cannot create a request";
        return result;
    }
    curl_easy_setopt(curl, CURLOPT_URL, request.URL().c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.timeoutInterval() * 1000));
    if (request.HTTPMethod() == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(request.HTTPBody().size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.HTTPBody().c_str());
    } else if (request.HTTPMethod() != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.HTTPMethod().c_str());
    }

    std::string extra = DeviceSettings::string("extraTrustedCertificate");
    std::string trust;
    if (!extra.empty()) {
        if (auto bytes = readFile(extra)) {
            trust = systemTrustStore() + "\n" + pemOfCertificate(*bytes);
            curl_blob blob { trust.data(), trust.size(), CURL_BLOB_NOCOPY };
            curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
        }
    }

    curl_slist* headers = nullptr;
    for (auto& [field, value] : request.allHTTPHeaderFields())
        headers = curl_slist_append(headers, (field + ": " + value).c_str());
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);

    CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        result.error = curl_easy_strerror(code);
    } else {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.statusCode);
        char* contentType = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
        if (contentType)
            result.contentType = contentType;
    }
    if (headers)
        curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

}
