#pragma once
// Code-page conversion between the program's text (GB18030), UTF-8 and Qt's UTF-16.
// Stateless and thread-safe. Bytes that are not valid in the source encoding become U+FFFD
// (in GB18030: 84 31 A4 37) and conversion goes on with the next byte; nothing is cut.

#include <QByteArray>
#include <QList>
#include <QString>

namespace lumora {

// The program's code page; every GBK byte sequence means the same character in it.
inline constexpr const char* kProgramCodePage = "GB18030";

// Converts `bytes` from one iconv encoding to another, replacing undecodable input as above.
QByteArray ConvertCodePage(const QByteArray& bytes, const char* fromCode, const char* toCode);

QByteArray Utf8ToText(const QByteArray& utf8);   // UTF-8 -> program text
QByteArray TextToUtf8(const QByteArray& text);   // program text -> UTF-8
QString TextToString(const QByteArray& text);    // program text -> UTF-16, for widgets
QByteArray StringToText(const QString& string);  // UTF-16 -> program text

// Program text -> UTF-16 like TextToString, and in `byteOffsets` for every UTF-16 unit the byte
// offset in `text` of the character it comes from, followed by text.size(): the units [a, b)
// stand for the bytes [byteOffsets[a], byteOffsets[b]). Each byte that cannot be decoded becomes
// one U+FFFD of its own.
QString TextToStringMapped(const QByteArray& text, QList<qsizetype>& byteOffsets);

}  // namespace lumora
