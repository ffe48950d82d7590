#pragma once
// The station's HTTP server: the three service requests (playlist, song link, song info) and
// the files their answers link to (MP3 streams, lyric files, covers, all with Range support).
//
// One event-driven thread of the server's own serves every connection, so idle or slow clients
// cost a little memory each and never hold up another client's answer. What one client can take
// is bounded: kMaxConnectionsPerPeer connections per peer address (more are closed at once), a
// request's header of at most kMaxHeaderLines lines and kHeaderBytes bytes (answered with 431
// past either, and the connection closed), and kIdleSeconds without a byte either way before a
// connection is closed. A connection is kept alive for kRequestsPerConnection requests: enough
// for a client's song starts in a row (four requests each) on one connection.
//
// Bind() or Adopt(), then Serve(), are called from one thread; Stop() may be called from any
// thread. The library is only read.

#include <functional>
#include <memory>
#include <string>

#include "station/Library.h"

namespace lumora::station {

class Station {
public:
    static constexpr unsigned kMaxConnectionsPerPeer = 64;
    static constexpr unsigned kMaxConnections = 4000;
    static constexpr unsigned kMaxHeaderLines = 100;
    static constexpr size_t kHeaderBytes = 16 * 1024;
    static constexpr unsigned kIdleSeconds = 5;
    // The last of these on one connection is answered with "Connection: close".
    static constexpr unsigned kRequestsPerConnection = 100;

    explicit Station(std::shared_ptr<const Library> library);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Called once per answered request with a line such as `127.0.0.1 "GET /mp3/101.mp3" 206`,
    // on the server's thread. Set before Serve().
    void SetRequestLog(std::function<void(const std::string&)> log);

    // Binds `host`:`port`, port 0 picking a free one. Returns the bound port, or -1 when the
    // address is in use or cannot be bound.
    int Bind(const std::string& host, int port);
    // Serves on `fd`, a listening TCP socket made by someone else (the service manager's socket
    // activation); the station owns it from here on. Returns its port, or -1 when `fd` is not
    // a listening TCP socket.
    int Adopt(int fd);
    // "HOST:PORT" of the bound or adopted socket ("[::1]:PORT" for IPv6); empty before.
    std::string Address() const;
    // Answers requests until Stop(); returns false when serving could not start.
    bool Serve();
    // Ends Serve(); harmless when it is not running.
    void Stop();
    bool IsRunning() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora::station
