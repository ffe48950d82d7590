#pragma once
// Receives one stream into a ByteRing on a thread of its own, from a byte offset on: an http or
// https address through libcurl, or a local file. A connection that drops or stalls (about 2 s
// without a byte) is resumed where it broke off with a Range request, retried for a bounded
// time; a stream that cannot be opened fails at once. Figures are safe to read from any thread.

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "player/ByteRing.h"

namespace lumora {

class StreamReader {
public:
    enum class Outcome {
        Receiving,
        Complete,  // every byte of the stream is in the ring
        Broken,    // cut off mid-stream and not resumed within the bound; what came is in the ring
        Failed,    // could not be opened: refused, not found, no such file
    };

    // Starts receiving `address` (as PlayableAddress gives it) from byte `offset` into `ring`.
    static std::unique_ptr<StreamReader> Start(const QByteArray& address, int64_t offset,
                                               std::shared_ptr<ByteRing> ring);
    virtual ~StreamReader();  // stops and waits for the thread (about a second at most)
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    void RequestStop() { stop_ = true; }
    Outcome outcome() const { return outcome_; }
    bool Done() const { return outcome_ != Outcome::Receiving; }
    // Size of the whole stream in bytes; -1 while unknown.
    int64_t TotalSize() const { return totalSize_; }
    // Offset in the stream of the next byte to come.
    int64_t Received() const { return received_; }
    const std::shared_ptr<ByteRing>& ring() const { return ring_; }

protected:
    StreamReader(QByteArray address, int64_t offset, std::shared_ptr<ByteRing> ring)
        : address_(std::move(address)), ring_(std::move(ring)), received_(offset) {}
    void Launch();
    // Every derived destructor calls this first: the thread runs the derived Run.
    void StopAndJoin();
    virtual void Run() = 0;
    void Finish(Outcome outcome);

    const QByteArray address_;
    const std::shared_ptr<ByteRing> ring_;
    std::atomic<bool> stop_{false};
    std::atomic<Outcome> outcome_{Outcome::Receiving};
    std::atomic<int64_t> totalSize_{-1};
    std::atomic<int64_t> received_;

private:
    std::thread thread_;
};

// The value of a Content-Range header of a partial answer, "bytes FIRST-LAST/TOTAL".
struct ByteRange {
    int64_t first = 0;
    int64_t last = 0;
    int64_t total = -1;  // -1: "*", not told
};
// Nullopt for anything but one well-formed byte range (LAST at least FIRST, and below TOTAL).
std::optional<ByteRange> ParseContentRange(const QByteArray& value);

std::unique_ptr<StreamReader> StartHttpReader(const QByteArray& address, int64_t offset,
                                              std::shared_ptr<ByteRing> ring);
std::unique_ptr<StreamReader> StartFileReader(const QByteArray& path, int64_t offset,
                                              std::shared_ptr<ByteRing> ring);

}  // namespace lumora
