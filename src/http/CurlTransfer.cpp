/*
 * Sets up libcurl's global state through a counted reference, screens and escapes URLs, and runs
 * one bounded transfer on a caller's easy handle. Prepare sets the options and points libcurl's
 * callbacks at the CurlTransfer. Run then resets the per-transfer fields and loops over perform,
 * message reading and a short poll until the handle finishes, an abort comes, or a stall or
 * deadline passes. The static callbacks in TransferCallbacks record activity time, header and body
 * counts and the over-limit flag, and Run reads these between rounds and once the loop ends.
 */
#include "http/CurlTransfer.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

#include "http/SharedConnections.h"
#include "platform/CodePage.h"

namespace lumora::http {

namespace {

// The mutex guards the use count and the readiness flag across threads; the flag keeps the first
// init's result, so later references inherit it.
std::mutex g_globalMutex;
int g_globalUses = 0;
bool g_globalReady = false;

// A steady clock, so a change of the wall clock can neither fake nor hide a stall.
qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Header lines arrive with their line end; every trailing CR and LF is stripped, so "Name: v\r\n"
// becomes "Name: v" and the blank line ending a block becomes empty.
QByteArray ChopLineEnd(const char* data, size_t size) {
    QByteArray line(data, static_cast<qsizetype>(size));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// "HTTP/1.1 404 Not Found" -> "Not Found"; HTTP/2 status lines carry no reason phrase.
QByteArray ReasonOf(const QByteArray& statusLine) {
    // The reason starts after the second space: "HTTP/1.1 404 Not Found" has spaces at 8 and 12,
    // so mid(13) gives "Not Found"; "HTTP/2 200" has no second space and gives empty.
    const qsizetype codeStart = statusLine.indexOf(' ');
    if (codeStart < 0) return {};
    const qsizetype reasonStart = statusLine.indexOf(' ', codeStart + 1);
    if (reasonStart < 0) return {};
    return statusLine.mid(reasonStart + 1).trimmed();
}

}  // namespace

CurlGlobalUse::CurlGlobalUse() {
    std::lock_guard lock(g_globalMutex);
    // Only the reference that finds the count at zero calls curl_global_init; the others copy the
    // stored result.
    if (g_globalUses == 0) g_globalReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    ++g_globalUses;
    ok_ = g_globalReady;
}

CurlGlobalUse::~CurlGlobalUse() {
    std::lock_guard lock(g_globalMutex);
    // Cleanup runs only after a successful init, and the flag is cleared so the next first
    // reference initialises afresh.
    if (--g_globalUses == 0 && g_globalReady) {
        curl_global_cleanup();
        g_globalReady = false;
    }
}

bool IsRequestableUrl(const Text& url) {
    const QByteArray lower = url.left(8).toLower();
    qsizetype schemeLength = 0;
    if (lower.startsWith("http://")) {
        schemeLength = 7;
    } else if (lower.startsWith("https://")) {
        schemeLength = 8;
    } else {
        return false;
    }
    if (url.size() <= schemeLength) return false;
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

QByteArray UrlForWire(const Text& url) {
    bool plain = true;
    // All ASCII with no space: the URL goes out unchanged, without converting it.
    for (const char c : url)
        plain = plain && static_cast<unsigned char>(c) < 0x80 && c != ' ';
    if (plain) return url;
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray wire;
    // Otherwise the text is converted to UTF-8 and each byte from 0x80 up, and each space, becomes
    // %XX: a space gives "%20", a byte 0xE4 gives "%E4".
    for (const char c : TextToUtf8(url)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && c != ' ') {
            wire += c;
        } else {
            wire += '%';
            wire += kHex[byte >> 4];
            wire += kHex[byte & 0x0F];
        }
    }
    return wire;
}

// libcurl calls these with the CurlTransfer as user data, always on Run's thread.
struct TransferCallbacks {
    static size_t Header(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<CurlTransfer*>(user);
        const size_t n = size * count;
        t->MarkActivity();
        const QByteArray line = ChopLineEnd(data, n);
        if (line.startsWith("HTTP/")) {
            // A new response (interim, redirect or final): only the last one's headers count.
            t->out_.headers.clear();
            t->out_.reason = ReasonOf(line);
            return n;
        }
        // onStage(2) fires once, at the first blank line; blocks ending after a redirect do not
        // fire it again.
        if (line.isEmpty()) {
            if (!t->headersEnded_) {
                t->headersEnded_ = true;
                if (t->onStage) t->onStage(2);
            }
            return n;
        }
        // The bound counts stored bytes with the added CR LF; since headers is cleared at each
        // status line, it holds per response block. Returning 0 makes libcurl end the transfer,
        // and overLimit_ makes Run fail it.
        if (t->out_.headers.size() + line.size() + 2 > t->limits_.maxHeaderBytes) {
            t->overLimit_ = true;
            return 0;
        }
        t->out_.headers += line;
        t->out_.headers += "\r\n";
        return n;
    }

