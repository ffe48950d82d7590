#pragma once
// Finding the lyric line of the current second in an LRC text, and the status texts shown instead
// of a line. Pure functions on program text; every search is character-aware, so a "[", "]" or
// time text is never matched inside a two-byte character. Nothing is parsed ahead or kept: each
// lookup cuts the whole text afresh.

#include "text/Text.h"

namespace lumora {

// "当前暂无歌词": the song has no lyrics.
Text NoLyricsText();
// "当前歌词不支持滚动": the lyrics are plain words without time tags.
Text UnsyncedLyricsText();
// "没有匹配到歌词.": what the service's lyric download yields when it found none; counts as none.
Text UnmatchedLyricsText();

// Everything after the last occurrence of `marker` in `text`; empty when `marker` does not occur
// (an empty marker occurs nowhere).
Text TextAfterLast(const Text& text, const Text& marker);

// The line for `positionText` ("01:15") in `lyrics`: the lyrics are cut at every "[", and the last
// piece holding positionText decides: the text after the last "]" that follows its last
// positionText. Empty when no piece holds it, or when the deciding piece yields nothing. No
// trimming: the line keeps what follows its tag up to the next "[", line breaks included.
Text LyricLineAt(const Text& lyrics, const Text& positionText);

}  // namespace lumora
