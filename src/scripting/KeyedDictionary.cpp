/*
 * Wraps a shared DictionaryComponent with 1-based access, a dump, a scrambled text form and a key
 * sort. Each method checks component_ first, so a null component turns reads empty and writes into
 * no-ops. Dump and Serialise recurse into nested dictionaries and carry a chain of the components
 * on the current path to cut cycles. Parse rebuilds through Create(false) and Set, so copies that
 * shared the old component keep their old entries. SortByKey instead empties and refills the same
 * component, so every copy sees the new order.
 */
#include "scripting/KeyedDictionary.h"

#include <QCoreApplication>
#include <QSequentialIterable>

#include <utility>

#include "scripting/DictionaryTextForm.h"
#include "scripting/KeySortNumber.h"
#include "scripting/RegExp.h"

namespace lumora {

namespace {

// A nested dictionary in braces, or a hexadecimal value; both after hexKey ":" typeDigit ":".
constexpr const char* kEntryPattern =
    "([0-9a-f]+?):(\\d):(\\{.*?\\})|([0-9a-f]+?):(\\d):([0-9a-f]+)";

// Sorting treats numbers this close as equal, so their entries keep their order.
constexpr double kSortTolerance = 1e-7;

// Lets pending window events run in the middle of a long pass over the entries.
void LetEventsRun() {
    // Only with an application object present, so the dictionary also works where none was
    // created.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// An empty text goes into the text form as one scrambled zero byte, which reads back as empty
// text since a text ends at its first zero byte. Written as empty hex it would match no entry:
// the entry was lost, and an empty-keyed nested dictionary spilled its entries into its parent.
Text EncodeWritten(const Text& text, const ScrambleKey& key) {
    return EncodeText(text.isEmpty() ? Text(1, '\0') : text, key);
}

Text Spaces(int count) {
    return count > 0 ? Text(count, ' ') : Text();
}

// The elements of an array variant (a byte array gives its bytes as numbers).
QVariantList ElementsOf(const QVariant& array) {
    const TypeCode code = TypeCodeOf(array);
    if (code == kTypeBytes) {
        QVariantList elements;
        const QByteArray bytes = array.toByteArray();
        for (char byte : bytes)
            elements.append(static_cast<int>(static_cast<unsigned char>(byte)));
        return elements;
    }
    // Only the array type codes from kTypeTextArray to kTypeVariantArray give elements; scalars
    // and objects give an empty list, so ArrayElementText returns empty text for them.
    if (code < kTypeTextArray || code > kTypeVariantArray) return {};
    if (code == kTypeVariantArray) return array.toList();
    QVariantList elements;
    // Typed lists have no common element type, so they are walked through QSequentialIterable and
    // copied into a variant list.
    const QSequentialIterable iterable = array.value<QSequentialIterable>();
    for (const QVariant& element : iterable)
        elements.append(element);
    return elements;
}

// Drops the first and the last character when the text has more than one.
Text WithoutOuterCharacters(const Text& text) {
    if (text.isEmpty()) return text;
    // A lead byte counts as a two-byte character only when a second byte follows it.
    const qsizetype firstEnd = IsLeadByte(text[0]) && text.size() > 1 ? 2 : 1;
    if (firstEnd >= text.size()) return text;
    qsizetype lastStart = firstEnd;
    // Stepping by whole characters leaves lastStart on the start of the final character, even when
    // that character is two bytes long. For "{ab}": firstEnd 1, lastStart 3, result "ab"; "{}"
    // gives empty text; a single character comes back unchanged.
    for (qsizetype p = firstEnd; p < text.size(); p += IsLeadByte(text[p]) ? 2 : 1)
        lastStart = p;
    return text.mid(firstEnd, lastStart - firstEnd);
}

}  // namespace

KeyedDictionary::KeyedDictionary() : component_(std::make_shared<DictionaryComponent>()) {}

KeyedDictionary::~KeyedDictionary() = default;

std::unique_ptr<KeyedDictionary> KeyedDictionary::Copy() const {
    return std::make_unique<KeyedDictionary>(*this);
}

void KeyedDictionary::SetComponent(DictionaryRef component) {
    component_ = std::move(component);
}

DictionaryRef KeyedDictionary::GetComponent() const {
    return component_;
}

DictionaryRef KeyedDictionary::Create(std::optional<bool> keepExisting) {
    // With keepExisting true a null component stays null, and null is returned.
    if (!keepExisting.value_or(false)) component_ = std::make_shared<DictionaryComponent>();
    return component_;
}

QVariant KeyedDictionary::GetKeys() const {
    return component_ ? QVariant(component_->Keys()) : QVariant();
}

QVariant KeyedDictionary::GetItems() const {
    return component_ ? QVariant(component_->Items()) : QVariant();
}

void KeyedDictionary::Add(const QVariant& key, const QVariant& item) {
    if (component_) component_->Add(key, item);
}

void KeyedDictionary::Set(const QVariant& key, const QVariant& item) {
    if (!component_) return;
    // Add leaves an existing key alone, so an overwrite needs SetItem.
    if (component_->Exists(key)) {
        component_->SetItem(key, item);
    } else {
        component_->Add(key, item);
    }
}

Text KeyedDictionary::GetItemText(const QVariant& key) const {
    return component_ ? ValueText(component_->Item(key)) : Text();
}

Text KeyedDictionary::GetKeyAt(int index) const {
    return ArrayElementText(GetKeys(), index);
}

KeyedDictionary KeyedDictionary::GetDictionary(const QVariant& key) const {
    KeyedDictionary result;
    if (component_) {
        if (DictionaryRef nested = DictionaryOf(component_->Item(key))) result.SetComponent(nested);
    }
    return result;
}

QVariant KeyedDictionary::GetItem(const QVariant& key) const {
    return component_ ? component_->Item(key) : QVariant();
}

int KeyedDictionary::FindItem(const Text& text) const {
    const QVariant items = GetItems();
    const int count = static_cast<int>(ElementsOf(items).size());
    for (int i = 1; i <= count; ++i) {
        LetEventsRun();
        // i is 1-based like ArrayElementText and the result; a positive FindText result counts as
        // a hit.
        if (FindText(ArrayElementText(items, i), text) > 0) return i;
    }
    return 0;
}

bool KeyedDictionary::Exists(const QVariant& key) const {
    return component_ && component_->Exists(key);
}

int KeyedDictionary::GetCount() const {
    return component_ ? component_->Count() : 0;
}

void KeyedDictionary::RemoveAll() {
    if (component_) component_->RemoveAll();
}

bool KeyedDictionary::Remove(const QVariant& key) {
    return component_ && component_->Remove(key);
}

Text KeyedDictionary::GetItemTextAt(int index) const {
    return ArrayElementText(GetItems(), index);
}

Text KeyedDictionary::ArrayElementText(const QVariant& array, int index) const {
    const QVariantList elements = ElementsOf(array);
    // Index 0, a negative index, or an index past the end (3 on two elements) gives empty text.
    if (index < 1 || index > elements.size()) return {};
    return ValueText(elements[index - 1]);
}

Text KeyedDictionary::Dump(bool /*unused*/, std::optional<int> indent) const {
    QList<const DictionaryComponent*> chain;
    return DumpAt(indent.value_or(0), chain);
}

Text KeyedDictionary::DumpAt(int indent, QList<const DictionaryComponent*>& chain) const {
    Text out("Array(");
    if (component_) {
        // The chain holds only the components on the path down to this one, since each level
        // removes itself after its entries. A dictionary met twice side by side is therefore
        // dumped in full both times; only one that holds itself is cut.
        chain.append(component_.get());
        const QVariantList keys = component_->Keys();
        const QVariantList items = component_->Items();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // Entries are numbered from 1, matching GetKeyAt.
            out += "\r\n" + Spaces(indent) + "  " + Text::number(i + 1) + ".[" +
                   ValueText(keys[i]) + "] => ";
            const QVariant& item = items[i];
            if (TypeCodeOf(item) != kTypeObject) {
                out += ValueText(item);
                continue;
            }
            // A dictionary that holds itself, directly or further down, dumps as empty there
            // instead of without end.
            const DictionaryRef nested = DictionaryOf(item);
            KeyedDictionary inner;
            // A cut dictionary gets a null component and dumps as "Array(", CR LF, the indent and
            // ")".
            inner.SetComponent(chain.contains(nested.get()) ? DictionaryRef() : nested);
            out += inner.DumpAt(indent + 3, chain);
        }
        chain.removeLast();
    }
    return out + "\r\n" + Spaces(indent) + ")";
}

Text KeyedDictionary::Serialise(std::optional<Text> key) const {
    QList<const DictionaryComponent*> chain;
    return SerialiseWith(ScrambleKey(key.value_or(kDefaultDictionaryKey)), chain);
}

Text KeyedDictionary::SerialiseWith(const ScrambleKey& key,
                                    QList<const DictionaryComponent*>& chain) const {
    Text acc("{");
    if (component_) {
        chain.append(component_.get());
        const QVariantList keys = component_->Keys();
        const QVariantList items = component_->Items();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            LetEventsRun();
            const QVariant& item = items[i];
            const TypeCode code = TypeCodeOf(item);
            // Every entry starts with its scrambled hex key and its type code in decimal, which
            // ParseWith later reads back with the entry pattern.
            acc += EncodeWritten(ValueText(keys[i]), key) + ':' + Text::number(code) + ':';
            if (code == kTypeTruth) {
                // Truth values go in unscrambled as one digit, which ParseWith compares against
                // "1" directly.
                acc += item.toBool() ? '1' : '0';
            } else if (code == kTypeObject) {
                // A dictionary that holds itself is written as empty there instead of without end.
                const DictionaryRef nested = DictionaryOf(item);
                KeyedDictionary inner;
                inner.SetComponent(chain.contains(nested.get()) ? DictionaryRef() : nested);
                acc += inner.SerialiseWith(key, chain);
            } else if (code == kTypeBytes) {
                // Bytes are scrambled as bytes and then written as hex; ParseWith reverses this
                // with HexDecode and then Unscramble.
                acc += HexEncode(Scramble(item.toByteArray(), key));
            } else if (code == kTypeText) {
                // Text values go through EncodeWritten, so an empty text survives; all other kinds
                // are written from their ValueText.
                acc += EncodeWritten(ValueText(item), key);
            } else {
                acc += EncodeText(ValueText(item), key);
            }
            acc += ',';
        }
        chain.removeLast();
        // With no entries acc is just "{" and nothing is chopped, giving "{}"; otherwise this
        // removes the trailing comma.
        if (acc.size() > 1) acc.chop(1);
    }
    return acc + '}';
}

