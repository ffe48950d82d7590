/*
 * Scrambles bytes with a 32-byte key stream derived from a key text and carries them as lower-case
 * hex. EncodeText and DecodeText chain these steps in opposite orders, so one undoes the other.
 */
#include "scripting/DictionaryTextForm.h"

#include <QCryptographicHash>

namespace lumora {

ScrambleKey::ScrambleKey(const Text& keyText) {
    // The digest written as upper-case hex gives 32 ASCII characters, each with a code from 48 to
    // 57 or 65 to 70, and those codes are the key stream.
    const QByteArray digest =
        QCryptographicHash::hash(keyText.toLower(), QCryptographicHash::Md5).toHex().toUpper();
    for (size_t i = 0; i < stream_.size(); ++i)
        stream_[i] = static_cast<unsigned char>(digest[i]);
}

Bytes Scramble(const Bytes& bytes, const ScrambleKey& key) {
    Bytes out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int sum = static_cast<unsigned char>(bytes[i]) + key.At(i);
        // For example, byte 200 with key 'F' (70) sums to 270 and becomes 15; Unscramble then
        // gives (15 - 70 + 255) % 255 = 200.
        out[i] = static_cast<char>(sum == 255 ? 255 : sum % 255);
    }
    return out;
}

Bytes Unscramble(const Bytes& bytes, const ScrambleKey& key) {
    Bytes out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out[i] = static_cast<char>((static_cast<unsigned char>(bytes[i]) - key.At(i) + 255) % 255);
    }
    return out;
}

Text HexEncode(const Bytes& bytes) {
    return bytes.toHex();
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

}  // namespace

Bytes HexDecode(const Text& hex) {
    Bytes out(hex.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(16 * HexDigit(hex[2 * i]) + HexDigit(hex[2 * i + 1]));
    return out;
}

Text EncodeText(const Text& text, const ScrambleKey& key) {
    return HexEncode(Scramble(text, key));
}

Text DecodeText(const Text& hex, const ScrambleKey& key) {
    const Bytes bytes = Unscramble(HexDecode(hex), key);
    // The first zero byte ends the text, and the bytes after it are dropped.
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

}  // namespace lumora
