#pragma once
// The parts of an HTTP request the station reads, taken from the request line and headers as
// they came in: the decoded path, the query's values and the byte ranges asked for.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumora::station {

// %XX escapes decoded; with `plusIsSpace` (a query) '+' is a space. A malformed escape is kept.
std::string DecodeUrl(const std::string& text, bool plusIsSpace);

// The request target split at its '?': the decoded path and the query's key=value pairs.
// A key given several times keeps its first value; a key without '=' has an empty value.
struct Target {
    std::string path;
    std::multimap<std::string, std::string> params;
    // The first value of `key`, or "".
    std::string Param(const std::string& key) const;
};
Target ParseTarget(const std::string& rawTarget);

// One byte range as written: `first` -1 for a suffix range ("-N", N in `last`), `last` -1 for
// an open end ("N-").
using ByteRange = std::pair<int64_t, int64_t>;

// The ranges of a Range header ("bytes=0-99,200-"), or nullopt when the header is malformed
// (another unit, no digits, a range ending before it starts, a number too large), which is
// answered with 416 whatever the path.
std::optional<std::vector<ByteRange>> ParseRanges(const std::string& header);

// What a Range header comes to for a body of `size` bytes: the whole body (no range, or several,
// or one ending before it starts, which a server may always answer with the whole), one part
// clamped to the body, or nothing that can be served (416).
struct SettledRange {
    enum Kind { Whole, Part, NotSatisfiable } kind = Whole;
    int64_t from = 0;
    int64_t to = -1;  // inclusive
};
SettledRange SettleRanges(const std::vector<ByteRange>& ranges, int64_t size);

}  // namespace lumora::station
