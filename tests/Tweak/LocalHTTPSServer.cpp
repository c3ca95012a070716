#include "LocalHTTPSServer.h"

#include <cstdlib>
#include <fstream>
#include <httplib.h>

namespace testing_support {

namespace {

    // Output is discarded; the result is true only when the command exits 0.
    bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}

LocalHTTPSServer::LocalHTTPSServer()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tamsio-https-XXXXXX").string();
    m_folder = ::mkdtemp(pattern.data());
    std::string dir = m_folder.string();
    {
        std::ofstream extensions(m_folder / "san.ext");
        extensions << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
    }
    bool made = run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=TestCA -keyout " + dir
                    + "/ca.key -out " + dir + "/ca.pem")
        && run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + dir + "/server.key -out " + dir
            + "/server.csr")
        && run("openssl x509 -req -in " + dir + "/server.csr -CA " + dir + "/ca.pem -CAkey " + dir
            + "/ca.key -CAcreateserial -days 2 -extfile " + dir + "/san.ext -out " + dir + "/server.pem");
    if (!made)
        return;
    m_server = std::make_unique<httplib::SSLServer>((dir + "/server.pem").c_str(), (dir + "/server.key").c_str());
    auto record = [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(m_lock);
        m_requests.push_back({ request.method, request.path, request.get_header_value("Content-Type"), request.body });
        response.set_content("ok", "text/plain");
    };
    m_server->Post(".*", record);
    m_server->Get(".*", record);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        return;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Spins until the listening thread serves, so a test's first request is not refused.
    while (!m_server->is_running())
        std::this_thread::yield();
}

LocalHTTPSServer::~LocalHTTPSServer()
{
    // stop ends listen_after_bind, so the join below returns.
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

std::vector<LocalHTTPSServer::Request> LocalHTTPSServer::requests() const
{
    std::lock_guard guard(m_lock);
    return m_requests;
}

}
