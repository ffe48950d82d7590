#pragma once
// A TCP relay on 127.0.0.1 that adds a round-trip time to a loopback service, as a distant network
// would: a new connection is made to the service half a round trip after it is accepted and is
// usable another half later (the handshake's round trip), and every piece of data reaches the
// other side half a round trip after it was sent. Bandwidth is not limited. One thread per
// direction of each connection; everything stops with the object.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "support/ConnectionThreads.h"

namespace lumora::bench {

class DelayingProxy {
public:
    DelayingProxy(int upstreamPort, int roundTripMs)
        : upstreamPort_(upstreamPort), halfMs_(roundTripMs / 2) {}
    ~DelayingProxy() { Stop(); }
    DelayingProxy(const DelayingProxy&) = delete;
    DelayingProxy& operator=(const DelayingProxy&) = delete;

    bool Start() { return server_.Start(); }
    void Stop() { server_.Stop(); }

    QByteArray HostPort() const { return "127.0.0.1:" + QByteArray::number(server_.Port()); }
    int Connections() const { return server_.Accepted(); }

private:
    static void NoDelay(int socket) {
        const int on = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    void Connect(int client) {
        Sleep(halfMs_);
        const int upstream = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(upstreamPort_));
        if (upstream < 0 ||
            connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (upstream >= 0) close(upstream);
            shutdown(client, SHUT_RDWR);
            return;
        }
        NoDelay(client);
        NoDelay(upstream);
        Sleep(halfMs_);
        server_.Track(upstream);
        std::thread back([this, upstream, client] { Relay(upstream, client); });
        Relay(client, upstream);
        back.join();
    }

    // Each piece read goes out half a round trip after it arrived; pieces keep their order.
    void Relay(int from, int to) {
        struct Piece {
            std::chrono::steady_clock::time_point due;
            QByteArray bytes;
        };
        std::vector<Piece> queue;
        char buffer[65536];
        bool open = true;
        while (!server_.Stopping() && (open || !queue.empty())) {
            const auto now = std::chrono::steady_clock::now();
            while (!queue.empty() && queue.front().due <= now) {
                const QByteArray& bytes = queue.front().bytes;
                if (send(to, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) <
                    0) {
                    return;
                }
                queue.erase(queue.begin());
            }
            int waitMs = 20;
            if (!queue.empty()) {
                waitMs = static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(queue.front().due - now)
                        .count());
                waitMs = waitMs < 1 ? 1 : waitMs;
            }
            if (!open) {
                Sleep(waitMs);
                continue;
            }
            pollfd readable{from, POLLIN, 0};
            if (poll(&readable, 1, waitMs) <= 0) continue;
            const ssize_t n = recv(from, buffer, sizeof buffer, 0);
            if (n <= 0) {
                open = false;
                continue;
            }
            queue.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(halfMs_),
                             QByteArray(buffer, n)});
        }
        shutdown(to, SHUT_WR);
    }

    const int upstreamPort_;
    const int halfMs_;
    // Last: its threads use the members above, and it ends them first.
    test::ConnectionThreads server_{[this](int client, int) { Connect(client); }};
};

}  // namespace lumora::bench
