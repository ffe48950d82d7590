#pragma once
// A music service on 127.0.0.1 that can be as slow as a congested network: each answer may wait
// a fixed time before it goes out, trickle its body a byte at a time, or never come (the
// connection held open). Connections are kept alive as HTTP allows, and every request is logged
// with the connection it came on, so a test sees which requests a song start made, in which
// order, and over how many connections.
//
// It serves a channel of songs 1, 2, 3 ("Song N" by "Band"): the playlist, the song link and song
// info answers, a lyric file per song, a cover per song and a short stream per song, all links
// pointing back at itself. One thread per connection; Stop ends them all.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "support/ConnectionThreads.h"

namespace lumora::test {

class SlowService {
public:
    // How one kind of answer is held back.
    struct Pace {
        int delayMs = 0;       // before the answer's first byte
        bool trickle = false;  // then the body a byte every 100 ms
        bool silent = false;   // no answer at all
    };

    struct Request {
        int connection = 0;  // 1 for the first connection accepted, and so on
        QByteArray line;     // "GET /path HTTP/1.1"
        QByteArray headers;  // the header lines as sent, each ending in CR LF
        qint64 atMs = 0;     // since Start
    };

    SlowService() = default;
    ~SlowService() { Stop(); }
    SlowService(const SlowService&) = delete;
    SlowService& operator=(const SlowService&) = delete;

    bool Start() {
        clock_.start();
        return server_.Start();
    }

    void Stop() { server_.Stop(); }

    QByteArray HostPort() const { return "127.0.0.1:" + QByteArray::number(server_.Port()); }

    // The pace of the answers whose path starts with `prefix` ("/data/music/songlink?songIds=2");
    // the longest matching prefix wins.
    void SetPace(const QByteArray& prefix, Pace pace) {
        std::lock_guard lock(mutex_);
        paces_[prefix] = pace;
    }
    // The stream of a song (MP3 frames); without one the stream answers 404.
    void SetStream(const QByteArray& mp3) {
        std::lock_guard lock(mutex_);
        stream_ = mp3;
    }

    QList<Request> Log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    // The targets asked for so far, in order.
    QList<QByteArray> Targets() const {
        QList<QByteArray> targets;
        for (const Request& request : Log())
            targets.append(request.line.split(' ').value(1));
        return targets;
    }
    bool Asked(const QByteArray& target) const { return Targets().contains(target); }
    int Connections() const { return server_.Accepted(); }
    qint64 NowMs() const { return clock_.elapsed(); }

private:
    // False once the peer has gone or the service stops.
    bool Wait(int ms) {
        QElapsedTimer waited;
        waited.start();
        while (!server_.Stopping() && waited.elapsed() < ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !server_.Stopping();
    }

    bool SendAll(int connection, const QByteArray& bytes) {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(connection, bytes.constData() + sent,
                                   static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += n;
        }
        return true;
    }

    void Serve(int connection, int number) {
        QByteArray pending;
        char buffer[4096];
        while (!server_.Stopping()) {
            const qsizetype headEnd = pending.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                pollfd readable{connection, POLLIN, 0};
                if (poll(&readable, 1, 20) <= 0) continue;
                const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0) return;
                pending.append(buffer, n);
                continue;
            }
            const QByteArray head = pending.left(headEnd + 2);
            pending.remove(0, headEnd + 4);
            const qsizetype lineEnd = head.indexOf("\r\n");
            Request request{number, head.left(lineEnd), head.mid(lineEnd + 2), clock_.elapsed()};
            Pace pace;
            {
                std::lock_guard lock(mutex_);
                log_.append(request);
                pace = PaceOf(request.line.split(' ').value(1));
            }
            if (pace.silent) {
                while (Wait(1000)) {
                }
                return;
            }
            if (!Wait(pace.delayMs)) return;
            const bool http10 = request.line.endsWith("HTTP/1.0");
            const bool keepAlive = http10 ? HasHeader(request.headers, "connection: keep-alive")
                                          : !HasHeader(request.headers, "connection: close");
            int status = 200;
            const QByteArray body = BodyFor(request.line.split(' ').value(1), &status);
            QByteArray answer =
                "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
                "\r\nContent-Type: text/html;charset=utf-8\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n" +
                (keepAlive ? "Connection: keep-alive" : "Connection: close") + "\r\n\r\n";
            if (!pace.trickle) {
                answer += body;
                if (!SendAll(connection, answer)) return;
            } else {
                if (!SendAll(connection, answer)) return;
                for (const char c : body) {
                    if (!Wait(100) || !SendAll(connection, QByteArray(1, c))) return;
                }
            }
            if (!keepAlive) {
                shutdown(connection, SHUT_WR);
                return;
            }
        }
    }

    static bool HasHeader(const QByteArray& headers, const QByteArray& lowerLine) {
        for (const QByteArray& line : headers.split('\n')) {
            if (line.trimmed().toLower() == lowerLine) return true;
        }
        return false;
    }

    Pace PaceOf(const QByteArray& target) const {
        Pace pace;
        qsizetype matched = -1;
        for (const auto& [prefix, candidate] : paces_) {
            if (target.startsWith(prefix) && prefix.size() > matched) {
                pace = candidate;
                matched = prefix.size();
            }
        }
        return pace;
    }

    // A link as the service writes it: every slash escaped.
    QByteArray Link(const QByteArray& path) const {
        QByteArray link = "http://" + HostPort() + path;
        return link.replace("/", "\\/");
    }

    QByteArray BodyFor(const QByteArray& target, int* status) const {
        const QByteArray id = target.mid(target.lastIndexOf('=') + 1);
        if (target.startsWith("/dev/api/?tn=playlist&id=")) {
            return R"({"error_code":22000,"result":{"songlist":[{"id":1,"type":0},)"
                   R"({"id":2,"type":0},{"id":3,"type":0}]}})";
        }
        if (target.startsWith("/data/music/songlink?songIds=")) {
            return R"({"data":{"songList":[{"songId":)" + id + R"(,"songName":"Song )" + id +
                   R"(","artistId":"1","artistName":"Band","albumId":1,"albumName":"Album )" + id +
                   R"(","lrcLink":")" + Link("/lrc/" + id + ".lrc") +
                   R"(","time":30,"linkCode":22000,"songLink":")" + Link("/mp3/" + id + ".mp3") +
                   R"(","showLink":"","format":"mp3","rate":128,"size":1}]}})";
        }
        if (target.startsWith("/data/music/songinfo?songIds=")) {
            return R"({"data":{"songList":[{"songPicRadio":")" + Link("/cover/" + id + ".jpg") +
                   R"(@s_1,w_300"}]}})";
        }
        if (target.startsWith("/lrc/")) return "[00:00.00]Song line\n";
        if (target.startsWith("/cover/")) return "not a picture";
        if (target.startsWith("/mp3/")) {
            std::lock_guard lock(mutex_);
            if (!stream_.isEmpty()) return stream_;
        }
        *status = 404;
        return {};
    }

    QElapsedTimer clock_;
    mutable std::mutex mutex_;
    std::map<QByteArray, Pace> paces_;
    QByteArray stream_;
    QList<Request> log_;
    // Last: its threads use everything above, and it ends them first.
    ConnectionThreads server_{[this](int connection, int number) { Serve(connection, number); }};
};

}  // namespace lumora::test
