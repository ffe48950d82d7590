/*
 * Turns a key text into a decimal number that orders keys: KeySortText feeds one code per counted
 * character to SortTextWriter, and KeySortNumber reads the written text as a double.
 */
#include "scripting/KeySortNumber.h"

#include "scripting/DictionaryValue.h"
#include "scripting/PinyinInitial.h"

namespace lumora {

namespace {

class SortTextWriter {
public:
    // The first code sets the integer part and later ones are padded to three digits, so codes 90
    // then 57 give "90.057".
    void Use(int code) {
        if (text_.isEmpty()) {
            text_ = Text::number(code) + '.';
        } else {
            text_ += Text::number(code).rightJustified(3, '0');
        }
    }
    const Text& text() const { return text_; }

private:
    Text text_;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

Text KeySortText(const Text& key) {
    SortTextWriter writer;
    // Only a key that survives the round trip through ReadNumber and NumberText unchanged takes
    // this branch; every other key is spelled per character below.
    if (key == NumberText(ReadNumber(key))) {
        for (char c : key)
            writer.Use(IsDigit(c) ? c : 11);
        return writer.text();
    }
    // One character at a time: the second byte of a two-byte character never counts on its own.
    for (qsizetype p = 0; p < key.size();) {
        const char c = key[p];
        if (!IsLeadByte(c)) {
            const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
            if (IsDigit(upper) || (upper >= 'A' && upper <= 'Z')) writer.Use(upper);
            p += 1;
            continue;
        }
        // A lead byte at the very end has no partner, so it adds nothing and p += 2 ends the loop.
        if (p + 1 < key.size()) {
            const char initial = PinyinInitial(static_cast<unsigned char>(c),
                                               static_cast<unsigned char>(key[p + 1]));
            if (initial != 0) writer.Use(100 + initial);
        }
        p += 2;
    }
    return writer.text();
}

double KeySortNumber(const Text& key) {
    const Text text = KeySortText(key);
    // Every non-empty writer text starts with a code of at least 11, so keys that spell nothing
    // get 0 and sort before all others.
    return text.isEmpty() ? 0 : text.toDouble();
}

}  // namespace lumora