void KeyedDictionary::Parse(const Text& text, std::optional<Text> key) {
    ParseWith(text, ScrambleKey(key.value_or(kDefaultDictionaryKey)));
}

void KeyedDictionary::ParseWith(const Text& text, const ScrambleKey& key) {
    // The old content is gone before the pattern is even compiled, so a failed Create leaves the
    // dictionary empty.
    Create(false);
    RegExp entries;
    if (!entries.Create(kEntryPattern)) return;
    // The outer braces are stripped, so the entry pattern sees only the entries and their
    // separators.
    const int count = entries.Execute(WithoutOuterCharacters(text));
    for (int i = 1; i <= count; ++i) {
        LetEventsRun();
        const Text typeDigit = entries.GetSubMatch(i, 5);
        // Groups 1 to 3 belong to the nested-dictionary branch and 4 to 6 to the hex branch. When
        // the first branch matched, group 5 is empty and type is 0, and the type digit sits in
        // group 2.
        const int type = typeDigit.isEmpty() ? 0 : typeDigit.toInt();
        // A hex entry with type digit 0 also has type 0, but group 2 is empty, so it falls through
        // to the default case and reads as text.
        if (type == 0 && entries.GetSubMatch(i, 2) == "5") {
            // A nested dictionary; it cannot hold one itself, since it ends at its first "}".
            KeyedDictionary nested;
            // Group 3 still has its braces, which the recursive ParseWith strips again; the same
            // scramble key is used throughout.
            nested.ParseWith(entries.GetSubMatch(i, 3), key);
            Set(TextVariant(DecodeText(entries.GetSubMatch(i, 1), key)),
                DictionaryVariant(nested.GetComponent()));
            continue;
        }
        const QVariant entryKey = TextVariant(DecodeText(entries.GetSubMatch(i, 4), key));
        const Text value = entries.GetSubMatch(i, 6);
        switch (type) {
            case kTypeDate:
                Set(entryKey, ReadDateText(DecodeText(value, key)));
                break;
            case kTypeTruth:
                Set(entryKey, value == "1");
                break;
            case kTypeBytes:
                Set(entryKey, QVariant(Unscramble(HexDecode(value), key)));
                break;
            case kTypeNumber:
                // Numbers are read through ReadWholeNumber, which is why they come back without
                // their fraction.
                Set(entryKey, ReadWholeNumber(DecodeText(value, key)));
                break;
            default:
                Set(entryKey, TextVariant(DecodeText(value, key)));
                break;
        }
    }
}

