#include "text/WholeNumber.h"

#include <climits>
#include <cmath>

namespace lumora {

namespace {

bool IsDigit(const Text& text, qsizetype i) {
    return i < text.size() && text.at(i) >= '0' && text.at(i) <= '9';
}

qsizetype SkipDigits(const Text& text, qsizetype i) {
    while (IsDigit(text, i))
        ++i;
    return i;
}

}  // namespace

int TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= double(INT_MAX)) return INT_MAX;
    if (value <= double(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

int LeadingWholeNumber(const Text& text) {
    qsizetype i = 0;
    // Skips space, tab, line feed, vertical tab, form feed and carriage return.
    while (i < text.size() && (text.at(i) == ' ' || (text.at(i) >= '\t' && text.at(i) <= '\r')))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-')) ++i;
    const qsizetype integerEnd = SkipDigits(text, i);
    qsizetype end = integerEnd;
    // A number needs a digit before or after the point: ".5" counts, while "-." or "+" alone
    // yields 0.
    bool digits = integerEnd > i;
    if (end < text.size() && text.at(end) == '.') {
        const qsizetype fractionEnd = SkipDigits(text, end + 1);
        digits = digits || fractionEnd > end + 1;
        end = fractionEnd;
    }
    if (!digits) return 0;
    // An exponent counts only with digits of its own.
    if (end < text.size() && (text.at(end) == 'e' || text.at(end) == 'E')) {
        qsizetype e = end + 1;
        if (e < text.size() && (text.at(e) == '+' || text.at(e) == '-')) ++e;
        // "1e" or "1e+" leaves the exponent out, so the prefix read is "1"; "2.5e1" reads as 25.
        if (IsDigit(text, e)) end = SkipDigits(text, e);
    }
    bool ok = false;
    const double value = text.mid(start, end - start).toDouble(&ok);
    return ok ? TruncateToInt(value) : 0;
}

}  // namespace lumora
