/*
 * Wraps a libcurl share handle that holds the connection cache and the DNS cache, with one mutex
 * per kind of shared data taken through the lock callbacks. Lend and TakeBack attach the share to
 * an easy handle and detach it again. An atomic flag keeps the pool to one transfer at a time. If
 * any setup step fails, the share handle is dropped and Lend refuses.
 */
#include "http/SharedConnections.h"

#include <curl/curl.h>

#include <array>
#include <mutex>

#include "http/CurlTransfer.h"

namespace lumora::http {

struct SharedConnections::Share {
    CurlGlobalUse globalUse;  // first in, last out: outlives the share handle
    CURLSH* handle = nullptr;
    // One lock per kind of shared data, as libcurl asks.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        // The access kind is ignored, so shared and exclusive requests both take the same mutex
        // for that kind of data.
        static_cast<Share*>(user)->locks.at(static_cast<size_t>(data)).lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Share*>(user)->locks.at(static_cast<size_t>(data)).unlock();
    }

    Share() {
        if (!globalUse.ok()) return;
        handle = curl_share_init();
        if (handle == nullptr) return;
        // The user data is this Share's address, which stays fixed because a unique_ptr holds the
        // Share.
        const bool made =
            curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &Share::Lock) == CURLSHE_OK &&
            curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &Share::Unlock) == CURLSHE_OK &&
            curl_share_setopt(handle, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
            curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
            curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK;
        if (!made) {
            curl_share_cleanup(handle);
            handle = nullptr;
        }
    }
    ~Share() {
        // Closes the connections still kept.
        if (handle != nullptr) curl_share_cleanup(handle);
    }
};

SharedConnections::SharedConnections() : share_(std::make_unique<Share>()) {}

SharedConnections::~SharedConnections() = default;

bool SharedConnections::Lend(void* easy) {
    if (easy == nullptr || share_->handle == nullptr) return false;
    bool free = false;
    // Only one caller can move the flag from false to true; a second one sees true and returns
    // false with nothing changed.
    if (!lent_.compare_exchange_strong(free, true)) return false;
    if (curl_easy_setopt(static_cast<CURL*>(easy), CURLOPT_SHARE, share_->handle) != CURLE_OK) {
        // The flag is released when attaching fails, or else the pool would stay held with no
        // transfer using it.
        lent_ = false;
        return false;
    }
    return true;
}

void SharedConnections::TakeBack(void* easy) {
    if (easy == nullptr) return;
    // The null pointer is cast to CURLSH* so that the variadic call carries the type libcurl
    // reads. The flag is cleared only after the share is detached, so the next Lend cannot hand
    // out the pool while this handle still uses it.
    curl_easy_setopt(static_cast<CURL*>(easy), CURLOPT_SHARE, static_cast<CURLSH*>(nullptr));
    lent_ = false;
}

}  // namespace lumora::http
