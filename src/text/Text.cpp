/*
 * Finds, replaces, splits and cuts GB18030 byte text by character: FindText scans one character at
 * a time and MatchesAt compares, while ReplaceText and SplitText walk FindText's 1-based positions
 * from left to right.
 */
#include "text/Text.h"

namespace lumora {

namespace {

inline char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool MatchesAt(const char* at, const Text& needle, bool ignoreCase) {
    const char* n = needle.constData();
    const qsizetype len = needle.size();
    if (!ignoreCase) return memcmp(at, n, static_cast<size_t>(len)) == 0;
    for (qsizetype i = 0; i < len; ++i) {
        if (IsLeadByte(at[i])) {
            // A two-byte character matches exactly: its second byte may look like a letter.
            if (at[i] != n[i] || (i + 1 < len && at[i + 1] != n[i + 1])) return false;
            ++i;
        } else if (FoldAscii(at[i]) != FoldAscii(n[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

int FindText(const Text& haystack, const Text& needle, int from, bool ignoreCase) {
    const qsizetype size = haystack.size();
    // The 1-based `from` becomes a 0-based index; one past the end still passes, so an empty
    // needle matches there.
    qsizetype i = from <= 1 ? 0 : static_cast<qsizetype>(from) - 1;
    if (i > size) return -1;
    if (needle.isEmpty()) return static_cast<int>(i + 1);
    // Negative when the needle is longer than the haystack: the loop never runs and -1 results.
    const qsizetype last = size - needle.size();
    const char* data = haystack.constData();
    const char first = FoldAscii(needle.at(0));
    while (i <= last) {
        const char c = data[i];
        // Fast reject on the first byte before comparing the rest.
        const bool firstMatches = ignoreCase ? FoldAscii(c) == first : c == needle.at(0);
        if (firstMatches && MatchesAt(data + i, needle, ignoreCase)) return static_cast<int>(i + 1);
        i += IsLeadByte(c) ? 2 : 1;
    }
    return -1;
}

Text ReplaceText(const Text& source, const Text& what, const Text& with, bool ignoreCase) {
    // An empty `what` would match at every position without advancing, so the source comes back
    // unchanged.
    if (what.isEmpty()) return source;
    Text out;
    int pos = 1;
    for (;;) {
        const int hit = FindText(source, what, pos, ignoreCase);
        if (hit < 0) break;
        out.append(source.constData() + pos - 1, hit - pos);
        out.append(with);
        // Resumes after the replaced span. Example: "a,b" with "," replaced by ";": the hit at 2
        // copies "a", adds ";", and pos becomes 3; no further hit, so "b" is copied and the result
        // is "a;b".
        pos = hit + static_cast<int>(what.size());
    }
    out.append(source.constData() + pos - 1, source.size() - (pos - 1));
    return out;
}

TextList SplitText(const Text& source, const Text& separator) {
    TextList pieces;
    if (separator.isEmpty()) return {source};
    int pos = 1;
    for (;;) {
        const int hit = FindText(source, separator, pos);
        if (hit < 0) break;
        // Adjacent separators give an empty piece; a trailing one gives a final empty piece, as
        // does an empty source.
        pieces.append(source.mid(pos - 1, hit - pos));
        pos = hit + static_cast<int>(separator.size());
    }
    pieces.append(source.mid(pos - 1));
    return pieces;
}

Text LeftCharacters(const Text& text, int count) {
    qsizetype end = 0;
    for (int taken = 0; taken < count && end < text.size(); ++taken)
        end += IsLeadByte(text.at(end)) ? 2 : 1;
    return text.left(end);
}

}  // namespace lumora
