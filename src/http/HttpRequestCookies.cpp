// The request object's cookie operations and its text-between-markers helper.
#include <cstring>
#include <optional>

#include "http/HttpRequest.h"
#include "platform/CodePage.h"

namespace lumora {

namespace {

const char kLineEnd[] = "\r\n";
const char kCookieHeader[] = "Set-Cookie:";

// The part of t after the first s up to the next e; "" when s does not occur or no e follows
// it. The lookup was first a small script (indexOf and substr) run by the script engine object;
// this searches the same way, over the texts as UTF-16 code units (an undecodable byte reads as
// U+FFFD), so the program need not load a JavaScript engine for it.
Text Subs(const Text& t, const Text& s, const Text& e) {
    const QString text = TextToString(t);
    const QString start = TextToString(s);
    qsizetype c = text.indexOf(start);
    if (c < 0) return {};
    c += start.size();
    const qsizetype d = text.indexOf(TextToString(e), c);
    if (d < 0) return {};
    return StringToText(text.mid(c, d - c));
}

bool IsCookieLineAt(const Text& headers, qsizetype at) {
    const qsizetype length = qstrlen(kCookieHeader);
    return at + length <= headers.size() &&
           qstrnicmp(headers.constData() + at, kCookieHeader, length) == 0;
}

// Header names are case-insensitive, and HTTP/2 servers send them in lower case: every cookie
// line's name is written as kCookieHeader, its value left as sent.
Text WithCookieNamesAsWritten(Text headers) {
    for (qsizetype at = 0; at >= 0 && at < headers.size();) {
        if (IsCookieLineAt(headers, at))
            memcpy(headers.data() + at, kCookieHeader, qstrlen(kCookieHeader));
        const qsizetype end = headers.indexOf(kLineEnd, at);
        at = end < 0 ? -1 : end + 2;
    }
    return headers;
}

// A jar entry: where "name=" starts (1-based) and the value up to its ";".
struct JarEntry {
    int position = -1;
    Text value;
};

// The entry for exactly `name`: "name=" at the start of the jar or right after a ";", so that
// looking up "a" never lands inside "ba=...".
JarEntry FindJarEntry(const Text& jar, const Text& name) {
    const Text key = name + "=";
    for (int at = FindText(jar, key); at > 0; at = FindText(jar, key, at + int(key.size()))) {
        if (at != 1 && jar.at(at - 2) != ';') continue;
        const int valueStart = at + int(key.size());
        const int end = FindText(jar, ";", valueStart);
        const int valueEnd = end > 0 ? end : int(jar.size()) + 1;
        return {at, jar.mid(valueStart - 1, valueEnd - valueStart)};
    }
    return {};
}

}  // namespace

Text HttpRequest::GetResponseCookie(const Text& name) {
    const Text headers = WithCookieNamesAsWritten(GetAllResponseHeaders());
    // The rest of the cookie's own header line, with and then without a space after the colon;
    // the value ends at its ";" or at the line end, never in a later header line.
    Text line = Subs(headers, kCookieHeader + Text(" ") + name + "=", kLineEnd);
    if (line.isEmpty()) line = Subs(headers, kCookieHeader + name + "=", kLineEnd);
    const int end = FindText(line, ";");
    return end > 0 ? line.left(end - 1) : line;
}

Text HttpRequest::GetSetCookieLines() {
    Text lines;
    for (const Text& piece : SplitText(GetAllResponseHeaders(), kLineEnd)) {
        if (IsCookieLineAt(piece, 0)) lines += piece + kLineEnd;
    }
    return lines;
}

Text HttpRequest::UpdateCookieJar() {
    const Text headers = WithCookieNamesAsWritten(GetAllResponseHeaders());
    const Text marker = kCookieHeader + Text(" ");
    int pos = 0;
    for (;;) {
        int lineEnd = 0;  // stays 0 when no further cookie header is found
        const Text line = TextBetween(headers, marker, Text(kLineEnd), pos, false, &lineEnd);
        if (lineEnd <= 0) break;
        pos = lineEnd;  // after the marker just found, so every pass moves on
        const int equals = FindText(line, "=");
        const Text name = equals > 0 ? line.left(equals - 1) : Text();
        // A line without a name, or with one the jar's form cannot hold, is passed over.
        if (name.isEmpty() || name.contains(';')) continue;

        const JarEntry old = FindJarEntry(cookieJar, name);
        Text value;
        if (FindText(line, ";", int(name.size()) + 1) > 0) {
            value = TextBetween(line, name + "=", Text(";"));
            if (FindText(line, "deleted; expires=") > 0) value.clear();
        } else {
            value = TextBetween(line, name + "=");
        }

        const qsizetype oldLength = name.size() + 1 + old.value.size() + 1;
        if (!value.isEmpty()) {
            const Text entry = name + "=" + value + ";";
            if (old.position < 0) {
                cookieJar += entry;
            } else {
                cookieJar.replace(old.position - 1, oldLength, entry);
            }
        } else if (old.position > 0) {
            cookieJar.remove(old.position - 1, oldLength);
        }
    }
    return cookieJar;
}

void HttpRequest::SendCookieJar() {
    SetRequestHeader("Cookie", cookieJar);
}

Text HttpRequest::TextBetween(const Text& text, const Text& startMarker,
                              const std::optional<Text>& endMarker, int startPos, bool ignoreCase,
                              int* endPos, int leftExtra, int rightExtra) {
    const int start = FindText(text, startMarker, startPos, ignoreCase);
    if (start < 0) return {};
    const qint64 markerLength = startMarker.size();
    qint64 end = 0;
    if (endMarker) {
        end = FindText(text, *endMarker, int(start + markerLength), ignoreCase);
        if (endPos != nullptr) *endPos = int(end);
        if (end < 0) return {};
    } else {
        end = text.size() + markerLength;
        if (endPos != nullptr) *endPos = int(end);
    }
    // 64-bit arithmetic: the extras may be anything a caller passes.
    const qint64 from = start + markerLength - leftExtra;
    const qint64 length = (end - markerLength - start) + qint64(leftExtra) + rightExtra;
    if (from < 1 || from > text.size() || length <= 0) return {};
    return text.mid(from - 1, length);
}

}  // namespace lumora
