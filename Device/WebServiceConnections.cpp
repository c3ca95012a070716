/*
 * Tracks each TLS connection of the server's context. It follows a connection from the start of
 * its handshake, through an SSL info callback, to the freeing of its SSL, through an ex_data free
 * callback, and keeps a heap Connection for it in a set under m_lock. A background thread computes
 * each connection's deadline and shuts down the socket of any that passed it, then reports the
 * client and reason outside the lock. The static hooks find the caller's connection through a
 * thread-local pointer set on the worker where the handshake began, so they act only there.
 * watch() must run before connections arrive; stop() ends the thread.
 */
#include "WebServiceConnections.h"

#include <Foundation/Format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace device {

using Clock = std::chrono::steady_clock;

struct WebServiceConnections::Connection {
    // Lets the static free callback and the hooks reach the owning watch's lock and set.
    WebServiceConnections* owner { nullptr };
    int socket { -1 };
    std::string client;
    // Whether a request's body is being read (else its headers are awaited), since when, and how much
    // of the body came.
    bool inBody { false };
    Clock::time_point since;
    uint64_t bodyBytes { 0 };
    // Set by closeAfterAnswer(), acted on in answered().
    bool closeAfterAnswer { false };
    // Non-empty once dropped or closed: run() skips it from then on, and bodyReceived() returns
    // false.
    std::string dropped;
};

namespace {

    // The connection whose handshake began on this worker thread; it is null on any other thread,
    // so the hooks there do nothing.
    thread_local void* t_watchedConnection = nullptr;

    int watchIndex()
    {
        // Slot on the SSL_CTX that holds the owning watch; the function-local static is
        // initialised once.
        static const int s_index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
        return s_index;
    }

    // Any family other than AF_INET is read as IPv6.
    std::string peerOf(int socket)
    {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return "an unknown client";
        char text[INET6_ADDRSTRLEN] = "";
        if (address.ss_family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&address);
            ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            return std::string(text) + ":" + std::to_string(ntohs(in->sin_port));
        }
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(in6->sin6_port));
    }

    double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

}

int WebServiceConnections::connectionIndex()
{
    // tlsSessionFreed is called for this slot whenever an SSL is freed.
    static const int s_index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &tlsSessionFreed);
    return s_index;
}

WebServiceConnections::WebServiceConnections(
    WebServiceClientLimits limits, std::function<void(const std::string&, const std::string&)> dropped)
    : m_limits(limits)
    , m_dropped(std::move(dropped))
{
}

WebServiceConnections::~WebServiceConnections() { stop(); }

void WebServiceConnections::watch(SSL_CTX* context)
{
    // Creates the per-SSL index, with its free callback, before any handshake can need it.
    connectionIndex();
    SSL_CTX_set_ex_data(context, watchIndex(), this);
    SSL_CTX_set_info_callback(context, &WebServiceConnections::tlsEvent);
    m_thread = std::thread([this] { run(); });
}

void WebServiceConnections::stop()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    // A second stop(), such as the destructor's after an explicit one, or a stop() without watch()
    // only sets the flag.
    if (m_thread.joinable())
        m_thread.join();
}

// A connection is known from the start of its first handshake, which runs on the worker that serves it.
void WebServiceConnections::tlsEvent(const SSL* tls, int where, int)
{
    // Only the first handshake start makes a Connection, since a later one finds the slot filled;
    // a context without a watch gives a null owner.
    if (!(where & SSL_CB_HANDSHAKE_START) || SSL_get_ex_data(tls, connectionIndex()))
        return;
    auto* owner = static_cast<WebServiceConnections*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(tls), watchIndex()));
    if (!owner)
        return;
    int socket = SSL_get_fd(tls);
    auto* connection = new Connection;
    connection->owner = owner;
    connection->socket = socket;
    connection->client = peerOf(socket);
    connection->since = Clock::now();
    SSL_set_ex_data(const_cast<SSL*>(tls), connectionIndex(), connection);
    // Runs on the worker doing the handshake, which is the thread whose later hook calls will read
    // it.
    t_watchedConnection = connection;
    std::lock_guard guard(owner->m_lock);
    owner->m_connections.insert(connection);
    owner->m_wake.notify_all();
}

// The TLS session is freed before the library closes its socket: once forgotten here, the socket is
// never shut down again, whatever connection its number comes to belong to.
void WebServiceConnections::tlsSessionFreed(void*, void* data, CRYPTO_EX_DATA*, int, long, void*)
{
    // Data is null for an SSL that never got a Connection.
    if (auto* connection = static_cast<Connection*>(data))
        connection->owner->forget(connection);
}

