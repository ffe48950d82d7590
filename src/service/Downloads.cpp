#include "service/Downloads.h"

#include "http/OneShotGet.h"
#include "platform/CodePage.h"
#include "service/Extract.h"

namespace lumora {

Bytes DownloadBytes(const Text& url, qint64 maxBytes) {
    if (url.isEmpty()) return {};
    return OneShotGet(url, maxBytes);
}

Text FetchLyricText(const Text& url) {
    Text text = Utf8ToText(DownloadBytes(url, kMaxLyricBytes));
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0) text.truncate(zero);
    // Its lines go to the lyric label and the strip.
    return WithoutHiddenCharacters(text, true);
}

}  // namespace lumora
