#pragma once
// The one-call GET behind the service's byte downloads (lyric files, cover pictures): one HTTP/1.0
// GET with "Accept: */*", past any cache, whose whole body comes back whatever the status code.
// Blocks the calling thread within the shared limits (5 s to connect, 10 s of silence, 20 s in
// all, 10 redirects to http or https only); run it on a thread of its own where the caller must not
// wait.

#include <atomic>
#include <memory>

#include "text/Text.h"

namespace lumora {

namespace http {
class SharedConnections;
}

// Connections kept open from one download to the next, so that a song's lyric file and cover,
// and the next song's, cost one round trip each instead of two. Downloads through it ask the
// server to keep the connection ("Connection: keep-alive", HTTP/1.0's way). One download at a
// time; it may run on any thread, one after another. Given a pool, the downloads draw on the
// pool's connections, which other request objects use too (http::SharedConnections); the object
// holds a reference to it.
class OneShotConnections {
public:
    explicit OneShotConnections(std::shared_ptr<http::SharedConnections> pool = nullptr);
    ~OneShotConnections();
    OneShotConnections(const OneShotConnections&) = delete;
    OneShotConnections& operator=(const OneShotConnections&) = delete;

private:
    friend Bytes OneShotGet(const Text&, qint64, const std::atomic<bool>*, OneShotConnections*);
    struct Handles;
    std::shared_ptr<http::SharedConnections> pool_;  // before the handles: outlives them
    std::unique_ptr<Handles> handles_;
};

// The body of url, or empty bytes when url is empty, not http or https, holds a control
// character, nothing complete could be read in time, or the body is larger than maxBytes. Spaces
// in url go escaped. When `stop` turns true (it may be set from another thread), the transfer ends
// within about 0.1 s and the result is empty. With `connections`, an open connection to the same
// server is used again and left open; without, the connection is the request's own.
Bytes OneShotGet(const Text& url, qint64 maxBytes, const std::atomic<bool>* stop = nullptr,
                 OneShotConnections* connections = nullptr);

}  // namespace lumora
