#pragma once
// Our ordered map, standing in for "Scripting.Dictionary": keys and items are variants of the
// kinds in DictionaryValue.h, kept in insertion order. Members keep the component's names.
// Keys are the same when they are of the same kind and value (texts by their bytes, numbers by
// value whatever their numeric type, objects by identity); a QString key or item is stored as a
// TextValue. Shared by reference (DictionaryRef); single-threaded.

#include <QHash>
#include <QList>
#include <QVariant>

#include "scripting/DictionaryValue.h"

namespace lumora {

class DictionaryComponent {
public:
    bool Add(const QVariant& key, const QVariant& item);      // "Add": false when the key exists
    bool Exists(const QVariant& key) const;                   // "Exists"
    QVariant Item(const QVariant& key) const;                 // "Item" read: empty when missing
    void SetItem(const QVariant& key, const QVariant& item);  // "Item" write: adds when missing
    bool Remove(const QVariant& key);                         // "Remove": false when missing
    void RemoveAll();                                         // "RemoveAll"
    int Count() const;                                        // "Count"
    QVariantList Keys() const;                                // "Keys", in insertion order
    QVariantList Items() const;                               // "Items", in the same order

private:
    struct Entry {
        QVariant key;
        QVariant item;
    };
    QList<Entry> entries_;
    QHash<QByteArray, qsizetype> index_;  // key identity -> position in entries_
};

}  // namespace lumora
