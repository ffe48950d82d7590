#pragma once
// Cutting values out of the service's answer text between fixed markers, and decoding the
// service's backslash-u escapes. Answers are never parsed as JSON. Stateless; window thread.

#include "text/Text.h"

namespace lumora {

// In ExtractBetween's markers (only there) each "#引号" stands for one double quote.
Text QuoteMarker();

// The text between the first `left` at or after startPos (1 or less: the first byte) and the
// next `right` after it; empty text when either marker is missing, and when maxLength is not 0
// and the text would be maxLength bytes or longer (then nothing is copied).
Text ExtractBetween(const Text& source, const Text& left, const Text& right, int startPos = 0,
                    bool ignoreCase = false, int maxLength = 0);

// Empties `results`, then appends every text between `left` and the next `right`, each built
// as [left] prefix inner suffix [right] (withLeft/withRight 1 add the markers) and kept only
// when maxLength is 0 or its length is below maxLength (a longer match is never copied). The
// next search for `left` starts at the inner text just taken, so markers may overlap; the time
// stays linear in the length of the source even then. Lets pending window messages run three times
// per item, so other handlers may see `results` partly filled. Returns the number of entries in
// `results`.
int ExtractAllBetween(const Text& source, const Text& left, const Text& right, TextList& results,
                      bool ignoreCase = false, int maxLength = 0, const Text& prefix = {},
                      const Text& suffix = {}, int withLeft = 0, int withRight = 0,
                      int startPos = 0);

// Decodes escapes as the service writes them: every backslash reads as "%", then "%uXXXX"
// becomes that UTF-16 code unit, "%XX" the character with that code, any other "%" stays.
// Text in and out; characters the program's code page cannot hold become "?".
Text UnescapeUnicode(const Text& text);

// A title, artist or album as the service sends it, made fit to show and to name a file: JSON's
// short escapes read as what they stand for ("\/" "/", "\"" a quote, "\\" one backslash), then
// UnescapeUnicode's decoding, then WithoutHiddenCharacters. Links are not text of this kind.
Text UnescapeSongText(const Text& text);

// Text without its control characters (CR and LF kept when keepLineBreaks) and without the
// bidirectional embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069), which
// would turn the text around it in a label, a window title or on the strip.
Text WithoutHiddenCharacters(const Text& text, bool keepLineBreaks = false);

}  // namespace lumora
