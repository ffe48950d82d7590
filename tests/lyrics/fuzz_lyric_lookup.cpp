// libFuzzer entry for the lyric lookup. The first byte gives the length of the position text; the
// rest is the lyric text. The lookup must agree with a plain reference that cuts the text into
// pieces and searches every character position, and what it finds must come from the lyrics.
#include <cstdio>
#include <cstdlib>

#include "lyrics/LyricLookup.h"

using namespace lumora;

namespace {

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Everything after the last match of marker that starts on a character of text.
Text ReferenceAfterLast(const Text& text, const Text& marker) {
    if (marker.isEmpty()) return {};
    qsizetype last = -1;
    for (qsizetype at = 0; at + marker.size() <= text.size();
         at += IsLeadByte(text.at(at)) ? 2 : 1) {
        if (text.mid(at, marker.size()) == marker) last = at;
    }
    return last < 0 ? Text() : text.mid(last + marker.size());
}

Text ReferenceLineAt(const Text& lyrics, const Text& position) {
    if (position.isEmpty()) return {};
    Text line;
    for (const Text& piece : SplitText(lyrics, "[")) {
        if (FindText(piece, position) > 0)
            line = ReferenceAfterLast(ReferenceAfterLast(piece, position), "]");
    }
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* bytes, size_t size) {
    if (size == 0) return 0;
    const size_t positionLength = std::min<size_t>(bytes[0] & 0x07, size - 1);
    const Text position(reinterpret_cast<const char*>(bytes) + 1,
                        static_cast<qsizetype>(positionLength));
    const Text lyrics(reinterpret_cast<const char*>(bytes) + 1 + positionLength,
                      static_cast<qsizetype>(size - 1 - positionLength));

    const Text line = LyricLineAt(lyrics, position);
    if (line != ReferenceLineAt(lyrics, position)) Broken("line differs from the reference");
    if (!line.isEmpty() && !lyrics.endsWith(line) && !lyrics.contains(line + "["))
        Broken("line is no tail of a piece");
    if (TextAfterLast(lyrics, position) != ReferenceAfterLast(lyrics, position))
        Broken("text after the last marker differs from the reference");
    return 0;
}
