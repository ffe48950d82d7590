#pragma once
// A LocalServer that records every request it is sent and answers a fixed set of routes used by
// the HTTP client tests:
//   /reply            the reply set with SetReply (status, Content-Type, body)
//   /headers          200 "ok" with X-Test: one and X-Other: two
//   /status/N         status N, body "status N"
//   /redirect         302 to /headers, with X-Hop: first
//   /redirect-to?to=  302 to the given location
//   /loop             302 to /loop, for ever
//   /sized/N          N bytes "x" with Content-Length
//   /chunked/N        N bytes "x" in chunks of 256, no Content-Length
//   /unsized/N        N bytes "x" closed by the end of the connection
//   /cut              Content-Length 1000, then the connection drops after 500 bytes
//   /stall?ms=        Content-Length 10: 5 bytes, a pause of ms, 5 bytes
//   /trickle?bytes=&ms=  Content-Length bytes: one byte "x" every ms
//   /auth             Basic user:secret or 401
//   /gate             waits for OpenGate() (at most 5 s), then "complete body"
//   /half-gate        Content-Length 20: 10 bytes, waits for OpenGate(), 10 bytes
// Anything else (also a proxy request naming another host): 200 "catch-all".

#include <QByteArray>
#include <QList>
#include <condition_variable>
#include <mutex>
#include <string>

#include "support/LocalServer.h"

namespace lumora::test {

struct SeenRequest {
    QByteArray method;
    QByteArray target;  // as on the request line
    QByteArray version;
    QByteArray body;
    httplib::Headers headers;

    bool HasHeader(const char* name) const { return headers.find(name) != headers.end(); }
    QByteArray Header(const char* name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? QByteArray() : QByteArray::fromStdString(it->second);
    }
};

class RecordingServer {
public:
    RecordingServer() { InstallRoutes(); }

    bool Start() { return local_.Start(); }
    QByteArray Url(const QByteArray& path) const { return local_.Url(path); }
    QByteArray HostPort() const { return local_.HostPort(); }

    int Hits() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(seen_.size());
    }
    SeenRequest Last() const {
        std::lock_guard lock(mutex_);
        return seen_.isEmpty() ? SeenRequest() : seen_.last();
    }

    void SetReply(int status, const QByteArray& contentType, const QByteArray& body) {
        std::lock_guard lock(mutex_);
        replyStatus_ = status;
        replyType_ = contentType;
        replyBody_ = body;
    }

    // Gate for /gate and /half-gate. Close before the request, open to let it finish.
    void CloseGate() {
        std::lock_guard lock(mutex_);
        gateOpen_ = false;
        gateReached_ = false;
        gateWaitedOut_ = false;
    }
    void OpenGate() {
        {
            std::lock_guard lock(mutex_);
            gateOpen_ = true;
        }
        gate_.notify_all();
    }
    // Waits (at most 5 s) until a handler stands at the gate.
    bool WaitAtGate() {
        std::unique_lock lock(mutex_);
        return gate_.wait_for(lock, std::chrono::seconds(5), [this] { return gateReached_; });
    }
    // True when a handler gave up waiting for the gate: the client never let it go on.
    bool GateWaitedOut() const {
        std::lock_guard lock(mutex_);
        return gateWaitedOut_;
    }

private:
    void InstallRoutes() {
        httplib::Server& s = local_.server();
        s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            SeenRequest seen;
            seen.method = QByteArray::fromStdString(req.method);
            seen.target = QByteArray::fromStdString(req.target);
            seen.version = QByteArray::fromStdString(req.version);
            seen.headers = req.headers;
            std::lock_guard lock(mutex_);
            seen_.append(seen);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // The body arrives after routing starts: complete the record in the handlers.
        const auto keepBody = [this](const httplib::Request& req) {
            std::lock_guard lock(mutex_);
            if (!seen_.isEmpty()) seen_.last().body = QByteArray::fromStdString(req.body);
        };
        const auto reply = [this, keepBody](const httplib::Request& req, httplib::Response& res) {
            keepBody(req);
            std::lock_guard lock(mutex_);
            res.status = replyStatus_;
            res.set_content(replyBody_.toStdString(), replyType_.toStdString());
            if (replyType_.isEmpty()) res.headers.erase("Content-Type");
        };
        s.Get("/reply", reply);
        s.Post("/reply", reply);
        s.Put("/reply", reply);
        s.Delete("/reply", reply);
        s.Get("/headers", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Test", "one");
            res.set_header("X-Other", "two");
            res.set_content("ok", "text/plain");
        });
        s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status " + std::string(req.matches[1]), "text/plain");
        });
        s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Hop", "first");
            res.set_redirect("/headers");
        });
        s.Get("/redirect-to", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(req.get_param_value("to"));
        });
        s.Get("/loop",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        s.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
        });
        s.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const size_t total = std::stoul(req.matches[1]);
            res.set_chunked_content_provider(
                "text/plain", [total](size_t offset, httplib::DataSink& sink) {
                    if (offset >= total) {
                        sink.done();
                        return true;
                    }
                    const std::string chunk(std::min<size_t>(256, total - offset), 'x');
                    return sink.write(chunk.data(), chunk.size());
                });
        });
        s.Get(R"(/unsized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const size_t total = std::stoul(req.matches[1]);
            res.set_content_provider("text/plain", [total](size_t offset, httplib::DataSink& sink) {
                if (offset >= total) {
                    sink.done();
                    return true;
                }
                const std::string chunk(std::min<size_t>(256, total - offset), 'x');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "text/plain",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;  // drops the connection
                                         const std::string half(500, 'x');
                                         return sink.write(half.data(), half.size());
                                     });
        });
        s.Get("/stall", [](const httplib::Request& req, httplib::Response& res) {
            const int ms = std::stoi(req.get_param_value("ms"));
            res.set_content_provider(
                10, "text/plain", [ms](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                    return sink.write("12345", 5);
                });
        });
        s.Get("/trickle", [](const httplib::Request& req, httplib::Response& res) {
            const size_t bytes = std::stoul(req.get_param_value("bytes"));
            const int ms = std::stoi(req.get_param_value("ms"));
            res.set_content_provider(
                bytes, "text/plain", [ms](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                    return sink.write("x", 1);
                });
        });
        s.Get("/auth", [](const httplib::Request& req, httplib::Response& res) {
            // "user:secret" in Base64.
            if (req.get_header_value("Authorization") == "Basic dXNlcjpzZWNyZXQ=") {
                res.set_content("welcome", "text/plain");
                return;
            }
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"lumora\"");
            res.set_content("who are you", "text/plain");
        });
        s.Get("/gate", [this](const httplib::Request&, httplib::Response& res) {
            WaitForGate();
            res.set_content("complete body", "text/plain");
        });
        s.Get("/half-gate", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(20, "text/plain",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) WaitForGate();
                                         return sink.write("0123456789", 10);
                                     });
        });
        s.Get(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("catch-all", "text/plain");
        });
    }

    void WaitForGate() {
        std::unique_lock lock(mutex_);
        gateReached_ = true;
        gate_.notify_all();
        if (!gate_.wait_for(lock, std::chrono::seconds(5), [this] { return gateOpen_; })) {
            gateWaitedOut_ = true;
        }
    }

    LocalServer local_;
    mutable std::mutex mutex_;
    QList<SeenRequest> seen_;
    int replyStatus_ = 200;
    QByteArray replyType_ = "text/plain";
    QByteArray replyBody_ = "reply";
    std::condition_variable gate_;
    bool gateOpen_ = true;
    bool gateReached_ = false;
    bool gateWaitedOut_ = false;
};

}  // namespace lumora::test
