#pragma once
// The number by which the dictionary's key sort orders a key text.
// A plain number (a key that equals the decimal text of what it reads as, such as "12") spells
// its characters' codes: a digit gives its code, anything else 11. Any other key spells, per
// character, the code of an ASCII digit or letter (upper case), or 100 + the code of the
// upper-case initial of a Chinese character's pinyin; other characters add nothing. The first
// code is written in decimal followed by ".", every further one as three digits, and the text
// read as a decimal number. So digits sort before letters, letters before Chinese characters,
// and Chinese characters by the initial of their pinyin; "10" (49.048) sorts before "2" (50).

#include "text/Text.h"

namespace lumora {

Text KeySortText(const Text& key);      // e.g. "a1" -> "65.049", "10" -> "49.048"
double KeySortNumber(const Text& key);  // KeySortText read as a number; 0 when it is empty

}  // namespace lumora
