#pragma once
// The station's HTTP server: the three service requests (playlist, song link, song info) and
// the files their answers link to (MP3 streams, lyric files, covers, all with Range support).
// Bind() and Serve() are called from one thread; Stop() may be called from any thread.
// Requests are answered on the server's own worker threads; the library is only read.

#include <functional>
#include <memory>
#include <string>

#include "station/Library.h"

namespace lumora::station {

class Station {
public:
    explicit Station(std::shared_ptr<const Library> library);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Called once per answered request with a line such as `127.0.0.1 "GET /mp3/101.mp3" 206`,
    // on a worker thread. Set before Serve().
    void SetRequestLog(std::function<void(const std::string&)> log);

    // Binds `host`:`port`, port 0 picking a free one. Returns the bound port, or -1 when the
    // address is in use or cannot be bound.
    int Bind(const std::string& host, int port);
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
