/*
 * Converts MP3 tag text to UTF-8. ID3v2 text that the decoder already converted is re-read in the
 * program code page when it looks like raw bytes taken as Latin-1. ID3v1 fields are kept when they
 * are valid UTF-8 and are converted from the program code page otherwise.
 */
#include "player/TagText.h"

#include <QString>
#include <QStringDecoder>

#include "platform/CodePage.h"

namespace lumora {

namespace {

bool IsValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// GB18030 reading of `bytes` when they are well-formed and hold a double-byte character.
QByteArray Gb18030Reading(const QByteArray& bytes) {
    const QByteArray utf8 = ConvertCodePage(bytes, kProgramCodePage, "UTF-8");
    if (utf8.contains("\xEF\xBF\xBD")) return {};  // U+FFFD: not GB18030
    return utf8;
}

}  // namespace

QByteArray Id3v2TextToUtf8(const QByteArray& decoded) {
    const QString text = QString::fromUtf8(decoded);
    bool high = false;
    // A character above 0xff cannot come from a Latin-1 reading, so the text is returned as it is.
    // Text with nothing at 0x80 or above is plain ASCII and is kept too.
    for (const QChar c : text) {
        if (c.unicode() > 0xff) return decoded;
        high = high || c.unicode() >= 0x80;
    }
    if (!high) return decoded;
    // toLatin1 gives back the original bytes, one per character, for the code page reading.
    const QByteArray reading = Gb18030Reading(text.toLatin1());
    return reading.isEmpty() ? decoded : reading;
}

QByteArray Id3v1TextToUtf8(const char* field, int width) {
    int length = 0;
    while (length < width && field[length] != '\0')
        ++length;
    QByteArray bytes(field, length);
    while (bytes.endsWith(' '))
        bytes.chop(1);
    if (IsValidUtf8(bytes)) return bytes;
    return ConvertCodePage(bytes, kProgramCodePage, "UTF-8");
}

}  // namespace lumora
