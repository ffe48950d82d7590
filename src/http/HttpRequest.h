#pragma once
// The long-lived HTTP request object: a thin wrapper over one "WinHttp.WinHttpRequest.5.1"
// component through which every request to the music service goes (Open, Send,
// GetResponseText). Around it: a cookie jar kept as text ("a=1;b=2;"), cookie lookups in the
// response headers, ready-state notifications and a text-between-markers helper. Every
// operation on a missing component (after Clear, or when none could be created) fails silently
// with the empty value of its result. Window thread only.

#include <QVariant>
#include <memory>
#include <optional>

#include "http/HttpRequestComponent.h"
#include "http/ReadyStateSink.h"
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

    // The value of the response cookie `name` ("Set-Cookie: name=value; ..." or without the
    // space after the colon): up to its ";" or the end of its line. Empty when there is none.
    virtual Text GetResponseCookie(const Text& name);
    // The response's "Set-Cookie:" header lines, each ending in CR LF, in header order.
    virtual Text GetSetCookieLines();
    // Merges the last response's "Set-Cookie: " lines into the jar: a new value replaces the
    // jar entry of that exact name or is appended; an empty or "deleted; expires=" value
    // removes it; a line without a name is passed over. Returns a copy of the jar.
    virtual Text UpdateCookieJar();
    // The jar as the opened request's "Cookie" header.
    virtual void SendCookieJar();
    // 0 nothing opened, 1 opened, 2 headers in, 3 body arriving, 4 done.
    virtual int GetReadyState();
    // Makes `handler` the process-wide handler (for every request object) and has this
    // object's component notify it, through the sink, of every readyState change.
    virtual void SetReadyStateHandler(ReadyStateHandler handler);
    // The text between the first startMarker at or after startPos (below 1: the start) and the
    // next endMarker, widened by leftExtra bytes before and rightExtra after; with endMarker
    // omitted, everything after startMarker. *endPos receives the end marker's position (-1:
    // not found; omitted end marker: length of text + length of startMarker) and is left alone
    // when startMarker is not found. Positions 1-based bytes; a range outside the text or of no
    // length gives empty text, one running past the end is cut there.
    virtual Text TextBetween(const Text& text, const Text& startMarker,
                             const std::optional<Text>& endMarker = std::nullopt, int startPos = 0,
                             bool ignoreCase = false, int* endPos = nullptr, int leftExtra = 0,
                             int rightExtra = 0);

protected:
    HttpRequest(const HttpRequest& other) = default;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // The ready-state sink, made by the first SetReadyStateHandler; its virtual functions are
    // its table of dispatch routines. The service requests use only `component`.
    std::shared_ptr<ReadyStateSink> sinkObject;
    Text cookieJar;
    std::shared_ptr<HttpRequestComponent> component;
};

}  // namespace lumora
