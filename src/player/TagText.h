#pragma once
// Tag texts of MP3 files as UTF-8. ID3v2 frames name their encoding (Latin-1, UTF-16, UTF-8)
// and are converted by the decoder; many Chinese files, though, carry GBK bytes in frames that
// claim Latin-1, and ID3v1 fields name no encoding at all. These read such bytes as GB18030.

#include <QByteArray>

namespace lumora {

// An ID3v2 text as the decoder converted it to UTF-8. When every character is Latin-1 and the
// same bytes are well-formed GB18030 with at least one Chinese character, that reading is taken.
QByteArray Id3v2TextToUtf8(const QByteArray& decoded);

// An ID3v1 field (fixed width, padded with NULs or blanks): UTF-8 when the bytes are valid UTF-8,
// GB18030 otherwise; padding dropped.
QByteArray Id3v1TextToUtf8(const char* field, int width);

}  // namespace lumora
