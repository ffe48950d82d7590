#pragma once
// The system HTTP request component "WinHttp.WinHttpRequest.5.1" as this program knows it, over
// libcurl. One request at a time: Open, optional setters, Send, then the response readers, which
// report the last completed Send. Every member fails silently: a failed read gives the empty value
// of its type, a failed write or call changes nothing (the bool results say whether it took).
//
// Threading: all members are called from one thread. With the asynchronous flag the transfer runs
// on a worker thread that WaitForResponse, Abort, the next Open and the destructor join; the
// readers see nothing of a transfer until it has completed.
//
// Defaults: 5 s to connect, the transfer is given up when no byte has moved for 10 s (the bounds
// SetTimeouts changes), no bound on the whole time unless SetTotalTimeout sets one (the service's
// requests are held to http::kRequestDeadlineMs so), at most 10 redirects and only to http or https
// (never from https down to http), a body of at most 64 MiB, a response header block of at most
// 64 KiB. A body or header block over its bound makes the request fail as a whole.
//
// SetTimeouts(resolve, connect, send, receive), in ms; 0 or -1 lift our bound, other negative
// values are refused:
//   resolve  - kept and read back only; libcurl's connect bound covers name resolution,
//   connect  - bound on resolving and connecting (libcurl's own 300 s when lifted),
//   send     - longest silence while the request body goes out,
//   receive  - longest silence from then on, waiting for and reading the response.
//
// Option(index), read and write. Every index stores what is written and reads it back; these act:
//   0  user agent (text)                         1  final URL after redirects (read only; before
//   4  certificate errors to ignore: 0x0100         Send the URL given to Open)
//      (unknown authority), 0x0200 (wrong usage) 6  follow redirects (boolean, default true)
//      and 0x2000 (expired) stop peer checking,  12 follow https to http redirects (default false)
//      0x1000 (name mismatch) stops host         14 most redirects followed (default 10)
//      name checking                             15 largest response header block, bytes
//   17 HTTP/1.1 (default true; false: HTTP/1.0)     (default 65536)
// Also stored with a default: 2 URL code page (65001), 3 escape percent in URL (false).
// Other indexes read as an empty QVariant until written.
//
// SetProxy(setting, server, bypassList): 0 the system default (libcurl's proxy environment
// variables), 1 direct, 2 the given server ("host:port"), with the ';' or ',' separated bypass
// list. SetCredentials(user, password, flags): flags 0 for the server, 1 for the proxy; offered
// to whatever authentication scheme the peer asks for. SetClientCertificate names a client
// certificate file (PEM). SetAutoLogonPolicy (0 always, 1 only when bypassing the proxy, 2 never)
// is kept and read back only: there is no single-sign-on on this platform.

#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "http/CurlTransfer.h"
#include "http/Dispatch.h"
#include "text/Text.h"

namespace lumora {

namespace http {
class SharedConnections;
}

class HttpRequestComponent {
public:
    // The settings that persist from request to request, as last set.
    struct Settings {
        int proxySetting = 0;
        Text proxyServer;
        Text proxyBypassList;
        int resolveTimeoutMs = 0;
        int connectTimeoutMs = http::kDefaultConnectTimeoutMs;
        int sendTimeoutMs = http::kDefaultStallTimeoutMs;
        int receiveTimeoutMs = http::kDefaultStallTimeoutMs;
        Text clientCertificate;
        int autoLogonPolicy = 1;
    };

    HttpRequestComponent();
    ~HttpRequestComponent();
    HttpRequestComponent(const HttpRequestComponent&) = delete;
    HttpRequestComponent& operator=(const HttpRequestComponent&) = delete;

    // Starts a new request: a transfer in flight is aborted, the last response and the request
    // headers and credentials are dropped. Refused (state 0) for a method that is no HTTP token
    // or a URL that IsRequestableUrl rejects.
    bool Open(const Text& method, const Text& url, bool async);
    // Sends the opened request. No body when omitted or an empty QVariant (POST, PUT and PATCH
    // then send Content-Length: 0); a QByteArray goes as its bytes, any other value as its text
    // in UTF-8. Synchronous: returns when the response is
    // complete, true on success. Asynchronous: true when the transfer has started.
    bool Send(const std::optional<QVariant>& body);

    int Status() const;
    // True when the last request found nothing answering at its address (see TransferOutcome).
    bool Unreachable() const;
    Text StatusText() const;
    // The body decoded by the charset of Content-Type (UTF-8 when none or unknown) into program
    // text.
    Text ResponseText() const;
    Bytes ResponseBody() const;
    // The body as a QByteArray variant: there is no stream object here.
    QVariant ResponseStream() const;

