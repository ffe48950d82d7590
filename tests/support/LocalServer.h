#pragma once
// A real HTTP server on 127.0.0.1 for tests: register handlers on server(), then Start().
// It listens on a free port in a thread of its own and stops when the object is destroyed.

#include <httplib.h>

#include <QByteArray>
#include <chrono>
#include <thread>

namespace lumora::test {

class LocalServer {
public:
    LocalServer() = default;
    ~LocalServer() { Stop(); }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    httplib::Server& server() { return server_; }

    // Binds a free port and starts serving; returns false when no port could be bound.
    // With a port: that port, as a service that comes back where it was.
    bool Start(int port = 0) {
        port_ = port > 0 ? (server_.bind_to_port("127.0.0.1", port) ? port : -1)
                         : server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // This cpp-httplib has no wait_until_ready(): poll, bounded to about two seconds.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return server_.is_running();
    }

    void Stop() {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    // "127.0.0.1:PORT", the form the service host takes.
    QByteArray HostPort() const { return "127.0.0.1:" + QByteArray::number(port_); }
    // "http://127.0.0.1:PORT" + path.
    QByteArray Url(const QByteArray& path) const { return "http://" + HostPort() + path; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
};

// "http://127.0.0.1:PORT/" on a port that was free a moment ago and has nobody listening now.
inline QByteArray ClosedPortUrl() {
    LocalServer probe;
    if (!probe.Start()) return "http://127.0.0.1:1/";
    const QByteArray url = probe.Url("/");
    probe.Stop();
    return url;
}

}  // namespace lumora::test
