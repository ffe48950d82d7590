#pragma once
// JSON string literals written the way the music service writes them: every character outside
// ASCII as \uXXXX (UTF-16 code units, lower-case hex, surrogate pairs for characters beyond the
// BMP), every slash as \/, so an answer is pure ASCII and the client can cut values out of it
// between fixed markers without decoding UTF-8.

#include <QByteArray>
#include <QString>

namespace lumora::station {

// `value` as a quoted JSON string literal, e.g. "a/b" -> "a\/b" with the quotes.
QByteArray JsonString(const QString& value);

}  // namespace lumora::station
