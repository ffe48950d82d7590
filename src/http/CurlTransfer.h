#pragma once
// The libcurl groundwork shared by the request component and the one-shot GET: the library's
// global start and end, which URLs may be requested at all, the default time, redirect and size
// limits, and one bounded transfer on a prepared easy handle. libcurl's own headers stay in the
// .cpp; handles travel as void*.

#include <QByteArray>
#include <atomic>
#include <functional>

#include "text/Text.h"

namespace lumora::http {

class SharedConnections;

// A dead or silent peer must not hold a song start (or a waiting caller) long.
inline constexpr int kDefaultConnectTimeoutMs = 5000;  // connect, name resolution included
inline constexpr int kDefaultStallTimeoutMs = 10000;   // no byte moved for this long: give up
// Whole time of one service answer, lyric file or cover, from the start to the last byte: a peer
// that trickles a byte at a time resets the stall check for ever, but not this.
inline constexpr int kRequestDeadlineMs = 20000;
inline constexpr long kDefaultMaxRedirects = 10;
inline constexpr qint64 kDefaultMaxBodyBytes = 64LL * 1024 * 1024;
inline constexpr qint64 kDefaultMaxHeaderBytes = 64LL * 1024;  // per response header block

// One reference to libcurl's global state: the first live reference starts it, the last one ends
// it. Thread-safe; every object that owns curl handles holds one for as long as the handles live.
class CurlGlobalUse {
public:
    CurlGlobalUse();
    ~CurlGlobalUse();
    CurlGlobalUse(const CurlGlobalUse&) = delete;
    CurlGlobalUse& operator=(const CurlGlobalUse&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// True for an http:// or https:// URL (scheme in any case) with something after the scheme and
// no control character (below 0x20) or DEL in it. Spaces are allowed: they go escaped.
bool IsRequestableUrl(const Text& url);

// The URL as it goes on the wire: a space becomes %20 and program-text characters beyond ASCII
// their UTF-8 bytes, percent-escaped; the rest of ASCII is left as it stands.
QByteArray UrlForWire(const Text& url);

// Limits of one transfer. A time of 0 or less means "no bound of ours" (libcurl's own connect
// bound of 300 s still applies).
struct TransferLimits {
    int totalTimeoutMs = 0;  // the whole transfer, connecting included
    int connectTimeoutMs = kDefaultConnectTimeoutMs;
    int sendStallMs = kDefaultStallTimeoutMs;     // while the request body goes out
    int receiveStallMs = kDefaultStallTimeoutMs;  // from then on: waiting and reading
    bool followRedirects = true;
    long maxRedirects = kDefaultMaxRedirects;
    bool allowHttpsToHttpRedirect = false;
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;
    qint64 maxHeaderBytes = kDefaultMaxHeaderBytes;
};

// What one transfer brought back. Only a transfer that completed without any error, within every
// limit, is `complete`; the other fields are then those of the final response after redirects.
struct TransferOutcome {
    bool complete = false;
    int status = 0;
    QByteArray reason;   // reason phrase of the status line, may be empty
    QByteArray headers;  // header lines of the final response, each ending in CR LF
    QByteArray body;
    QByteArray finalUrl;
    // Not complete because nothing answered at the address: the connection was refused, there
    // was no route, the name did not resolve or the connect timed out.
    bool unreachable = false;
};

// One transfer on an easy handle that the caller owns and has reset. Prepare() sets the URL,
// protocols, redirect rules and limits and routes libcurl's callbacks to this object; the caller
// then adds method, headers and body and calls Run() on the thread that will own the handle
// until Run() returns.
class CurlTransfer {
public:
    explicit CurlTransfer(void* easy, const TransferLimits& limits = {});
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // False (and nothing set) when the URL may not be requested.
    bool Prepare(const Text& url);

    // Runs the transfer on `multi` (a multi handle the easy handle is not yet part of) until it
    // ends, a limit is crossed, or `*abort` turns true; curl_multi_wakeup(multi) makes an abort
    // take effect at once.
    TransferOutcome Run(void* multi, const std::atomic<bool>* abort = nullptr);

    // Called from Run's thread: 2 when the first response header block has ended, 3 at the first
    // body byte.
    std::function<void(int)> onStage;
    // When set, the body goes here piece by piece as it arrives instead of into the outcome;
    // false fails the transfer. Called from Run's thread.
    std::function<bool(const char* data, qsizetype size)> onBody;
    // When set, called from Run's thread about ten times a second while the transfer runs, with
    // the body bytes received so far and the length the response announced (-1 while none is
    // known); false stops the transfer, which then fails.
    std::function<bool(qint64 received, qint64 announced)> onWait;
    // When set, Run draws on this pool of connections while no other transfer holds it (see
    // SharedConnections); otherwise on the connections the multi handle keeps.
    SharedConnections* sharedConnections = nullptr;

private:
    friend struct TransferCallbacks;
    void MarkActivity();

    void* easy_;
    TransferLimits limits_;
    TransferOutcome out_;
    qint64 lastActivityMs_ = 0;
    long long uploadedNow_ = 0;
    long long uploadTotal_ = 0;
    bool connected_ = false;
    bool headersEnded_ = false;
    bool bodyStarted_ = false;
    bool overLimit_ = false;
    qint64 bodyBytes_ = 0;
};

}  // namespace lumora::http
