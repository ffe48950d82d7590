/*
 * Copies a local file into the shared ring on the reader's own thread, which the constructor
 * starts from the given byte offset (received_). Each read asks for no more than the ring's free
 * room, so no byte is lost; while the ring is full the thread sleeps 20 ms. The loop checks stop_,
 * and the destructor calls StopAndJoin.
 */
#include <QFile>
#include <QString>
#include <chrono>

#include "player/StreamReader.h"

namespace lumora {

namespace {

class FileStreamReader final : public StreamReader {
public:
    FileStreamReader(const QByteArray& path, int64_t offset, std::shared_ptr<ByteRing> ring)
        : StreamReader(path, offset, std::move(ring)) {
        Launch();
    }
    ~FileStreamReader() override { StopAndJoin(); }

private:
    void Run() override {
        QFile file(QString::fromUtf8(address_));
        if (!file.open(QIODevice::ReadOnly) || !file.seek(received_)) {
            Finish(Outcome::Failed);
            return;
        }
        // The whole file's size, not what is left after the offset.
        totalSize_ = file.size();
        char buffer[16384];
        while (!stop_) {
            const size_t room = std::min(ring_->Free(), sizeof buffer);
            if (room == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            const qint64 got = file.read(buffer, qint64(room));
            // End of file (0) or a failed read (negative) ends the loop, and the stream finishes
            // as Complete.
            if (got <= 0) break;
            ring_->Write(buffer, size_t(got));
            received_ += got;
        }
        Finish(Outcome::Complete);
    }
};

}  // namespace

std::unique_ptr<StreamReader> StartFileReader(const QByteArray& path, int64_t offset,
                                              std::shared_ptr<ByteRing> ring) {
    return std::make_unique<FileStreamReader>(path, offset, std::move(ring));
}

}  // namespace lumora
