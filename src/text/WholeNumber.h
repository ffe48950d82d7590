#pragma once
// Whole numbers from readings and texts, truncated toward zero and kept within the int range.

#include "text/Text.h"

namespace lumora {

// `value` truncated toward zero; not a number gives 0, beyond the int range its nearest end.
int TruncateToInt(double value);

// The decimal real number that `text` starts with (blanks skipped, optional sign, digits, a
// fraction and an exponent), truncated toward zero: "2.7" gives 2, "40" 40, "1e2" 100. Text that
// starts with no number, empty text included, gives 0.
int LeadingWholeNumber(const Text& text);

}  // namespace lumora
