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

void StreamReader::Finish(Outcome outcome) {
    outcome_ = outcome;
    ring_->Finish();
}

}  // namespace lumora
