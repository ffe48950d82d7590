#pragma once
// The program's text: byte strings in GB18030 (a superset of GBK, so files written by a
// Windows program in GBK read unchanged). Lengths count bytes; positions are 1-based byte
// positions and -1 means "not found". QString appears only at the widget boundary.

#include <QByteArray>
#include <QList>

namespace lumora {

using Text = QByteArray;       // program text, GB18030
using Bytes = QByteArray;      // a counted byte string: bodies, pictures, MP3 data
using TextList = QList<Text>;  // an ordered list of texts, possibly empty

// True when `byte` starts a two-byte character (GB18030's four-byte forms read as two pairs,
// each of which again starts with a lead byte, so stepping by two stays in step).
constexpr bool IsLeadByte(char byte) {
    return static_cast<unsigned char>(byte) >= 0x80;
}

// 1-based position of the first match of `needle` in `haystack` at or after `from` (1 or less:
// from the first byte), or -1. Candidates advance one character at a time, two bytes over a
// two-byte character, so no match ever starts on a second byte. With ignoreCase only the ASCII
// letters A-Z are folded, never the second byte of a two-byte character. An empty needle
// matches at `from` while `from` is within the text.
int FindText(const Text& haystack, const Text& needle, int from = 1, bool ignoreCase = false);

// Text with every occurrence of `what` replaced by `with`, matched character-aware as FindText.
Text ReplaceText(const Text& source, const Text& what, const Text& with, bool ignoreCase = false);

// Splits at every occurrence of `separator` (character-aware); always at least one piece.
TextList SplitText(const Text& source, const Text& separator);

// The first `count` characters of `text`, a two-byte character counting as one.
Text LeftCharacters(const Text& text, int count);

}  // namespace lumora
