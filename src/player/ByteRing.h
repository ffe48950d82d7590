#pragma once
// A bounded first-in first-out byte buffer between the thread that receives a stream and the
// thread that decodes it. Thread-safe; one writer and one reader at a time. Writes never wait:
// they take what fits. Reads wait, up to a bound, for bytes or for the writer to finish.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace lumora {

class ByteRing {
public:
    explicit ByteRing(size_t capacity) : data_(capacity) {}
    ByteRing(const ByteRing&) = delete;
    ByteRing& operator=(const ByteRing&) = delete;

    // Copies as many of `size` bytes as fit; returns how many.
    size_t Write(const char* bytes, size_t size);
    // Copies up to `size` bytes out, waiting up to `waitMs` while the ring is empty and the writer
    // has not finished; returns how many (0: nothing yet, or finished and drained).
    size_t Read(char* bytes, size_t size, int waitMs);
    // No more bytes will come (until Clear).
    void Finish();
    void Clear();  // empties the ring and takes writes again

    size_t Size() const;
    size_t Free() const;
    size_t Capacity() const { return data_.size(); }
    bool Finished() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable filled_;
    std::vector<char> data_;
    size_t head_ = 0;  // next byte to read
    size_t size_ = 0;
    bool finished_ = false;
};

}  // namespace lumora
