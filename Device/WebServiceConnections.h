#pragma once

// Keeps slow clients from holding the web service's workers. The HTTP library gives each connection one
// worker of a small pool, and waits up to its read time-out for every next byte, so a client that sends
// a byte now and then would keep its worker for ever and, with a few like it, the whole service. This
// watch gives each connection a deadline for the TLS handshake and a request's headers, and a body a
// minimum average rate, and shuts down the socket of one that misses it: the worker's wait ends at once.
//
// It follows the connections through the server's TLS context (`watch`): a connection is known from the
// start of its handshake, on the worker's thread, until its TLS session is freed, just before its socket
// is closed. The service's handlers tell it, from that thread, where the connection's request stands.

#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace device {

// How long a client may take over a request.
struct WebServiceClientLimits {
    // The TLS handshake and the headers of a request, counted from the start of the connection or from
    // the answer to its previous request.
    std::chrono::milliseconds headerTime { 10'000 };
    // A body may take this long, and a second more for every `bodyMinimumRate` bytes that came.
    std::chrono::milliseconds bodyTime { 10'000 };
    uint64_t bodyMinimumRate { 64 * 1024 };
    // The longest wait for any next byte (the HTTP library's read time-out).
    std::chrono::milliseconds readTimeout { 5'000 };
};

class WebServiceConnections {
public:
    // `dropped` hears of each connection that the watch drops (the client's address and why), on the
    // watch's thread; the handler of a request whose body came too slowly finds why in droppedReason().
    WebServiceConnections(
        WebServiceClientLimits, std::function<void(const std::string& client, const std::string& reason)> dropped);
    ~WebServiceConnections();
    WebServiceConnections(const WebServiceConnections&) = delete;
    WebServiceConnections& operator=(const WebServiceConnections&) = delete;

    const WebServiceClientLimits& limits() const { return m_limits; }

    // Follows the connections of the server's TLS context and starts the watch, until stop().
    void watch(SSL_CTX*);
    void stop();

    // About the connection of the calling worker (nothing happens on another thread):
    // its request's headers came, its body (if any) starts now;
    static void headersReceived();
    // `length` more bytes of the body came; false once the connection is dropped;
    static bool bodyReceived(size_t length);
    // its request is refused with its body unread: the connection ends once the answer is out;
    static void closeAfterAnswer();
    // the request was answered, the headers of the next one are awaited;
    static void answered();
    // why it was dropped or closed (empty while it is not).
    static std::string droppedReason();

private:
    struct Connection;
    static int connectionIndex();
    static void tlsEvent(const SSL*, int where, int);
    static void tlsSessionFreed(void* parent, void* data, CRYPTO_EX_DATA*, int index, long, void*);
    void forget(Connection*);
    void run();
    std::chrono::steady_clock::time_point deadline(const Connection&) const;
    void drop(Connection&, std::chrono::steady_clock::time_point now);

    const WebServiceClientLimits m_limits;
    const std::function<void(const std::string&, const std::string&)> m_dropped;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::set<Connection*> m_connections;
    bool m_stopping { false };
    std::thread m_thread;
};

}