    QVariant Option(int index) const;
    bool SetOption(int index, const QVariant& value);
    bool SetProxy(int setting, const Text& server, const Text& bypassList);
    bool SetCredentials(const Text& userName, const Text& password, int flags);
    // Only between Open and Send. A name set again replaces the earlier value; names are HTTP
    // tokens, values hold no CR, LF or NUL. "Proxy-Authorization" goes to a proxy only (with
    // the request, or with the CONNECT of a tunnel) and is dropped when there is none.
    bool SetRequestHeader(const Text& name, const Text& value);
    // The first header of that name (any case) of the final response, value trimmed.
    Text GetResponseHeader(const Text& name) const;
    // The final response's header lines, each ending in CR LF, the status line left out.
    Text GetAllResponseHeaders() const;
    // Waits up to timeoutSeconds (-1: without limit) for an asynchronous transfer; true when a
    // complete response is there.
    bool WaitForResponse(int timeoutSeconds);
    // Stops a transfer in flight and drops the request and its response (state 0).
    void Abort();
    bool SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs);
    bool SetClientCertificate(const Text& certificate);
    bool SetAutoLogonPolicy(int policy);

    // 0 nothing opened, 1 opened, 2 response headers in, 3 body arriving, 4 done (failed
    // transfers end here too, with an empty response).
    int readyState() const;
    // Called with each new readyState, on the thread that changed it (the worker thread for
    // asynchronous transfers), never with a lock held.
    void SetReadyStateObserver(std::function<void(int)> observer);
    // "onreadystatechange" (write): from now on each new readyState is also sent to the
    // object's Invoke (dispatch id 0, a method call, one argument: the state), on the thread
    // that changed it, after the observer. The component asks the object for its dispatch
    // interface and holds that reference until it is replaced or the component goes. False,
    // and nothing held, when the object offers no dispatch interface; nullptr only lets go.
    bool SetOnReadyStateChange(std::shared_ptr<DispatchObject> handler);

    // Largest response body accepted, in bytes; larger bodies fail the request.
    void SetMaxBodyBytes(qint64 maxBytes);
    // For the Sends that follow: the response body goes to `sink` piece by piece as it arrives,
    // on the thread that runs the transfer, instead of being kept (the readers then give an empty
    // body); a sink returning false fails the request. Empty: the body is kept.
    void SetBodySink(std::function<bool(const char* data, qsizetype size)> sink);
    // For the Sends that follow: called about ten times a second while the transfer runs, on its
    // thread, with the body bytes so far and the length the response announced (-1 while none
    // is known); false abandons the transfer, which then fails. Empty: none.
    void SetTransferWatch(std::function<bool(qint64 received, qint64 announced)> watch);
    qint64 MaxBodyBytes() const { return maxBodyBytes_; }
    // Longest time a request may take in all, in ms, whatever SetTimeouts says; 0: no such bound.
    void SetTotalTimeout(int ms);
    // For the Sends that follow: their connections come from, and are kept in, `pool`, which
    // other request objects may draw on too (see http::SharedConnections); nullptr: the
    // component's own. The component holds a reference for as long as its transfers need it.
    void ShareConnections(std::shared_ptr<http::SharedConnections> pool);

    Settings CurrentSettings() const { return settings_; }
    // The request headers the next Send will carry, "Name: value", in the order first set.
    TextList RequestHeaderLines() const;
    // The timeout the last WaitForResponse call was given, or 0.
    int LastWaitTimeout() const { return lastWaitTimeout_; }

private:
    friend std::shared_ptr<HttpRequestComponent> CreateComponentByProgId(const Text& progId);
    struct Request;
    bool usable() const { return easy_ != nullptr && multi_ != nullptr; }
    void SetReadyState(int state);
    void JoinWorker(bool abort);
    void Publish(http::TransferOutcome&& outcome);
    http::TransferOutcome RunTransfer(const Request& request);

    http::CurlGlobalUse globalUse_;  // first in, last out: outlives the handles
    void* easy_ = nullptr;
    void* multi_ = nullptr;

    Settings settings_;
    std::map<int, QVariant> options_;
    qint64 maxBodyBytes_ = http::kDefaultMaxBodyBytes;
    int totalTimeoutMs_ = 0;
    std::function<bool(const char*, qsizetype)> bodySink_;
    std::function<bool(qint64, qint64)> transferWatch_;
    std::shared_ptr<http::SharedConnections> sharedConnections_;
    int lastWaitTimeout_ = 0;
    std::unique_ptr<Request> request_;  // set by Open, consumed by Send
    Text openedUrl_;

    std::thread worker_;
    std::atomic<bool> abort_{false};

    mutable std::mutex mutex_;  // guards what the worker publishes: below
    std::condition_variable finished_;
    bool transferDone_ = false;
    std::optional<http::TransferOutcome> response_;
    int readyState_ = 0;
    std::function<void(int)> observer_;
    std::shared_ptr<DispatchObject> onReadyStateChange_;
};

// The component registered under progId (ProgIDs compare without regard to case), or nullptr:
// only "WinHttp.WinHttpRequest.5.1" is known.
std::shared_ptr<HttpRequestComponent> CreateComponentByProgId(const Text& progId);

}  // namespace lumora
