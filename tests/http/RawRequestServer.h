#pragma once
// A bare HTTP listener on 127.0.0.1 for tests that must see a request as it went on the wire:
// header order and spelling, which a parsing server does not keep. It records every request's
// head and body and answers each with the same raw bytes (SetResponse), then closes the
// connection. It also serves as a proxy: a proxied request is recorded like any other.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <atomic>
#include <mutex>
#include <thread>

#include "support/LoopbackListener.h"

namespace lumora::test {

struct RawRequest {
    QByteArray requestLine;      // "GET /path HTTP/1.1"
    QByteArrayList headerLines;  // as sent, in order
    QByteArray body;

    QByteArray Method() const { return requestLine.left(requestLine.indexOf(' ')); }
    // The header lines whose names are among `names` (any case), in the order sent.
    QByteArrayList LinesNamed(const QByteArrayList& names) const {
        QByteArrayList lines;
        for (const QByteArray& line : headerLines) {
            const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
            for (const QByteArray& wanted : names) {
                if (name == wanted.toLower()) lines.append(line);
            }
        }
        return lines;
    }
};

class RawRequestServer {
public:
    RawRequestServer() = default;
    ~RawRequestServer() { Stop(); }
    RawRequestServer(const RawRequestServer&) = delete;
    RawRequestServer& operator=(const RawRequestServer&) = delete;

    bool Start() {
        listener_ = ListenOnLoopback(0, &port_);
        if (listener_ < 0) return false;
        thread_ = std::thread([this] { Serve(); });
        return true;
    }

    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
    }

    QByteArray HostPort() const { return "127.0.0.1:" + QByteArray::number(port_); }
    QByteArray Url(const QByteArray& path) const { return "http://" + HostPort() + path; }

    // The whole answer, status line to body, sent to every request from now on.
    void SetResponse(const QByteArray& raw) {
        std::lock_guard lock(mutex_);
        response_ = raw;
    }
    int Hits() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(seen_.size());
    }
    RawRequest Last() const {
        std::lock_guard lock(mutex_);
        return seen_.isEmpty() ? RawRequest() : seen_.last();
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (poll(&waiting, 1, 50) <= 0) continue;
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            timeval patience{5, 0};
            setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
            Answer(connection);
            close(connection);
        }
    }

    void Answer(int connection) {
        QByteArray received;
        qsizetype headEnd = -1;
        while ((headEnd = received.indexOf("\r\n\r\n")) < 0 && received.size() < (1 << 20)) {
            if (!Receive(connection, received)) return;
        }
        if (headEnd < 0) return;
        RawRequest request;
        QByteArrayList lines = received.left(headEnd).split('\n');
        for (QByteArray& line : lines)
            line = line.trimmed();
        request.requestLine = lines.takeFirst();
        request.headerLines = lines;
        qsizetype bodyLength = 0;
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("content-length:"))
                bodyLength = line.mid(15).trimmed().toLongLong();
        }
        const qsizetype bodyStart = headEnd + 4;
        while (received.size() - bodyStart < bodyLength && Receive(connection, received)) {
        }
        request.body = received.mid(bodyStart, bodyLength);
        QByteArray response;
        {
            std::lock_guard lock(mutex_);
            seen_.append(request);
            response = response_;
        }
        for (qsizetype sent = 0; sent < response.size();) {
            const ssize_t n = send(connection, response.constData() + sent,
                                   static_cast<size_t>(response.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += n;
        }
        shutdown(connection, SHUT_WR);
        // Closing with unread input would reset the connection under the client's feet: wait
        // for its end first (it closes once it has the whole answer), at most a second.
        QByteArray rest;
        for (pollfd readable{connection, POLLIN, 0}; poll(&readable, 1, 1000) > 0;) {
            if (!Receive(connection, rest)) break;
        }
    }

    static bool Receive(int connection, QByteArray& into) {
        char buffer[4096];
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        into.append(buffer, n);
        return true;
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    QList<RawRequest> seen_;
    QByteArray response_ =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n"
        "Connection: close\r\n\r\nok";
};

}  // namespace lumora::test
