#pragma once

// A loopback HTTPS server for upload tests, on a free port of 127.0.0.1, recording every request it
// receives. Its certificate is the test set's server certificate (TestCertificates.h); caCertificate()
// is the file a device is told to trust.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace testing_support {

class LocalHTTPSServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string contentType;
        std::string body;
    };

    LocalHTTPSServer();
    ~LocalHTTPSServer();

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }
    // The CA certificate (PEM) that signed the server's certificate.
    static std::filesystem::path caCertificate();
    std::vector<Request> requests() const;

private:
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port { 0 };
    mutable std::mutex m_lock;
    std::vector<Request> m_requests;
};

}
