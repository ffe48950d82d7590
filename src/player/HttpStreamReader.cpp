#include <curl/curl.h>

#include <QUrl>
#include <chrono>

#include "http/CurlTransfer.h"

#include "player/StreamReader.h"

namespace lumora {

namespace {

using Clock = std::chrono::steady_clock;

// A connection that brings no byte for this long is taken for stalled and asked again. (libcurl's
// own low-speed limit averages over several seconds, so a stall right after a burst would count
// only after five or more.)
constexpr auto kStall = std::chrono::seconds(2);
// A stream that has given nothing yet may take longer to answer at first.
constexpr auto kFirstAnswer = std::chrono::seconds(10);
constexpr long kConnectSeconds = 5;
// How long a stream that broke off is asked again without a byte arriving before it is given up.
constexpr auto kResumeBound = std::chrono::seconds(15);
// A paused transfer goes on once the ring has this much room (more than libcurl hands at once).
constexpr size_t kResumeRoom = 2 * CURL_MAX_WRITE_SIZE;

// The address as it goes on the wire: spaces, characters beyond ASCII and the other bytes an
// address may not hold as they stand percent-escaped, as browsers send a link typed with them
// (libcurl refuses such an address rather than escape it).
QByteArray WireAddress(const QByteArray& address) {
    const QUrl url = QUrl::fromEncoded(address, QUrl::TolerantMode);
    return url.isValid() ? url.toEncoded() : address;
}

class HttpStreamReader final : public StreamReader {
public:
    HttpStreamReader(const QByteArray& address, int64_t offset, std::shared_ptr<ByteRing> ring)
        : StreamReader(address, offset, std::move(ring)), wireAddress_(WireAddress(address)) {
        Launch();
    }
    ~HttpStreamReader() override { StopAndJoin(); }

private:
    // Misplaced: a partial answer that did not start where it was asked to; the next request asks
    // for the whole stream and drops what has come already.
    enum class Attempt { Complete, Refused, Cut, Misplaced };

    void Run() override;
    Attempt Request(CURL* easy);
    bool SleepUnlessStopped(std::chrono::milliseconds span);
    size_t OnData(const char* data, size_t size);
    bool TakeAnswer();
    size_t OnHeader(const char* data, size_t size);
    int OnProgress();

    static size_t DataThunk(char* data, size_t one, size_t size, void* self) {
        return static_cast<HttpStreamReader*>(self)->OnData(data, one * size);
    }
    static size_t HeaderThunk(char* data, size_t one, size_t size, void* self) {
        return static_cast<HttpStreamReader*>(self)->OnHeader(data, one * size);
    }
    static int ProgressThunk(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<HttpStreamReader*>(self)->OnProgress();
    }

