#pragma once
// The bare frame of the tests' hand-made TCP servers on 127.0.0.1: a listener whose accepting
// thread hands every connection to `serve(socket, number)` on a thread of its own (number 1 for
// the first connection). Stop ends it all: it stops accepting, shuts every connection (and every
// socket given to Track) down so that blocked reads return, joins the threads and closes the
// sockets. `serve` returns when its peer goes or Stopping() turns true.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "support/LoopbackListener.h"

namespace lumora::test {

class ConnectionThreads {
public:
    using Serve = std::function<void(int socket, int number)>;

    explicit ConnectionThreads(Serve serve) : serve_(std::move(serve)) {}
    ~ConnectionThreads() { Stop(); }
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    // Listens on a free port; false when none could be bound.
    bool Start() {
        listener_ = ListenOnLoopback(0, &port_);
        if (listener_ < 0) return false;
        acceptor_ = std::thread([this] { Accept(); });
        return true;
    }

    void Stop() {
        stopping_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            for (const int socket : sockets_)
                shutdown(socket, SHUT_RDWR);
            threads.swap(threads_);
        }
        for (std::thread& thread : threads)
            thread.join();
        for (const int socket : sockets_)
            close(socket);
        sockets_.clear();
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
    }

    bool Stopping() const { return stopping_; }
    int Port() const { return port_; }
    int Accepted() const { return accepted_; }
    // A socket of the server's own (an onward connection) to shut down and close with the rest.
    void Track(int socket) {
        std::lock_guard lock(mutex_);
        sockets_.push_back(socket);
    }

private:
    void Accept() {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0) continue;
            const int socket = accept(listener_, nullptr, nullptr);
            if (socket < 0) continue;
            const int number = ++accepted_;
            std::lock_guard lock(mutex_);
            sockets_.push_back(socket);
            threads_.emplace_back([this, socket, number] { serve_(socket, number); });
        }
    }

    const Serve serve_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
};

}  // namespace lumora::test
