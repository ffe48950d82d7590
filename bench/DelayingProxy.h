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

#include "support/LoopbackListener.h"

namespace lumora::bench {

class DelayingProxy {
public:
    DelayingProxy(int upstreamPort, int roundTripMs)
        : upstreamPort_(upstreamPort), halfMs_(roundTripMs / 2) {}
    ~DelayingProxy() { Stop(); }
    DelayingProxy(const DelayingProxy&) = delete;
    DelayingProxy& operator=(const DelayingProxy&) = delete;

    bool Start() {
        listener_ = test::ListenOnLoopback(0, &port_);
        if (listener_ < 0) return false;
        acceptor_ = std::thread([this] { Accept(); });
        return true;
    }

    void Stop() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            for (const int socket : sockets_)
                shutdown(socket, SHUT_RDWR);
            threads.swap(threads_);
        }
        for (std::thread& thread : threads)
            thread.join();
        for (const int socket : sockets_)
            close(socket);
        sockets_.clear();
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
    }

    QByteArray HostPort() const { return "127.0.0.1:" + QByteArray::number(port_); }
    int Connections() const { return connections_; }

private:
    static void NoDelay(int socket) {
        const int on = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    void Accept() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0) continue;
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            ++connections_;
            std::lock_guard lock(mutex_);
            sockets_.push_back(client);
            threads_.emplace_back([this, client] { Connect(client); });
        }
    }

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
        {
            std::lock_guard lock(mutex_);
            sockets_.push_back(upstream);
        }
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
        while (!stop_ && (open || !queue.empty())) {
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
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
};

}  // namespace lumora::bench
