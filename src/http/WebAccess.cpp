/*
 * Performs one blocking HTTP exchange through a request component and wraps it in the program's
 * policy. WebAccess picks the method name from a table, sets timeouts and proxy, opens the
 * request, sets options and headers, sends, and then reads back body, headers and status. The
 * helpers in the anonymous namespace prepare what goes out: CompleteHeaderBlock adds default
 * headers, and HeaderName and HeaderValue then split that block line by line. The cookie helpers
 * handle what comes back: CollectResponseCookies pulls name=value pairs from Set-Cookie lines, and
 * MergeCookies folds them into the caller's cookies. FindText positions are 1-based, hence the -1
 * before each mid or left.
 */
#include "http/WebAccess.h"

#include <QVariant>
#include <algorithm>
#include <limits>

#include "platform/CodePage.h"

namespace lumora {

namespace {

// The component is created from this program identifier when the caller supplies none.
const char kProgId[] = "WinHttp.WinHttpRequest.5.1";
const char kFullWidthSpace[] = "\xA1\xA1";
const char kLineBreak[] = "\r\n";
const char kSetCookieMarker[] = "Set-Cookie:";
// Indexed by method number; WebAccess forces any number outside 0..7 to 0 first, so this table is
// never read out of range.
const char* const kMethodNames[] = {"GET",     "POST",   "HEAD",  "PUT",
                                    "OPTIONS", "DELETE", "TRACE", "CONNECT"};

// Used for each of the four component timeouts when the caller's timeout is omitted or below 1.
constexpr int kDefaultTimeoutMs = 15000;
constexpr int kOptionIgnoreCertificateErrors = 4;
constexpr int kOptionEnableRedirects = 6;
// Unknown authority, wrong usage, name mismatch, expired or not yet valid.
constexpr int kIgnoreEveryCertificateError = 0x3300;
constexpr int kMethodPost = 1;

// The size test comes first, so i + 1 is never read past the end; a lone A1 in the last byte is
// not a full-width space.
bool IsFullWidthSpaceAt(const Text& text, qsizetype i) {
    return text.size() - i >= 2 && text[i] == kFullWidthSpace[0] &&
           text[i + 1] == kFullWidthSpace[1];
}

// Drops every space and full-width pair anywhere in the text, not only at the ends; MergeCookies
// relies on this so that "a=1; b=2" splits at ";" into items that start with their names.
Text RemoveSpaces(const Text& text) {
    return ReplaceText(ReplaceText(text, " ", ""), kFullWidthSpace, "");
}

// Every occurrence of `what` removed, letters compared without regard to case, in one pass.
Text RemoveIgnoringCase(const Text& text, const Text& what) {
    Text out;
    int from = 1;
    // from is the 1-based start of the text not yet copied; each hit copies the gap before it and
    // jumps past the match. Example: text "aXbXc" and what "x" give hits at 2 and 4, which copy
    // "a" and "b"; the tail from 5 adds "c", so the result is "abc".
    for (int found; (found = FindText(text, what, from, true)) > 0;) {
        out += text.mid(from - 1, found - from);
        from = found + static_cast<int>(what.size());
    }
    return out + text.mid(from - 1);
}

// The text between the first `left` and the first `right` after it; empty without both.
Text TextBetweenMarkers(const Text& text, const Text& left, const Text& right) {
    // Example: "Set-Cookie: id=5; path=/" with left "Set-Cookie:" gives found 1, start 12, and the
    // ";" at 17, so mid(11, 5) is " id=5".
    const int found = FindText(text, left);
    if (found < 0) return {};
    const int start = found + static_cast<int>(left.size());
    const int end = FindText(text, right, start);
    return end < 0 ? Text() : text.mid(start - 1, end - start);
}

// Cookie items split at ";"; a final empty piece (after a trailing ";") is not an item.
TextList CookieItems(const Text& cookies) {
    TextList items = SplitText(cookies, ";");
    // A trailing ";" leaves an empty last piece; dropping it keeps an empty item out of the name
    // matching in MergeCookies.
    if (items.last().isEmpty()) items.removeLast();
    return items;
}

// Appends each default the caller's block lacks; the tests are plain case-sensitive searches,
// so a header in other letter case gets the default beside it.
Text CompleteHeaderBlock(Text block, const Text& url, int method) {
    const auto lacks = [&block](const char* name) { return FindText(block, name) < 0; };
    if (block.isEmpty()) {
        block = "Accept: */*";
    } else if (lacks("Accept:")) {
        block += kLineBreak + Text("Accept: */*");
    }
    if (lacks("Referer:")) block += kLineBreak + Text("Referer: ") + url;
    if (lacks("Accept-Language:")) block += kLineBreak + Text("Accept-Language: zh-cn");
    if (lacks("User-Agent:")) {
        block +=
            kLineBreak + Text("User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    }
    if (method == kMethodPost) {
        // The lower-case spelling is rewritten so that the case-sensitive test below finds it and
        // no second Content-Type is added.
        block = ReplaceText(block, "content-type", "Content-Type");
        if (lacks("Content-Type:")) {
            block += kLineBreak + Text("Content-Type: application/x-www-form-urlencoded");
        }
    }
    return block;
}

int TimeoutMs(int timeoutSeconds) {
    if (timeoutSeconds < 1) return kDefaultTimeoutMs;
    // The product is taken in 64 bits and capped: 30 gives 30000, while 3000000 would give
    // 3000000000, which is capped to the int maximum.
    return static_cast<int>(
        qMin<qint64>(qint64(timeoutSeconds) * 1000, std::numeric_limits<int>::max()));
}

}  // namespace

Text Base64Encode(const Bytes& bytes) {
    return bytes.toBase64();
}

Text TrimSpaces(const Text& text) {
    // Walked character by character, so that A1 A1 counts only where a character starts.
    qsizetype begin = -1;
    qsizetype end = 0;
    // Example: A1 A1 "ab " skips the pair at 0, sets begin 2 and end 4 at "a" and "b", ignores the
    // final space, and returns mid(2, 2), which is "ab".
    for (qsizetype i = 0; i < text.size();) {
        const bool fullWidth = IsFullWidthSpaceAt(text, i);
        const bool space = fullWidth || text[i] == ' ';
        // A lead byte takes the next byte with it, so a trail byte is never tested as a space; a
        // lead byte in the last position stands alone.
        const qsizetype width = fullWidth || (IsLeadByte(text[i]) && i + 1 < text.size()) ? 2 : 1;
        if (!space) {
            if (begin < 0) begin = i;
            end = i + width;
        }
        i += width;
    }
    return begin < 0 ? Text() : text.mid(begin, end - begin);
}

Text HeaderName(const Text& line) {
    const int colon = FindText(line, ":");
    return colon < 0 ? Text() : TrimSpaces(line.left(colon - 1));
}

Text HeaderValue(const Text& line) {
    const int colon = FindText(line, ":");
    return colon < 0 ? Text() : TrimSpaces(line.mid(colon));
}

Text CookieName(const Text& item) {
    const int equals = FindText(item, "=");
    // For "sid=abc" the "=" is at 4, so the name is left(3), "sid"; an item without "=" is its own
    // name.
    return TrimSpaces(equals < 0 ? item : item.left(equals - 1));
}

Text RemoveDuplicates(const Text& text, const Text& separator) {
    if (text.isEmpty()) return {};
    TextList kept;
    // Items are compared as whole texts in order of first appearance, so "a; b; a" with "; " gives
    // "a; b", while "a=1" and "a=2" both stay.
    for (const Text& item : SplitText(text, separator)) {
        if (!kept.contains(item)) kept.append(item);
    }
    return kept.join(separator);
}

Text MergeCookies(Text& cookies, Text& newCookies) {
    // Both arguments lose their spaces in place, so the caller's texts change too.
    cookies = RemoveSpaces(cookies);
    newCookies = RemoveSpaces(newCookies);
    TextList items = CookieItems(newCookies);
    // Example: cookies "a=1;b=2" and new "b=3" give items ["b=3", "a=1"], because old b is named
    // by the new items and skipped, so the result is "b=3; a=1".
    for (const Text& old : CookieItems(cookies)) {
        const Text name = CookieName(old);
        const bool named = std::any_of(items.cbegin(), items.cend(), [&name](const Text& item) {
            return CookieName(item) == name;
        });
        if (!named) items.append(old);
    }
    TextList live;
    for (const Text& item : items) {
        // This filter runs after the name matching, so a new "x=deleted" still keeps the old x out
        // and is then dropped itself, which removes x entirely.
        if (!item.endsWith("=deleted")) live.append(item);
    }
    cookies = RemoveDuplicates(live.join("; "), "; ");
    return cookies;
}

Text CollectResponseCookies(const Text& responseHeaders) {
    TextList collected;
    for (const Text& line : SplitText(responseHeaders, kLineBreak)) {
        const int nameEnd = FindText(line, ": ");
        // Only a name exactly "Set-Cookie" before the first ": " counts; a line with attributes
        // keeps the part before its first ";", and a bare line keeps what is left after the marker
        // is removed.
        if (nameEnd < 0 || line.left(nameEnd - 1) != "Set-Cookie") continue;
        if (FindText(line, ";") > 0) {
            collected.append(TrimSpaces(TextBetweenMarkers(line, kSetCookieMarker, ";")));
        } else {
            collected.append(TrimSpaces(RemoveIgnoringCase(line, kSetCookieMarker)));
        }
    }
    return collected.join("; ");
}

Bytes WebAccess(WebAccessArguments& a) {
    const bool mergeCookies = a.mergeCookies.value_or(true);
    int method = a.method.value_or(0);
    if (method < 0 || method > 7) method = 0;
    const std::shared_ptr<HttpRequestComponent> component =
        a.component ? a.component : CreateComponentByProgId(kProgId);
    // Without a component nothing is written back, so status, headers and cookies keep whatever
    // the caller left in them.
    if (!component) return {};

    const int timeout = a.timeout.value_or(0);
    // -1 skips SetTimeouts, so a caller's component keeps its own timeouts; 0 gives 15000 ms and
    // 20 gives 20000 ms for each phase.
    if (timeout != -1) {
        const int ms = TimeoutMs(timeout);
        component->SetTimeouts(ms, ms, ms, ms);
    }
    // A song takes as long as it takes; the service answers' 20 s do not apply.
    component->SetTotalTimeout(0);
    const Text proxy = a.proxy.value_or(Text());
    if (!proxy.isEmpty()) component->SetProxy(2, proxy, {});

    component->Open(kMethodNames[method], a.url, false);
    if (a.noRedirect.value_or(false)) component->SetOption(kOptionEnableRedirects, false);
    component->SetOption(kOptionIgnoreCertificateErrors, kIgnoreEveryCertificateError);
    // Only an open request takes headers; the component hands this one to the proxy alone.
    const Text proxyUser = a.proxyUser.value_or(Text());
    // Credentials are sent only when both a proxy and a user are given and the mode is 1 or
    // omitted; an omitted password gives "user:".
    if (!proxy.isEmpty() && !proxyUser.isEmpty() && a.proxyAuthMode.value_or(1) == 1) {
        const Text credentials = proxyUser + ":" + a.proxyPassword.value_or(Text());
        component->SetRequestHeader("Proxy-Authorization", "Basic " + Base64Encode(credentials));
    }

    const Text block = CompleteHeaderBlock(a.headers.value_or(Text()), a.url, method);
    // The completed block is written back even when none was given, so the caller sees the headers
    // that were actually set.
    a.headers = block;
    // Cookies that are present but empty are still sent as an empty Cookie header.
    if (a.cookies) component->SetRequestHeader("Cookie", *a.cookies);
    for (const Text& line : SplitText(block, kLineBreak)) {
        // Empty lines, such as those from a doubled CR LF, are skipped rather than sent as
        // nameless headers.
        if (!line.isEmpty()) component->SetRequestHeader(HeaderName(line), HeaderValue(line));
    }

    component->SetBodySink(a.bodySink);
    component->SetTransferWatch(a.whileWaiting);
    const Bytes bodyBytes = a.bodyBytes.value_or(Bytes());
    const Text body = a.body.value_or(Text());
    // Non-empty bodyBytes takes precedence over body; with neither, Send gets no body.
    if (!bodyBytes.isEmpty()) {
        component->Send(QVariant(bodyBytes));
    } else if (!body.isEmpty()) {
        component->Send(QVariant(TextToString(body)));  // text bodies go out in UTF-8
    } else {
        component->Send(std::nullopt);
    }

    // A caller's component goes back as it came.
    component->SetBodySink({});
    component->SetTransferWatch({});
    const Bytes response = component->ResponseBody();
    // The cookies below are taken from the header text stored here, so this read must come first.
    a.returnedHeaders = component->GetAllResponseHeaders();
    a.status = component->Status();
    a.returnedCookies = CollectResponseCookies(a.returnedHeaders);
    // MergeCookies takes both texts by reference: it writes the merged text into *a.cookies, and
    // the assignment then makes returnedCookies the same text.
    if (mergeCookies && a.cookies) a.returnedCookies = MergeCookies(*a.cookies, a.returnedCookies);
    return response;
}

Bytes WebAccess(const Text& url) {
    WebAccessArguments arguments;
    arguments.url = url;
    return WebAccess(arguments);
}

}  // namespace lumora