bool KeyedDictionary::SortByKey() {
    if (!component_) return false;
    struct Row {
        double number;
        QVariant key;
        QVariant item;
    };
    const QVariantList keys = component_->Keys();
    const QVariantList items = component_->Items();
    QList<Row> rows;
    rows.reserve(keys.size());
    // Each key's number is computed once and kept with its key and item, so the passes below only
    // compare stored doubles.
    for (qsizetype i = 0; i < keys.size(); ++i)
        rows.append({KeySortNumber(ValueText(keys[i])), keys[i], items[i]});
    // Neighbours swap only when clearly out of order; passes repeat until none does, so equal
    // numbers keep their order and an ordered dictionary costs one pass.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (qsizetype j = 0; j + 1 < rows.size(); ++j) {
            // Keys "b", "a", "10" give 66, 65 and 49.048. The first pass swaps twice, giving a,
            // 10, b; the second pass gives 10, a, b; the third swaps nothing and ends the loop.
            if (rows[j].number - rows[j + 1].number > kSortTolerance) {
                std::swap(rows[j], rows[j + 1]);
                swapped = true;
            }
        }
    }
    // The rows hold the keys and items, so emptying the component first loses nothing; Set then
    // re-adds them in the sorted order.
    RemoveAll();
    for (const Row& row : rows)
        Set(row.key, row.item);
    return true;
}

}  // namespace lumora
