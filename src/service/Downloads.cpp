/*
 * Downloads bodies of URLs and turns a lyric file's bytes into text fit to show; a lyric fetch is
 * a download capped at kMaxLyricBytes followed by that conversion.
 */
#include "service/Downloads.h"

#include "http/OneShotGet.h"
#include "platform/CodePage.h"
#include "service/Extract.h"

namespace lumora {

Bytes DownloadBytes(const Text& url, qint64 maxBytes, const std::atomic<bool>* stop,
                    OneShotConnections* connections) {
    // An empty URL makes no request at all.
    if (url.isEmpty()) return {};
    return OneShotGet(url, maxBytes, stop, connections);
}

Text FetchLyricText(const Text& url) {
    return LyricTextFromBytes(DownloadBytes(url, kMaxLyricBytes));
}

Text LyricTextFromBytes(const Bytes& bytes) {
    Text text = Utf8ToText(bytes);
    // Text ends at the first NUL, so "ab\0cd" keeps "ab".
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0) text.truncate(zero);
    // Its lines go to the lyric label and the strip.
    return WithoutHiddenCharacters(text, true);
}

}  // namespace lumora
