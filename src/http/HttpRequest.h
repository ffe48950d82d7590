#pragma once
// The long-lived HTTP request object: a thin wrapper over one "WinHttp.WinHttpRequest.5.1"
// component through which every request to the music service goes (Open, Send,
// GetResponseText). Every operation on a missing component (after Clear, or when none could be
// created) fails silently with the empty value of its result. Window thread only.

#include <QVariant>
#include <array>
#include <memory>
#include <optional>

#include "http/HttpRequestComponent.h"
#include "text/Text.h"

namespace lumora {

class HttpRequest {
public:
    // Creates the component ("WinHttp.WinHttpRequest.5.1").
    HttpRequest();
    virtual ~HttpRequest();
    // A copy holding its own references to the same component and sink.
    virtual std::unique_ptr<HttpRequest> Copy() const;

    // Replaces the component by one made from progId (default "WinHttp.WinHttpRequest.5.1");
    // false, and the component kept, when none can be made.
    virtual bool Create(const std::optional<Text>& progId = std::nullopt);
    virtual void Clear();
    virtual Text GetFinalUrl();
    virtual std::shared_ptr<HttpRequestComponent> GetComponent();
    virtual int GetStatus();
    virtual Text GetStatusText();
    virtual Text GetResponseText();
    virtual Bytes GetResponseBody();
    virtual QVariant GetResponseStream();
    // Writes the first value given (int, text, bytes, variant in that order), then reads.
    virtual QVariant Option(int index, const std::optional<int>& intValue = std::nullopt,
                            const std::optional<Text>& textValue = std::nullopt,
                            const std::optional<Bytes>& bytesValue = std::nullopt,
                            const std::optional<QVariant>& variantValue = std::nullopt);
    // setting: 2 (default) the given server, 1 direct, 0 the system default.
    virtual void SetProxy(const std::optional<int>& setting, const Text& server,
                          const Text& bypassList);
    // flags: 0 (default) for the server, 1 for the proxy.
    virtual void SetCredentials(const Text& userName, const Text& password,
                                const std::optional<int>& flags = std::nullopt);
    // method "GET" and a synchronous request unless given.
    virtual void Open(const std::optional<Text>& method, const Text& url,
                      const std::optional<bool>& async = std::nullopt);
    virtual void SetRequestHeader(const Text& name, const Text& value);
    // Accept, Accept-Language, Referer and Content-Type of a form post.
    virtual void SetFormHeaders(const Text& referer);
    virtual void SetRange(const Text& range);
    virtual void SetCookie(const Text& cookies);
    virtual Text GetResponseHeader(const Text& name);
    virtual Text GetAllResponseHeaders();
    // Omitted body: the request carries none.
    virtual void Send(const std::optional<QVariant>& body = std::nullopt);
    // timeout in seconds, 100 when omitted.
    virtual bool WaitForResponse(const std::optional<int>& timeout = std::nullopt);
    virtual void Abort();
    // Milliseconds.
    virtual void SetTimeouts(int resolve, int connect, int send, int receive);
    virtual void SetClientCertificate(const Text& certificate);
    virtual void SetAutoLogonPolicy(int policy);

protected:
    HttpRequest(const HttpRequest& other) = default;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Ready-state sink and cookie jar; the service requests use only `component`.
    std::shared_ptr<void> sinkObject;
    std::array<quint32, 8> sinkTable{};
    quint32 sinkTableAddress = 0;
    quint32 sinkAddress = 0;
    Text cookieJar;
    std::shared_ptr<HttpRequestComponent> component;
};

}  // namespace lumora
