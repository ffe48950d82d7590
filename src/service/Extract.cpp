#include "service/Extract.h"

#include <QCoreApplication>
#include <QString>

#include "platform/CodePage.h"

namespace lumora {

namespace {

void LetWindowMessagesRun() {
    // The scan of a long playlist would otherwise freeze the window.
    if (QCoreApplication::instance() == nullptr) return;
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
}

int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// The value of `count` hex digits at s[at], or -1 when any of them is missing or no digit.
int HexAt(const QString& s, qsizetype at, int count) {
    if (at + count > s.size()) return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = HexValue(s.at(at + i));
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

Text QuoteMarker() {
    static const Text marker = StringToText(QStringLiteral("#引号"));
    return marker;
}

Text ExtractBetween(const Text& source, const Text& left, const Text& right, int startPos,
                    bool ignoreCase, int maxLength) {
    const Text leftMarker = ReplaceText(left, QuoteMarker(), "\"");
    const Text rightMarker = ReplaceText(right, QuoteMarker(), "\"");
    const int found = FindText(source, leftMarker, startPos, ignoreCase);
    if (found < 0) return {};
    const int p = found + static_cast<int>(leftMarker.size());
    const int end = FindText(source, rightMarker, p, ignoreCase);
    if (end < 0) return {};
    if (maxLength > 0 && end - p >= maxLength) return {};
    return source.mid(p - 1, end - p);
}

namespace {

// True when a search that walks `marker` character by character ends right after it, so that
// the position after a match lies on the walk of the search that found the match.
bool EndsOnCharacter(const Text& marker) {
    qsizetype at = 0;
    while (at < marker.size())
        at += IsLeadByte(marker.at(at)) ? 2 : 1;
    return at == marker.size();
}

}  // namespace

int ExtractAllBetween(const Text& source, const Text& left, const Text& right, TextList& results,
                      bool ignoreCase, int maxLength, const Text& prefix, const Text& suffix,
                      int withLeft, int withRight, int startPos) {
    results.clear();
    // An empty left marker would match at the same place for ever.
    if (left.isEmpty()) return 0;
    const qsizetype fixedLength = prefix.size() + suffix.size() +
                                  (withLeft == 1 ? left.size() : 0) +
                                  (withRight == 1 ? right.size() : 0);
    // Markers that overlap (many lefts before one right) would search for the same right marker
    // again for every left: the right marker found last still answers while the next search
    // starts at or before it on the same character walk.
    const bool reuseRight = EndsOnCharacter(left);
    int rightFrom = 0;
    int rightAt = -1;
    int pos = startPos;
    for (;;) {
        const int found = FindText(source, left, pos, ignoreCase);
        if (found < 0) break;
        pos = found + static_cast<int>(left.size());
        const bool known = reuseRight && rightAt > 0 && rightFrom <= pos && pos <= rightAt;
        const int end = known ? rightAt : FindText(source, right, pos, ignoreCase);
        if (end < 0) break;
        rightFrom = pos;
        rightAt = end;
        // Measured before anything is copied: a match too long to keep costs nothing.
        const qsizetype length = fixedLength + (end - pos);
        if (maxLength == 0 || length < maxLength) {
            Text item;
            item.reserve(length);
            if (withLeft == 1) item += left;
            item += prefix;
            item.append(source.constData() + pos - 1, end - pos);
            item += suffix;
            if (withRight == 1) item += right;
            results.append(item);
        }
        LetWindowMessagesRun();
    }
    return static_cast<int>(results.size());
}

namespace {

// The character a backslash escape of JSON text stands for, or 0 when `c` starts no such short
// escape. Those for control characters give them, to be left out where text is shown.
char16_t ShortEscape(QChar c) {
    switch (c.unicode()) {
        case u'/':
            return u'/';
        case u'"':
            return u'"';
        case u'\\':
            return u'\\';
        case u'b':
            return u'\b';
        case u'f':
            return u'\f';
        case u'n':
            return u'\n';
        case u'r':
            return u'\r';
        case u't':
            return u'\t';
        default:
            return 0;
    }
}

// UnescapeUnicode's decoding; with shortEscapes, a backslash before one of JSON's short escape
// letters is read first as that escape, so "\/" is "/" and "\\" one backslash, not "%/" and "%%".
QString Unescape(const Text& text, bool shortEscapes) {
    const QString s = TextToString(text);
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\\') && shortEscapes && i + 1 < n) {
            if (const char16_t plain = ShortEscape(s.at(i + 1))) {
                out.append(QChar(plain));
                ++i;
                continue;
            }
        }
        // Every other backslash reads as "%".
        if (c != QLatin1Char('%') && c != QLatin1Char('\\')) {
            out.append(c);
            continue;
        }
        if (i + 1 < n && s.at(i + 1) == QLatin1Char('u')) {
            const int unit = HexAt(s, i + 2, 4);
            if (unit >= 0) {
                out.append(QChar(static_cast<char16_t>(unit)));
                i += 5;
                continue;
            }
        }
        const int code = HexAt(s, i + 1, 2);
        if (code >= 0) {
            out.append(QChar(static_cast<char16_t>(code)));
            i += 2;
            continue;
        }
        out.append(QLatin1Char('%'));
    }
    return out;
}

// Characters that change how the text around them is laid out, or are not text at all: the
// bidirectional embeddings, overrides and isolates, and (unless kept) the control characters.
bool Hidden(char32_t c, bool keepLineBreaks) {
    if (keepLineBreaks && (c == U'\r' || c == U'\n')) return false;
    if (QChar::category(c) == QChar::Other_Control) return true;
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString WithoutHidden(const QString& string, bool keepLineBreaks) {
    QString out;
    out.reserve(string.size());
    for (const char32_t c : string.toUcs4())
        if (!Hidden(c, keepLineBreaks)) out += QString::fromUcs4(&c, 1);
    return out;
}

}  // namespace

Text UnescapeUnicode(const Text& text) {
    return StringToText(Unescape(text, false));
}

Text UnescapeSongText(const Text& text) {
    return StringToText(WithoutHidden(Unescape(text, true), false));
}

Text WithoutHiddenCharacters(const Text& text, bool keepLineBreaks) {
    return StringToText(WithoutHidden(TextToString(text), keepLineBreaks));
}

}  // namespace lumora
