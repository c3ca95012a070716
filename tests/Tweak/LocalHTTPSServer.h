#pragma once

// A loopback HTTPS server for upload tests: a fresh CA and a server certificate for 127.0.0.1 made
// with the openssl command, the CA's certificate written where a device can be told to trust it, and
// every request received recorded.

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
    std::filesystem::path caCertificate() const { return m_folder / "ca.pem"; }
    std::vector<Request> requests() const;

private:
    std::filesystem::path m_folder;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port { 0 };
    mutable std::mutex m_lock;
    std::vector<Request> m_requests;
};

}
