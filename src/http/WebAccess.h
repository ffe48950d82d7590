#pragma once
// One complete HTTP exchange in a single call, returning the response body. A fixed policy
// surrounds it: the method chosen by number, the caller's header block completed with
// browser-like defaults, cookies sent and the response's cookies collected and merged with them,
// an optional proxy with Basic proxy credentials, a timeout, redirects that can be switched off,
// certificate errors ignored. The song download is its caller.
//
// Blocks the calling thread (the window thread) until the exchange ends. Failures are silent: a
// request that cannot be made or completed gives empty bytes, status 0 and empty headers.

#include <functional>
#include <memory>
#include <optional>

#include "http/HttpRequestComponent.h"
#include "text/Text.h"

namespace lumora {

// The arguments of one WebAccess call, in their order. An empty std::optional is an omitted
// argument; the fields marked out are written by the call (all but a failure to create the
// component write them), the in/out ones as described.
struct WebAccessArguments {
    Text url;
    // 0 "GET", 1 "POST", 2 "HEAD", 3 "PUT", 4 "OPTIONS", 5 "DELETE", 6 "TRACE", 7 "CONNECT";
    // any other value, and omitted, is "GET".
    std::optional<int> method;
    std::optional<Text> body;
    // In/out. Given (even empty): sent as the Cookie header, and, when merging, replaced by the
    // merged cookies. Omitted: no Cookie header, no merging, left omitted.
    std::optional<Text> cookies;
    Text returnedCookies;  // out: "name=value" of every cookie set, joined by "; "
    // In/out: header lines joined by CR LF; receives the completed block (also when omitted).
    std::optional<Text> headers;
    Text returnedHeaders;            // out: the response's header lines, each ending in CR LF
    int status = 0;                  // out: the response status, 0 when there is none
    std::optional<bool> noRedirect;  // true: a redirect is returned, not followed
    std::optional<Bytes> bodyBytes;  // sent instead of body when not empty
    std::optional<Text> proxy;       // "host:port"; empty or omitted: no proxy
    // Seconds for each of resolve, connect, send and receive; below 1 and omitted: 15; -1
    // leaves the component's timeouts as they are.
    std::optional<int> timeout;
    std::optional<Text> proxyUser;
    std::optional<Text> proxyPassword;
    std::optional<int> proxyAuthMode;  // 1 (and omitted): Basic credentials to the proxy
    // The request component to use; nullptr: a fresh one for this call alone.
    std::shared_ptr<HttpRequestComponent> component;
    std::optional<bool> mergeCookies;  // omitted: true

    // Not arguments of the call but this program's own, for large bodies: when set, the body is
    // handed over piece by piece as it arrives instead of being returned (the result is then
    // empty); returning false fails the exchange.
    std::function<bool(const char* data, qsizetype size)> bodySink;
    // When set, called on the calling thread about ten times a second while the exchange runs,
    // with the body bytes so far and the length the response announced (-1 while none is
    // known); returning false abandons the exchange, which then fails.
    std::function<bool(qint64 received, qint64 announced)> whileWaiting;
};

// Runs the exchange that `arguments` describe and writes its out arguments; the response body.
Bytes WebAccess(WebAccessArguments& arguments);
// A plain GET of url with every other argument omitted.
Bytes WebAccess(const Text& url);

// Standard Base64 (RFC 4648, padded); empty bytes give empty text.
Text Base64Encode(const Bytes& bytes);

// Text with spaces and full-width spaces (A1 A1, on a character boundary) cut from both ends.
Text TrimSpaces(const Text& text);
// The trimmed text before the first ":" of a header line; empty when there is none.
Text HeaderName(const Text& line);
// The trimmed text after the first ":" of a header line; empty when there is none.
Text HeaderValue(const Text& line);

// The trimmed text before the first "=" of a cookie item; the whole item trimmed without one.
Text CookieName(const Text& item);
// Text split at separator with every item after the first of the same text dropped.
Text RemoveDuplicates(const Text& text, const Text& separator);
// New cookies first (their values win), then the old ones the new do not name; items ending in
// "=deleted" dropped, joined by "; ", duplicates removed. Both arguments lose their spaces and
// cookies receives the merged text, which is also returned.
Text MergeCookies(Text& cookies, Text& newCookies);
// The "name=value" part of every "Set-Cookie" line of a response header block, in order,
// joined by "; ".
Text CollectResponseCookies(const Text& responseHeaders);

}  // namespace lumora