    static size_t Body(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<CurlTransfer*>(user);
        const size_t n = size * count;
        t->MarkActivity();
        // CURLOPT_MAXFILESIZE only acts on a declared length; a chunked or close-delimited body
        // is bounded here.
        if (t->bodyBytes_ + static_cast<qint64>(n) > t->limits_.maxBodyBytes) {
            t->overLimit_ = true;
            return 0;
        }
        if (n > 0 && !t->bodyStarted_) {
            t->bodyStarted_ = true;
            if (t->onStage) t->onStage(3);
        }
        t->bodyBytes_ += static_cast<qint64>(n);
        // A false from onBody returns 0, which libcurl treats as a write error, so Run sees a
        // failed result.
        if (t->onBody) return t->onBody(data, static_cast<qsizetype>(n)) ? n : 0;
        t->out_.body.append(data, static_cast<qsizetype>(n));
        return n;
    }

    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal,
                        curl_off_t uploadNow) {
        auto* t = static_cast<CurlTransfer*>(user);
        // Only upload progress is used: a change in sent bytes counts as activity, and the totals
        // tell Run which stall limit applies.
        if (uploadNow != t->uploadedNow_) t->MarkActivity();
        t->uploadedNow_ = uploadNow;
        t->uploadTotal_ = uploadTotal;
        return 0;
    }

    // Runs once a connection stands, before the request is sent; Run starts its stall check only
    // from then on.
    static int Connected(void* user, char*, char*, int, int) {
        auto* t = static_cast<CurlTransfer*>(user);
        t->connected_ = true;
        t->MarkActivity();
        return CURL_PREREQFUNC_OK;
    }
};

CurlTransfer::CurlTransfer(void* easy, const TransferLimits& limits)
    : easy_(easy), limits_(limits) {}

void CurlTransfer::MarkActivity() {
    lastActivityMs_ = NowMs();
}

bool CurlTransfer::Prepare(const Text& url) {
    if (easy_ == nullptr || !IsRequestableUrl(url)) return false;
    CURL* h = easy_;
    const QByteArray wire = UrlForWire(url);
    const bool https = wire.left(8).toLower() == "https://";
    curl_easy_setopt(h, CURLOPT_URL, wire.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR,
                     https && !limits_.allowHttpsToHttpRedirect ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, limits_.followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, limits_.maxRedirects);
    curl_easy_setopt(
        h, CURLOPT_CONNECTTIMEOUT_MS,
        limits_.connectTimeoutMs > 0 ? static_cast<long>(limits_.connectTimeoutMs) : 0L);
    if (limits_.maxBodyBytes > 0) {
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(limits_.maxBodyBytes));
    }
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // handles may run on a worker thread
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &TransferCallbacks::Header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TransferCallbacks::Body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    // Progress callbacks are off unless this is set to 0.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TransferCallbacks::Progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &TransferCallbacks::Connected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, this);
    return true;
}

