#include "player/StreamReader.h"

namespace lumora {

std::unique_ptr<StreamReader> StreamReader::Start(const QByteArray& address, int64_t offset,
                                                  std::shared_ptr<ByteRing> ring) {
    const QByteArray lower = address.left(8).toLower();
    if (lower.startsWith("http://") || lower.startsWith("https://")) {
        return StartHttpReader(address, offset, std::move(ring));
    }
    const QByteArray path = lower.startsWith("file://") ? address.mid(7) : address;
    return StartFileReader(path, offset, std::move(ring));
}

StreamReader::~StreamReader() {
    StopAndJoin();
}

void StreamReader::StopAndJoin() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void StreamReader::Launch() {
    thread_ = std::thread([this] { Run(); });
}

std::optional<ByteRange> ParseContentRange(const QByteArray& value) {
    const QByteArray text = value.trimmed();
    if (!text.toLower().startsWith("bytes ")) return std::nullopt;
    const QByteArray spec = text.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    const qsizetype slash = spec.indexOf('/');
    // A dash at 0 means FIRST is empty; a slash at or before dash + 1 means LAST is empty or out
    // of place.
    if (dash <= 0 || slash <= dash + 1) return std::nullopt;
    // Digits only: toLongLong would take a sign or spaces.
    auto number = [](const QByteArray& digits, int64_t* out) {
        // Eighteen digits at most, so the value always fits in int64_t.
        if (digits.isEmpty() || digits.size() > 18) return false;
        for (const char c : digits)
            if (c < '0' || c > '9') return false;
        *out = digits.toLongLong();
        return true;
    };
    ByteRange range;
    if (!number(spec.left(dash), &range.first) ||
        !number(spec.mid(dash + 1, slash - dash - 1), &range.last) || range.last < range.first) {
        return std::nullopt;
    }
    const QByteArray total = spec.mid(slash + 1);
    if (total != "*" && (!number(total, &range.total) || range.total <= range.last)) {
        return std::nullopt;
    }
    return range;
}

void StreamReader::Finish(Outcome outcome) {
    // The outcome is stored before the ring is finished.
    outcome_ = outcome;
    ring_->Finish();
}

}  // namespace lumora
