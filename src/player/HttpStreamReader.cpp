#include <curl/curl.h>

#include <chrono>
#include <mutex>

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

void InitCurlOnce() {
    // Only when the first stream opens, not at the program's start.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class HttpStreamReader final : public StreamReader {
public:
    HttpStreamReader(const QByteArray& address, int64_t offset, std::shared_ptr<ByteRing> ring)
        : StreamReader(address, offset, std::move(ring)) {
        Launch();
    }
    ~HttpStreamReader() override { StopAndJoin(); }

private:
    enum class Attempt { Complete, Refused, Cut };

    void Run() override;
    Attempt Request(CURL* easy);
    bool SleepUnlessStopped(std::chrono::milliseconds span);
    size_t OnData(const char* data, size_t size);
    int OnProgress();

    static size_t DataThunk(char* data, size_t one, size_t size, void* self) {
        return static_cast<HttpStreamReader*>(self)->OnData(data, one * size);
    }
    static int ProgressThunk(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<HttpStreamReader*>(self)->OnProgress();
    }

    // Per request; touched only by the reader's thread.
    CURL* easy_ = nullptr;
    int64_t requestedFrom_ = 0;
    bool answered_ = false;
    long status_ = 0;
    int64_t skip_ = 0;  // bytes to drop from a server that ignored the Range header
    bool paused_ = false;
    bool receivedAny_ = false;
    Clock::time_point lastByte_ = Clock::now();      // of the stream, for the resume bound
    Clock::time_point lastActivity_ = Clock::now();  // of this request, for a stall
};

void HttpStreamReader::Run() {
    InitCurlOnce();
    CURL* easy = curl_easy_init();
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
    paused_ = false;
    lastActivity_ = Clock::now();
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, address_.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Lumora/1.0");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpStreamReader::DataThunk);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpStreamReader::ProgressThunk);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    const QByteArray range = QByteArray::number(qint64(requestedFrom_)) + "-";
    if (requestedFrom_ > 0) curl_easy_setopt(easy, CURLOPT_RANGE, range.constData());

    const CURLcode code = curl_easy_perform(easy);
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
    if (!answered_) {
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
        if (status_ >= 400) return 0;
        answered_ = true;
        const bool partial = status_ == 206;
        if (!partial) skip_ = requestedFrom_;
        curl_off_t length = -1;
        curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0) totalSize_ = (partial ? requestedFrom_ : 0) + length;
    }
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
