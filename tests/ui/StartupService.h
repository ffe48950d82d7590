#pragma once
// A music service that holds the program up while it starts: it accepts every connection on
// 127.0.0.1 and either answers the playlist only after a delay (slow) or never answers at all
// (silent, the connection left open). It notes when the first request arrived, so a test can
// close the program a given time into the wait.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/LoopbackListener.h"

namespace lumora::test {

class StartupService {
public:
    // answerAfterMs < 0: silent.
    explicit StartupService(int answerAfterMs) : answerAfterMs_(answerAfterMs) {}
    ~StartupService() { Stop(); }
    StartupService(const StartupService&) = delete;
    StartupService& operator=(const StartupService&) = delete;

    // Listens on `port` (0: a free one); false when it cannot be bound.
    bool Start(int port = 0) {
        listener_ = ListenOnLoopback(port, &port_);
        if (listener_ < 0) return false;
        thread_ = std::thread([this] { Serve(); });
        return true;
    }

    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (const int connection : connections_)
            close(connection);
        connections_.clear();
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
    }

    QByteArray HostPort() const { return "127.0.0.1:" + QByteArray::number(port_); }
    bool RequestArrived() const { return requestArrived_; }

    // Waits (without running events) until the first request has come, at most `timeoutMs`.
    bool WaitForRequest(int timeoutMs) const {
        const QDeadlineTimer deadline(timeoutMs);
        while (!requestArrived_ && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return requestArrived_;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0) continue;
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            connections_.push_back(connection);
            QByteArray head;
            char buffer[4096];
            while (!stop_ && !head.contains("\r\n\r\n")) {
                pollfd readable{connection, POLLIN, 0};
                if (poll(&readable, 1, 20) <= 0) continue;
                const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                head.append(buffer, n);
            }
            requestArrived_ = true;
            if (answerAfterMs_ < 0) continue;  // silent: the connection stays open, unanswered
            const QDeadlineTimer answerAt(answerAfterMs_);
            while (!stop_ && !answerAt.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const QByteArray body = R"({"song_list":[{"id":101,"type":0},{"id":102,"type":0}]})";
            const QByteArray answer =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                "Connection: close\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body;
            send(connection, answer.constData(), static_cast<size_t>(answer.size()), MSG_NOSIGNAL);
            shutdown(connection, SHUT_WR);
        }
    }

    const int answerAfterMs_;
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> connections_;  // kept open until Stop: a silent peer never hangs up
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> requestArrived_{false};
};

}  // namespace lumora::test
