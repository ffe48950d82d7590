/*
 * Runs one input through HexDecode, Parse, Serialise and Parse again, and returns the first broken
 * promise as text, or an empty array when all hold. Carried flattens a parsed dictionary into a
 * string of hex key, type code and hex value per entry. It recurses into nested dictionaries and
 * records the deepest level reached, so the two parses can be compared byte for byte.
 */
#include "DictionaryTextChecks.h"

#include "scripting/DictionaryTextForm.h"
#include "scripting/KeyedDictionary.h"

namespace lumora::testing {

namespace {

// The entries the text form can carry, as kind and text per key, nested ones spelled out.
QByteArray Carried(const DictionaryRef& dictionary, int depth, int& deepest) {
    deepest = std::max(deepest, depth);
    QByteArray out("{");
    const QVariantList keys = dictionary->Keys();
    const QVariantList items = dictionary->Items();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const Text key = ValueText(keys[i]);
        const TypeCode code = TypeCodeOf(items[i]);
        const Text value = ValueText(items[i]);
        if (code == kTypeBytes && items[i].toByteArray().isEmpty()) continue;
        out += key.toHex() + '=' + QByteArray::number(code) + ':';
        if (const DictionaryRef nested = DictionaryOf(items[i])) {
            out += Carried(nested, depth + 1, deepest);
        } else {
            out += value.toHex();
        }
        out += ';';
    }
    return out + '}';
}

}  // namespace

QByteArray CheckDictionaryTextInput(const QByteArray& input) {
    // HexDecode, against its own definition.
    QByteArray normalised = input.left(input.size() / 2 * 2);
    for (char& c : normalised) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) c = '0';
    }
    if (HexEncode(HexDecode(input)) != normalised) return "HexDecode differs from its definition";

    KeyedDictionary parsed;
    parsed.Parse(input);
    // For example, a 9-byte input allows at most 9/5+1 = 2 entries.
    if (parsed.GetCount() > input.size() / 5 + 1) return "more entries than the input can hold";
    int deepest = 0;
    const QByteArray content = Carried(parsed.GetComponent(), 0, deepest);
    if (deepest > 1) return "a dictionary nested two deep";

    const Text form = parsed.Serialise();
    // For example, a 10-byte input allows a form of at most 224 bytes.
    if (form.size() > 16 * input.size() + 64) return "Serialise grew out of proportion";
    KeyedDictionary again;
    again.Parse(form);
    int deepestAgain = 0;
    // The content is compared with what the first parse gave.
    if (Carried(again.GetComponent(), 0, deepestAgain) != content)
        return "content changed through Serialise and Parse";
    return {};
}

}  // namespace lumora::testing
