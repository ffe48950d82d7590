#pragma once
// A pool of kept-alive connections and resolved host names that several request objects draw
// on, so that requests to one host travel on one connection whoever sends them: the service's
// answers (the request component) and the lyric files and covers (OneShotConnections) of a song
// start go out one after another on the same connection.
//
// Threading: transfers may run on any thread. One transfer at a time holds the pool, from its
// start to its end; a transfer that starts while another holds it runs on its own handle's
// connections instead, as if there were no pool (libcurl's shared connection cache is not safe
// for transfers that run at the same time on different threads). Shared ownership: every object
// whose handles use the pool holds a reference, and the pool outlives those handles.

#include <atomic>
#include <memory>

namespace lumora::http {

class SharedConnections {
public:
    SharedConnections();
    ~SharedConnections();
    SharedConnections(const SharedConnections&) = delete;
    SharedConnections& operator=(const SharedConnections&) = delete;

    // Lends the pool to the easy handle `easy` (not in any multi handle) for one transfer; false,
    // and nothing changed, when another transfer holds it or the pool could not be made.
    bool Lend(void* easy);
    // Takes the pool back from `easy`, which Lend lent it to and which is in no multi handle
    // any more; its connection stays in the pool for the next transfer.
    void TakeBack(void* easy);

private:
    struct Share;
    std::unique_ptr<Share> share_;
    std::atomic<bool> lent_{false};
};

}  // namespace lumora::http
