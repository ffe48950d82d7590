#pragma once
// What Parse and HexDecode promise on any input whatever, checked on one input; shared by the
// bounded random test and the libFuzzer target.

#include <QByteArray>

namespace lumora::testing {

// Empty when every promise holds for `input`, else a description of the first that broke:
// - HexDecode gives one byte per pair, each pair read as lower-case hexadecimal with any other
//   byte counting 0;
// - Parse gives at most one entry per five bytes of input, no dictionary more than one level
//   deep, and content that the text form carries unchanged through Serialise and Parse again
//   (except empty byte arrays, which the form cannot carry);
// - Serialise of what Parse gave stays within a fixed multiple of the input's size.
QByteArray CheckDictionaryTextInput(const QByteArray& input);

}  // namespace lumora::testing
