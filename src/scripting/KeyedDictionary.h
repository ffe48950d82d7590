#pragma once
// `KeyedDictionary`: an ordered map from keys to variants (the kinds of DictionaryValue.h) over
// our dictionary component, with a printable dump, a compact text form in which every key and
// value is scrambled under a key text and written in hexadecimal (Serialise / Parse), and a
// sort by key. Copies share the component, so changes through either are seen by both.
// Failures are silent: without a component reads give empty values and writes do nothing.
// Single-threaded; Serialise, Parse and FindItem let pending events run once per entry, so the
// caller's handlers may run in the middle of them.
//
// Limits of the text form, kept because stored records depend on it: a byte 255 in a text or a
// byte array comes back as 0; numbers come back as integers without their fraction; a nested
// dictionary inside a nested dictionary is not read back (the nested value ends at its first
// "}"); type codes above 9 are written but never read; empty byte arrays and empty values are
// written with an empty value and not read back; a "{...}" entry whose type digit is not 5 reads
// as the empty key holding empty text; upper-case hexadecimal digits match the entry pattern but
// decode as 0. An empty key or text value is written as one scrambled zero byte, so that it
// reads back as empty text.

#include <QVariant>

#include <memory>
#include <optional>

#include "scripting/DictionaryComponent.h"
#include "scripting/DictionaryValue.h"
#include "text/Text.h"

namespace lumora {

class ScrambleKey;

class KeyedDictionary {
public:
    KeyedDictionary();  // with a new empty component
    KeyedDictionary(const KeyedDictionary&) = default;
    KeyedDictionary& operator=(const KeyedDictionary&) = default;
    virtual ~KeyedDictionary();
    virtual std::unique_ptr<KeyedDictionary> Copy() const;  // shares the component

    virtual void SetComponent(DictionaryRef component);
    virtual DictionaryRef GetComponent() const;
    // A new empty component unless keepExisting (default false); returns the component.
    virtual DictionaryRef Create(std::optional<bool> keepExisting = std::nullopt);
    virtual QVariant GetKeys() const;                             // QVariantList, in key order
    virtual QVariant GetItems() const;                            // QVariantList, in the same order
    virtual void Add(const QVariant& key, const QVariant& item);  // nothing when the key exists
    virtual void Set(const QVariant& key, const QVariant& item);  // adds or overwrites
    virtual Text GetItemText(const QVariant& key) const;          // ValueText of the item
    virtual Text GetKeyAt(int index) const;                       // 1-based
    // The nested dictionary under `key`, shared; when there is none, a new empty one that is
    // not stored under the key.
    virtual KeyedDictionary GetDictionary(const QVariant& key) const;
    virtual QVariant GetItem(const QVariant& key) const;  // empty when missing
    // 1-based index of the first item whose text contains `text` (case-sensitively), or 0.
    virtual int FindItem(const Text& text) const;
    virtual bool Exists(const QVariant& key) const;
    virtual int GetCount() const;
    virtual void RemoveAll();
    virtual bool Remove(const QVariant& key);     // false when the key is missing
    virtual Text GetItemTextAt(int index) const;  // 1-based
    // The text of element `index` (1-based) of an array variant; empty for objects and outside.
    virtual Text ArrayElementText(const QVariant& array, int index) const;
    // "Array(" then per entry CR LF, indent + 2 spaces, "i.[key] => value", nested dictionaries
    // as their own dump at indent + 3; then CR LF, indent spaces and ")". `unused` has no effect.
    virtual Text Dump(bool unused, std::optional<int> indent = std::nullopt) const;
    // The text form under `key` (default "qmte"): "{" hexKey ":" typeCode ":" value, ... "}".
    virtual Text Serialise(std::optional<Text> key = std::nullopt) const;
    // Replaces the content by the entries read from the text form under `key` (default "qmte");
    // whatever does not match an entry is skipped. Keys come back as texts.
    virtual void Parse(const Text& text, std::optional<Text> key = std::nullopt);
    // Orders the entries by KeySortNumber of their key texts, keeping the order of equal ones.
    virtual bool SortByKey();

private:
    Text DumpAt(int indent, QList<const DictionaryComponent*>& chain) const;
    Text SerialiseWith(const ScrambleKey& key, QList<const DictionaryComponent*>& chain) const;
    void ParseWith(const Text& text, const ScrambleKey& key);

    DictionaryRef component_;
};

}  // namespace lumora