TransferOutcome CurlTransfer::Run(void* multi, const std::atomic<bool>* abort) {
    // Every per-transfer field is reset first, so the object can run again.
    out_ = {};
    connected_ = headersEnded_ = bodyStarted_ = overLimit_ = false;
    uploadedNow_ = uploadTotal_ = 0;
    bodyBytes_ = 0;
    MarkActivity();
    const qint64 startMs = lastActivityMs_;
    CURLM* m = multi;
    CURL* h = easy_;
    if (m == nullptr || h == nullptr) return {};
    // Connections are borrowed from the pool only when Lend succeeds, and every later exit gives
    // them back.
    const bool shared = sharedConnections != nullptr && sharedConnections->Lend(h);
    if (curl_multi_add_handle(m, h) != CURLM_OK) {
        if (shared) sharedConnections->TakeBack(h);
        return {};
    }

    bool done = false;
    CURLcode result = CURLE_OK;
    bool cutShort = false;
    while (!done) {
        int running = 0;
        if (curl_multi_perform(m, &running) != CURLM_OK) {
            cutShort = true;
            break;
        }
        int queued = 0;
        // Drains all queued messages; only this handle's DONE ends the loop.
        while (CURLMsg* message = curl_multi_info_read(m, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == h) {
                done = true;
                result = message->data.result;
            }
        }
        if (done) break;
        // No running transfer yet no DONE for this handle counts as cut short.
        if (running == 0 || (abort != nullptr && abort->load())) {
            cutShort = true;
            break;
        }
        if (onWait) {
            curl_off_t announced = -1;
            curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            // The announced length is passed only once body bytes have come; before that the
            // callback gets -1.
            if (!onWait(bodyBytes_, bodyStarted_ ? static_cast<qint64>(announced) : -1)) {
                cutShort = true;
                break;
            }
        }
        // libcurl's low-speed check averages over several seconds, so a burst followed by
        // silence would run well past the limit; the stall is measured here instead, from the
        // last byte seen in either direction once the connection stands.
        const bool sending = uploadTotal_ > 0 && uploadedNow_ < uploadTotal_;
        const int stallMs = sending ? limits_.sendStallMs : limits_.receiveStallMs;
        const qint64 nowMs = NowMs();
        // Before connecting, only the connect timeout applies. With receiveStallMs 10000 and the
        // last byte at 3000 ms, a check at 13100 ms gives up.
        if (connected_ && stallMs > 0 && nowMs - lastActivityMs_ > stallMs) {
            cutShort = true;
            break;
        }
        if (limits_.totalTimeoutMs > 0 && nowMs - startMs > limits_.totalTimeoutMs) {
            cutShort = true;
            break;
        }
        // Waits at most 100 ms, which sets onWait's pace of about ten calls a second;
        // curl_multi_wakeup cuts the wait short.
        curl_multi_poll(m, nullptr, 0, 100, nullptr);
    }
    curl_multi_remove_handle(m, h);
    if (shared) sharedConnections->TakeBack(h);
    if (cutShort || result != CURLE_OK || overLimit_) {
        TransferOutcome failed;
        // Unreachable only when no connection was made and libcurl itself reported a connect,
        // resolve or timeout failure; an abort or deadline of ours leaves result at CURLE_OK, so
        // it stays false.
        failed.unreachable = !connected_ && (result == CURLE_COULDNT_CONNECT ||
                                             result == CURLE_COULDNT_RESOLVE_HOST ||
                                             result == CURLE_OPERATION_TIMEDOUT);
        return failed;
    }

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* finalUrl = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &finalUrl);
    out_.status = static_cast<int>(status);
    out_.finalUrl = finalUrl != nullptr ? QByteArray(finalUrl) : QByteArray();
    out_.complete = true;
    // Reason and headers here are those of the last response block seen.
    return std::move(out_);
}

}  // namespace lumora::http
