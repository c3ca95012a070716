/*
 * Runs an httplib SSL server on a thread of its own, which answers every GET and POST with "ok"
 * after recording the request under a mutex; requests() returns a copy. The constructor binds a
 * free loopback port and waits until the server is running, so a request made right after it meets
 * a listening server; the destructor stops the server and joins the thread.
 */
#include "LocalHTTPSServer.h"

#include "Support/TestCertificates.h"

#include <httplib.h>

namespace testing_support {

std::filesystem::path LocalHTTPSServer::caCertificate() { return testCertificatesFolder() / "ca.pem"; }

LocalHTTPSServer::LocalHTTPSServer()
{
    m_server = std::make_unique<httplib::SSLServer>(
        (testCertificatesFolder() / "server.pem").c_str(), (testCertificatesFolder() / "server.key").c_str());
    if (!m_server->is_valid())
        return;
    auto record = [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(m_lock);
        m_requests.push_back({ request.method, request.path, request.get_header_value("Content-Type"), request.body });
        response.set_content("ok", "text/plain");
    };
    m_server->Post(".*", record);
    m_server->Get(".*", record);
    // If binding fails, the port stays at or below zero, isRunning() is false, and no thread
    // starts.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        return;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::yield();
}

LocalHTTPSServer::~LocalHTTPSServer()
{
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<LocalHTTPSServer::Request> LocalHTTPSServer::requests() const
{
    std::lock_guard guard(m_lock);
    return m_requests;
}

}