    const QByteArray wireAddress_;
    // Per request; touched only by the reader's thread.
    CURL* easy_ = nullptr;
    int64_t requestedFrom_ = 0;
    bool answered_ = false;
    long status_ = 0;
    int64_t skip_ = 0;         // bytes to drop: the answer starts before the byte asked for
    QByteArray contentRange_;  // of the answer now coming
    bool misplaced_ = false;
    // Of the whole stream: the server's partial answers cannot be trusted.
    bool wholeOnly_ = false;
    bool paused_ = false;
    bool receivedAny_ = false;
    Clock::time_point lastByte_ = Clock::now();      // of the stream, for the resume bound
    Clock::time_point lastActivity_ = Clock::now();  // of this request, for a stall
};

void HttpStreamReader::Run() {
    // libcurl's global state is the one the program's requests share, counted there.
    const http::CurlGlobalUse curl;
    CURL* easy = curl.ok() ? curl_easy_init() : nullptr;
    if (!easy) {
        Finish(Outcome::Failed);
        return;
    }
    std::chrono::milliseconds backoff(100);
    Outcome outcome = Outcome::Broken;
    while (!stop_) {
        const int64_t before = received_;
        const Attempt attempt = Request(easy);
        if (attempt == Attempt::Complete) {
            outcome = Outcome::Complete;
            break;
        }
        if (attempt == Attempt::Misplaced && !wholeOnly_) {
            wholeOnly_ = true;
            continue;
        }
        if (attempt == Attempt::Misplaced) {
            outcome = receivedAny_ ? Outcome::Broken : Outcome::Failed;
            break;
        }
        // A stream that never gave a byte is not asked again: it cannot be opened.
        if (!receivedAny_) {
            outcome = Outcome::Failed;
            break;
        }
        if (received_ > before) backoff = std::chrono::milliseconds(100);
        if (Clock::now() - lastByte_ > kResumeBound || !SleepUnlessStopped(backoff)) break;
        backoff = std::min(backoff * 2, std::chrono::milliseconds(1000));
    }
    curl_easy_cleanup(easy);
    Finish(outcome);
}

bool HttpStreamReader::SleepUnlessStopped(std::chrono::milliseconds span) {
    const auto until = Clock::now() + span;
    while (!stop_ && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return !stop_;
}

HttpStreamReader::Attempt HttpStreamReader::Request(CURL* easy) {
    easy_ = easy;
    requestedFrom_ = received_;
    answered_ = false;
    status_ = 0;
    skip_ = 0;
    contentRange_.clear();
    misplaced_ = false;
    paused_ = false;
    lastActivity_ = Clock::now();
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, wireAddress_.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Lumora/1.0");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpStreamReader::DataThunk);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpStreamReader::HeaderThunk);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpStreamReader::ProgressThunk);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    const QByteArray range = QByteArray::number(qint64(requestedFrom_)) + "-";
    if (requestedFrom_ > 0 && !wholeOnly_) curl_easy_setopt(easy, CURLOPT_RANGE, range.constData());

    const CURLcode code = curl_easy_perform(easy);
    if (misplaced_) return Attempt::Misplaced;
    if (code == CURLE_OK && answered_ && status_ < 400) {
        const int64_t total = totalSize_;
        return total >= 0 && received_ < total ? Attempt::Cut : Attempt::Complete;
    }
    // Asked past the end: everything is here already.
    if (status_ == 416 && receivedAny_) return Attempt::Complete;
    if (status_ >= 400 || code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST) {
        return Attempt::Refused;
    }
    return Attempt::Cut;
}

size_t HttpStreamReader::OnData(const char* data, size_t size) {
    if (stop_) return 0;
    if (!answered_ && !TakeAnswer()) return 0;
    const size_t dropped = static_cast<size_t>(std::min<int64_t>(skip_, int64_t(size)));
    const size_t kept = size - dropped;
    if (kept > ring_->Free()) {
        // libcurl hands the same bytes again once the transfer goes on.
        paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    skip_ -= dropped;
    ring_->Write(data + dropped, kept);
    received_ += int64_t(kept);
    if (kept > 0) {
        receivedAny_ = true;
        lastByte_ = Clock::now();
    }
    lastActivity_ = Clock::now();
    return size;
}

// Where the answer's first byte stands in the stream, from its status and Content-Range; false
// when it cannot be used.
bool HttpStreamReader::TakeAnswer() {
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
    if (status_ >= 400) return false;
    answered_ = true;
    curl_off_t length = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (status_ != 206) {
        // The whole stream, the Range header ignored: what came already is dropped.
        skip_ = requestedFrom_;
        if (length >= 0) totalSize_ = length;
        return true;
    }
    const std::optional<ByteRange> range = ParseContentRange(contentRange_);
    // A part that starts after the byte wanted would leave a gap; one without its place in the
    // stream cannot be placed at all.
    if (!range || range->first > requestedFrom_) {
        misplaced_ = true;
        return false;
    }
    // A part that starts earlier repeats bytes already played.
    skip_ = requestedFrom_ - range->first;
    if (range->total >= 0) {
        totalSize_ = range->total;
    } else if (length >= 0) {
        totalSize_ = range->first + length;
    }
    return true;
}

size_t HttpStreamReader::OnHeader(const char* data, size_t size) {
    const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    // Every response (a redirect's too) brings its own.
    if (line.startsWith("HTTP/")) contentRange_.clear();
    const QByteArray name = "content-range:";
    if (line.left(name.size()).toLower() == name) contentRange_ = line.mid(name.size()).trimmed();
    return size;
}

int HttpStreamReader::OnProgress() {
    if (stop_) return 1;
    // Waiting for room in the ring is not a stall.
    const Clock::time_point now = Clock::now();
    if (paused_) {
        lastByte_ = now;
        lastActivity_ = now;
    }
    if (now - lastActivity_ > (receivedAny_ ? kStall : kFirstAnswer)) return 1;
    if (paused_ && ring_->Free() >= kResumeRoom) {
        paused_ = false;
        curl_easy_pause(easy_, CURLPAUSE_CONT);
    }
    return 0;
}

}  // namespace

std::unique_ptr<StreamReader> StartHttpReader(const QByteArray& address, int64_t offset,
                                              std::shared_ptr<ByteRing> ring) {
    return std::make_unique<HttpStreamReader>(address, offset, std::move(ring));
}

}  // namespace lumora
