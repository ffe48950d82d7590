#include "http/OneShotGet.h"

#include <curl/curl.h>

#include "http/CurlTransfer.h"

namespace lumora {

Bytes OneShotGet(const Text& url, qint64 maxBytes) {
    if (!http::IsRequestableUrl(url)) return {};
    const http::CurlGlobalUse globalUse;
    if (!globalUse.ok()) return {};
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    Bytes body;
    if (easy != nullptr && multi != nullptr) {
        http::TransferLimits limits;
        limits.totalTimeoutMs = http::kRequestDeadlineMs;
        limits.maxBodyBytes = qMax<qint64>(0, maxBytes);
        http::CurlTransfer transfer(easy, limits);
        if (transfer.Prepare(url)) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
            curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
            headers = curl_slist_append(headers, "Cache-Control: no-cache");
            headers = curl_slist_append(headers, "Pragma: no-cache");
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            http::TransferOutcome outcome = transfer.Run(multi);
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
            curl_slist_free_all(headers);
            if (outcome.complete) body = std::move(outcome.body);
        }
    }
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
    return body;
}

}  // namespace lumora