void WebServiceConnections::forget(Connection* connection)
{
    {
        std::lock_guard guard(m_lock);
        m_connections.erase(connection);
    }
    // Clears only the calling thread's pointer, so later hooks on this worker find no connection.
    if (t_watchedConnection == connection)
        t_watchedConnection = nullptr;
    delete connection;
}

Clock::time_point WebServiceConnections::deadline(const Connection& connection) const
{
    // Example with the defaults: headers are due 10 s after since; a body with 131072 bytes so far
    // earns 131072 / 65536 = 2 s, so it is due 12 s after since.
    if (!connection.inBody)
        return connection.since + m_limits.headerTime;
    auto earned = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(connection.bodyBytes) / double(m_limits.bodyMinimumRate)));
    return connection.since + m_limits.bodyTime + earned;
}

// shutdown ends the worker's blocked read at once but leaves the socket open, so closing it stays
// with the library.
void WebServiceConnections::drop(Connection& connection, Clock::time_point now)
{
    if (connection.inBody) {
        connection.dropped = platform::stringWithFormat(
            "dropped: its body came too slowly (%llu bytes in %.1f s; after the first %.0f s the service needs "
            "%llu bytes a second)",
            (unsigned long long)connection.bodyBytes, seconds(now - connection.since), seconds(m_limits.bodyTime),
            (unsigned long long)m_limits.bodyMinimumRate);
    } else {
        connection.dropped = platform::stringWithFormat(
            "dropped: it sent no complete request headers within %.0f s (the TLS handshake included)",
            seconds(m_limits.headerTime));
    }
    ::shutdown(connection.socket, SHUT_RDWR);
}

void WebServiceConnections::run()
{
    std::unique_lock lock(m_lock);
    while (!m_stopping) {
        auto now = Clock::now();
        // Wakes at least once a second; new connections and answers also wake it early through
        // m_wake.
        auto next = now + std::chrono::seconds(1);
        std::vector<std::pair<std::string, std::string>> dropped;
        for (Connection* connection : m_connections) {
            // Skipping dropped ones reports each connection once.
            if (!connection->dropped.empty())
                continue;
            auto due = deadline(*connection);
            if (due > now) {
                next = std::min(next, due);
                continue;
            }
            drop(*connection, now);
            // Client and reason are copied, because the Connection may be forgotten and deleted
            // once the lock is released.
            dropped.emplace_back(connection->client, connection->dropped);
        }
        if (!dropped.empty()) {
            // The callback runs without the lock so workers' hooks are not held up by it; the loop
            // then rescans with a fresh now.
            lock.unlock();
            for (auto& [client, reason] : dropped)
                m_dropped(client, reason);
            lock.lock();
            continue;
        }
        m_wake.wait_until(lock, next);
    }
}

void WebServiceConnections::headersReceived()
{
    auto* connection = static_cast<Connection*>(t_watchedConnection);
    if (!connection)
        return;
    std::lock_guard guard(connection->owner->m_lock);
    // The body's clock starts when the headers end, with nothing counted yet.
    connection->inBody = true;
    connection->since = Clock::now();
    connection->bodyBytes = 0;
}

bool WebServiceConnections::bodyReceived(size_t length)
{
    auto* connection = static_cast<Connection*>(t_watchedConnection);
    if (!connection)
        return true;
    std::lock_guard guard(connection->owner->m_lock);
    connection->bodyBytes += length;
    // False tells the handler to stop reading a body that the watch has already cut off.
    return connection->dropped.empty();
}

void WebServiceConnections::closeAfterAnswer()
{
    auto* connection = static_cast<Connection*>(t_watchedConnection);
    if (!connection)
        return;
    std::lock_guard guard(connection->owner->m_lock);
    connection->closeAfterAnswer = true;
}

void WebServiceConnections::answered()
{
    auto* connection = static_cast<Connection*>(t_watchedConnection);
    if (!connection)
        return;
    std::lock_guard guard(connection->owner->m_lock);
    // What is left of an unread body would read as the next request: the connection ends here, and
    // anything more that the library makes of what it had read already is no request of the client.
    if (connection->closeAfterAnswer && connection->dropped.empty()) {
        connection->dropped = "closed after its answer";
        ::shutdown(connection->socket, SHUT_RDWR);
    }
    // Back to awaiting headers: the next request's time counts from this answer.
    connection->inBody = false;
    connection->since = Clock::now();
    connection->owner->m_wake.notify_all();
}

std::string WebServiceConnections::droppedReason()
{
    auto* connection = static_cast<Connection*>(t_watchedConnection);
    if (!connection)
        return {};
    std::lock_guard guard(connection->owner->m_lock);
    // Copied under the lock, as the watch thread may write it concurrently.
    return connection->dropped;
}

}
