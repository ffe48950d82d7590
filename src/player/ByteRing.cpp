/*
 * The ring keeps head_ as the read position and size_ as the bytes held, both under mutex_. Writes
 * go at (head_ + size_) modulo the capacity and may wrap, so each copy is done in up to two parts.
 * Readers wait on filled_, which Write and Finish signal.
 */
#include "player/ByteRing.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace lumora {

size_t ByteRing::Write(const char* bytes, size_t size) {
    size_t done = 0;
    {
        std::lock_guard lock(mutex_);
        const size_t capacity = data_.size();
        // Only free room is taken: capacity 8 holding 6, a write of 5 copies 2.
        done = std::min(size, capacity - size_);
        size_t tail = (head_ + size_) % capacity;
        // Capacity 8, head_ 5, size_ 2: tail is 7, 1 byte goes at the end and the rest from index
        // 0.
        const size_t first = std::min(done, capacity - tail);
        std::memcpy(data_.data() + tail, bytes, first);
        std::memcpy(data_.data(), bytes + first, done - first);
        size_ += done;
    }
    if (done > 0) filled_.notify_all();
    return done;
}

size_t ByteRing::Read(char* bytes, size_t size, int waitMs) {
    std::unique_lock lock(mutex_);
    // Returns after waitMs even when nothing came; done is then 0.
    filled_.wait_for(lock, std::chrono::milliseconds(waitMs),
                     [this] { return size_ > 0 || finished_; });
    const size_t capacity = data_.size();
    const size_t done = std::min(size, size_);
    const size_t first = std::min(done, capacity - head_);
    std::memcpy(bytes, data_.data() + head_, first);
    std::memcpy(bytes + first, data_.data(), done - first);
    head_ = (head_ + done) % capacity;
    size_ -= done;
    return done;
}

void ByteRing::Finish() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    filled_.notify_all();
}

void ByteRing::Clear() {
    std::lock_guard lock(mutex_);
    head_ = 0;
    size_ = 0;
    finished_ = false;
}

size_t ByteRing::Size() const {
    std::lock_guard lock(mutex_);
    return size_;
}

size_t ByteRing::Free() const {
    std::lock_guard lock(mutex_);
    return data_.size() - size_;
}

bool ByteRing::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

}  // namespace lumora
