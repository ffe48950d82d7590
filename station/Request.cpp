/*
 * Reads the parts of an HTTP request target and Range header that the station uses. ParseTarget
 * splits the raw target at its first '?' and decodes the path without '+' handling. It decodes
 * each query key and value with '+' as a space. ParseRanges only checks a Range header and splits
 * it into pairs; SettleRanges then resolves that list against a body size, so a header is parsed
 * once and settled for each body.
 */
#include "station/Request.h"

#include <charconv>
#include <regex>

namespace lumora::station {

namespace {

// -1 marks a byte that is not a hex digit, which lets DecodeUrl keep a malformed escape as
// written.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Calls `part` for every non-empty piece of [begin, end) between `separator`s.
template <typename Part>
void Split(std::string_view text, char separator, Part part) {
    // start can reach text.size() after a trailing separator. The last round then finds an empty
    // piece and calls nothing, so "a&" gives only "a".
    size_t start = 0;
    while (start <= text.size()) {
        size_t stop = text.find(separator, start);
        if (stop == std::string_view::npos) stop = text.size();
        if (stop > start) part(text.substr(start, stop - start));
        start = stop + 1;
    }
}

// A whole decimal number, or nullopt when it is too large.
std::optional<int64_t> Number(std::string_view digits) {
    int64_t value = 0;
    // from_chars reports result_out_of_range for digits beyond int64_t, and any other character
    // leaves end short of the view's end; both give nullopt.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string DecodeUrl(const std::string& text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both hex digits must lie inside the text, so "%4" at the end is copied as it is.
        if (c == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // A decoded "%2B" stays '+' even in a query, since only a literal '+' becomes a
                // space below: "a%2Bb+c" gives "a+b c".
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

std::string Target::Param(const std::string& key) const {
    const auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

Target ParseTarget(const std::string& rawTarget) {
    Target target;
    const size_t question = rawTarget.find('?');
    // With no '?', substr takes the whole target. The path never turns '+' into a space.
    target.path = DecodeUrl(rawTarget.substr(0, question), false);
    if (question == std::string::npos) return target;
    Split(std::string_view(rawTarget).substr(question + 1), '&', [&](std::string_view pair) {
        std::string key;
        std::string value;
        Split(pair, '=', [&](std::string_view piece) {
            if (key.empty()) {
                key.assign(piece);
            } else {
                value.assign(piece);
            }
        });
        // Keys and values are decoded only after splitting, so an escaped "%26" or "%3D" stays
        // inside its key or value.
        if (!key.empty()) target.params.emplace(DecodeUrl(key, true), DecodeUrl(value, true));
    });
    return target;
}

std::optional<std::vector<ByteRange>> ParseRanges(const std::string& header) {
    // `whole` checks the form of the whole header. Both patterns are static, so each is compiled
    // once.
    static const std::regex whole(R"(bytes=(\d*-\d*(?:,\s*\d*-\d*)*))");
    static const std::regex one(R"(\s*(\d*)-(\d*))");
    std::smatch match;
    if (!std::regex_match(header, match, whole)) return std::nullopt;
    std::vector<ByteRange> ranges;
    bool valid = true;
    // Group 1 starts after "bytes=", so Split sees only the comma-separated specs. `one` accepts
    // the spaces allowed after each comma.
    Split(std::string_view(header).substr(static_cast<size_t>(match.position(1))), ',',
          [&](std::string_view text) {
              std::cmatch parts;
              if (!valid || !std::regex_match(text.begin(), text.end(), parts, one)) return;
              int64_t first = -1;
              int64_t last = -1;
              if (parts.length(1) > 0) {
                  // The regex guarantees digits here, so Number fails only on overflow, which
                  // makes the whole header invalid.
                  const auto value = Number({parts[1].first, size_t(parts.length(1))});
                  valid = valid && value.has_value();
                  first = value.value_or(-1);
              }
              if (parts.length(2) > 0) {
                  const auto value = Number({parts[2].first, size_t(parts.length(2))});
                  valid = valid && value.has_value();
                  last = value.value_or(-1);
              }
              // "bytes=500-100" is invalid, while "bytes=-100" and "bytes=100-" keep -1 for their
              // missing side.
              if (first >= 0 && last >= 0 && first > last) valid = false;
              ranges.emplace_back(first, last);
          });
    if (!valid) return std::nullopt;
    return ranges;
}

SettledRange SettleRanges(const std::vector<ByteRange>& ranges, int64_t size) {
    SettledRange settled;
    // Several ranges are not cut into parts: the default Whole serves the full body.
    if (ranges.size() != 1) return settled;
    const auto [first, last] = ranges.front();
    int64_t from = 0;
    int64_t to = size - 1;
    if (first < 0) {
        // "bytes=-N": the last N bytes.
        if (last <= 0 || size == 0) return {SettledRange::NotSatisfiable};
        // For 1000 bytes, "-200" gives 800 to 999, and "-5000" is clamped to 0 to 999.
        from = std::max<int64_t>(0, size - last);
    } else {
        if (last >= 0 && last < first) return settled;
        // An empty body makes every range unsatisfiable here or above. For 1000 bytes, "1000-"
        // gives 416, while "900-5000" is clamped below to 900 to 999.
        if (first >= size) return {SettledRange::NotSatisfiable};
        from = first;
        if (last >= 0) to = std::min(last, size - 1);
    }
    // to stays at size - 1 for an open end, so "500-" on 1000 bytes gives 500 to 999.
    return {SettledRange::Part, from, to};
}

}  // namespace lumora::station
