#include "lyrics/LyricLookup.h"

#include "platform/CodePage.h"

namespace lumora {

Text NoLyricsText() {
    static const Text text = Utf8ToText("当前暂无歌词");
    return text;
}

Text UnsyncedLyricsText() {
    static const Text text = Utf8ToText("当前歌词不支持滚动");
    return text;
}

Text UnmatchedLyricsText() {
    static const Text text = Utf8ToText("没有匹配到歌词.");
    return text;
}

Text TextAfterLast(const Text& text, const Text& marker) {
    if (marker.isEmpty()) return {};
    int last = -1;
    for (int hit = FindText(text, marker); hit > 0;) {
        last = hit;
        // One character on, so the next search starts on a character boundary.
        hit = FindText(text, marker, hit + (IsLeadByte(text.at(hit - 1)) ? 2 : 1));
    }
    if (last < 0) return {};
    return text.sliced(last - 1 + marker.size());
}

Text LyricLineAt(const Text& lyrics, const Text& positionText) {
    if (positionText.isEmpty()) return {};
    Text line;
    const Text tagOpen("[");
    // Pieces are read in place; only what a deciding piece yields is copied.
    int pieceStart = 1;
    for (;;) {
        const int tag = FindText(lyrics, tagOpen, pieceStart);
        const int pieceEnd = tag > 0 ? tag : static_cast<int>(lyrics.size()) + 1;
        const Text piece =
            Text::fromRawData(lyrics.constData() + pieceStart - 1, pieceEnd - pieceStart);
        if (FindText(piece, positionText) > 0)
            line = TextAfterLast(TextAfterLast(piece, positionText), "]");
        if (tag < 0) break;
        pieceStart = tag + 1;
        // A final "[" that ends the text leaves no piece after it.
        if (pieceStart > lyrics.size()) break;
    }
    return line;
}

}  // namespace lumora
