#pragma once
// The pieces of the dictionary's text form: the scrambling of bytes under a key text with the
// MD5 key stream, and the lower-case hexadecimal that carries the scrambled bytes. Pure functions.

#include <array>

#include "text/Text.h"

namespace lumora {

// The key text that Serialise and Parse use when the caller gives none.
inline constexpr const char* kDefaultDictionaryKey = "qmte";

// The key stream of a key text: the character codes of the MD5 digest of the text in lower
// case (ASCII letters only), written as 32 upper-case hexadecimal digits.
class ScrambleKey {
public:
    explicit ScrambleKey(const Text& keyText);
    unsigned char At(qsizetype i) const { return stream_[static_cast<size_t>(i % 32)]; }

private:
    std::array<unsigned char, 32> stream_{};
};

// Byte i becomes (in[i] + K[i mod 32]) mod 255, or 255 where the sum is exactly 255: never 0.
Bytes Scramble(const Bytes& bytes, const ScrambleKey& key);
// Byte i becomes (in[i] - K[i mod 32] + 255) mod 255: never 255, so a 255 comes back as 0.
Bytes Unscramble(const Bytes& bytes, const ScrambleKey& key);

// Two lower-case hexadecimal digits per byte, high digit first.
Text HexEncode(const Bytes& bytes);
// One byte per pair of bytes of `hex` from the start: "0"-"9" count 0-9, "a"-"f" 10-15, any
// other byte (upper-case digits too) 0; a last byte without a partner is ignored.
Bytes HexDecode(const Text& hex);

// HexEncode(Scramble(text)).
Text EncodeText(const Text& text, const ScrambleKey& key);
// Unscramble(HexDecode(hex)) up to its first zero byte.
Text DecodeText(const Text& hex, const ScrambleKey& key);

}  // namespace lumora
