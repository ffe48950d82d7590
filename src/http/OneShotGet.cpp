/*
 * Runs one GET through a libcurl easy handle driven by a multi handle: either a pair made for this
 * call alone or the pair kept in a OneShotConnections object. The easy handle is reset, bounded by
 * the shared request deadline and the caller's byte limit, given a fixed header list, then run.
 * The header list is detached before it is freed. Only a complete transfer gives back its body.
 */
#include "http/OneShotGet.h"

#include <curl/curl.h>

#include "http/CurlTransfer.h"
#include "http/SharedConnections.h"

namespace lumora {

// The easy and multi pointers stay null when the global use failed or an init call failed, and
// OneShotGet then returns empty bytes.
struct OneShotConnections::Handles {
    http::CurlGlobalUse globalUse;  // first in, last out: outlives the handles
    CURL* easy = nullptr;
    CURLM* multi = nullptr;  // its connection cache is what is kept between downloads

    Handles() {
        if (!globalUse.ok()) return;
        easy = curl_easy_init();
        multi = curl_multi_init();
    }
    ~Handles() {
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (multi != nullptr) curl_multi_cleanup(multi);
    }
};

OneShotConnections::OneShotConnections(std::shared_ptr<http::SharedConnections> pool)
    : pool_(std::move(pool)), handles_(std::make_unique<Handles>()) {}

OneShotConnections::~OneShotConnections() = default;

Bytes OneShotGet(const Text& url, qint64 maxBytes, const std::atomic<bool>* stop,
                 OneShotConnections* connections) {
    if (!http::IsRequestableUrl(url)) return {};
    std::unique_ptr<OneShotConnections::Handles> own;
    OneShotConnections::Handles* handles = nullptr;
    if (connections != nullptr) {
        handles = connections->handles_.get();
        // The reset clears every option the previous download set, so no URL, header list or pool
        // setting carries over into this one.
        if (handles->easy != nullptr) curl_easy_reset(handles->easy);
    } else {
        own = std::make_unique<OneShotConnections::Handles>();
        handles = own.get();
    }
    CURL* easy = handles->easy;
    CURLM* multi = handles->multi;
    if (easy == nullptr || multi == nullptr) return {};
    http::TransferLimits limits;
    limits.totalTimeoutMs = http::kRequestDeadlineMs;
    // A negative bound is raised to 0; for example, -5 becomes 0.
    limits.maxBodyBytes = qMax<qint64>(0, maxBytes);
    http::CurlTransfer transfer(easy, limits);
    if (connections != nullptr) transfer.sharedConnections = connections->pool_.get();
    if (!transfer.Prepare(url)) return {};
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // These options are set after Prepare, so they win over any value Prepare gave the same
    // options.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    // Keep-alive is asked for only when connections are kept; a handle pair made for this call is
    // freed when the call returns.
    if (connections != nullptr) headers = curl_slist_append(headers, "Connection: keep-alive");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    http::TransferOutcome outcome = transfer.Run(multi, stop);
    // The easy handle may be reused by the next download, so it must hold no pointer to the list
    // freed on the next line.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    // A transfer that stopped early gives empty bytes, even when part of the body had arrived.
    return outcome.complete ? std::move(outcome.body) : Bytes();
}

}  // namespace lumora
