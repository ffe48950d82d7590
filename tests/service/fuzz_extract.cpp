// libFuzzer entry for the answer extraction and the escape decoding. The input is cut into two
// markers, a flags byte and the source; the scan must agree with a plain reference scan that
// searches every right marker afresh, and every result must come from the source.
#include <cstdio>
#include <cstdlib>

#include "service/Extract.h"
#include "service/RadioService.h"

using namespace lumora;

namespace {

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A piece of the input: one length byte (at most 15 bytes taken), then that many bytes.
Text TakePiece(const char*& data, size_t& size) {
    if (size == 0) return {};
    const size_t length = std::min<size_t>(static_cast<unsigned char>(*data) & 0x0F, size - 1);
    const Text piece(data + 1, static_cast<qsizetype>(length));
    data += length + 1;
    size -= length + 1;
    return piece;
}

// The scan as first written: each right marker searched from the inner text's start.
TextList ReferenceScan(const Text& source, const Text& left, const Text& right, bool ignoreCase,
                       int maxLength, int startPos) {
    TextList results;
    if (left.isEmpty()) return results;
    int pos = startPos;
    for (;;) {
        const int found = FindText(source, left, pos, ignoreCase);
        if (found < 0) break;
        pos = found + static_cast<int>(left.size());
        const int end = FindText(source, right, pos, ignoreCase);
        if (end < 0) break;
        const Text item = source.mid(pos - 1, end - pos);
        if (maxLength == 0 || item.size() < maxLength) results.append(item);
    }
    return results;
}

void CheckScan(const Text& source, const Text& left, const Text& right, bool ignoreCase,
               int maxLength, int startPos) {
    TextList results{"stale"};
    const int count = ExtractAllBetween(source, left, right, results, ignoreCase, maxLength, {}, {},
                                        0, 0, startPos);
    if (count != results.size()) Broken("count differs from the list");
    if (results != ReferenceScan(source, left, right, ignoreCase, maxLength, startPos))
        Broken("scan differs from the reference scan");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* bytes, size_t size) {
    const char* data = reinterpret_cast<const char*>(bytes);
    const Text left = TakePiece(data, size);
    const Text right = TakePiece(data, size);
    const unsigned char flags = size > 0 ? static_cast<unsigned char>(*data) : 0;
    if (size > 0) {
        ++data;
        --size;
    }
    const Text source(data, static_cast<qsizetype>(size));
    const bool ignoreCase = (flags & 1) != 0;
    const int maxLength = (flags >> 1) & 0x0F;
    const int startPos = (flags >> 5) - 1;

    CheckScan(source, left, right, ignoreCase, maxLength, startPos);
    // The playlist's own markers and bound, over the same bytes.
    CheckScan(source, R"("id":)", R"(,"type")", false, kSongIdMaxLength, 0);

    const Text between = ExtractBetween(source, left, right, startPos, ignoreCase, maxLength);
    if (!between.isEmpty() && !source.contains(between)) Broken("value not from the source");
    if (maxLength > 0 && between.size() >= maxLength) Broken("value over the bound");

    const Text decoded = UnescapeUnicode(source);
    bool plain = true;
    for (const char c : source)
        plain = plain && c != '%' && c != '\\' && static_cast<unsigned char>(c) < 0x80;
    if (plain && decoded != source) Broken("plain ASCII changed by the decoding");
    return 0;
}
