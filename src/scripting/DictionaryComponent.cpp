/*
 * Keeps an ordered map of variant keys to variant items. entries_ holds the pairs in insertion
 * order, and index_ maps each key's identity bytes to that pair's position. Every lookup builds
 * the identity of the given key, so equal numbers of different numeric types meet. Every change to
 * entries_ must keep the positions in index_ matching, which Remove does by shifting later
 * positions down.
 */
#include "scripting/DictionaryComponent.h"

#include <cmath>

#include "platform/CodePage.h"

namespace lumora {

namespace {

// A QString is converted to program text and wrapped as TextValue, so stored texts have one type
// whatever the caller passed.
QVariant Stored(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QString)
        return TextVariant(StringToText(value.toString()));
    return value;
}

// Kind and value of a key as bytes: equal keys give equal identities.
QByteArray Identity(const QVariant& key) {
    // The identity starts with the kind code and a colon, so the number 1 and the text "1" never
    // share an identity.
    const TypeCode code = TypeCodeOf(key);
    QByteArray id = QByteArray::number(static_cast<int>(code)) + ':';
    switch (code) {
        case kTypeNumber: {
            const int type = key.metaType().id();
            if (type == QMetaType::Double || type == QMetaType::Float) {
                const double number = key.toDouble();
                // Whole doubles meet the integers of the same value.
                if (number >= -9.2e18 && number <= 9.2e18 && number == std::trunc(number)) {
                    return id + QByteArray::number(static_cast<qlonglong>(number));
                }
                return id + QByteArray::number(number, 'g', 17);
            }
            if (type == QMetaType::ULongLong || type == QMetaType::ULong)
                return id + QByteArray::number(key.toULongLong());
            return id + QByteArray::number(key.toLongLong());
        }
        case kTypeObject: {
            // An object key is identified by the raw bytes of the address of the dictionary it
            // refers to. Two references to the same dictionary match; two separate dictionaries
            // with the same contents do not.
            const DictionaryComponent* object = DictionaryOf(key).get();
            return id + QByteArray(reinterpret_cast<const char*>(&object), sizeof object);
        }
        case kTypeDate: {
            const QDateTime date = key.toDateTime();
            return id + QByteArray::number(date.date().toJulianDay()) + ':' +
                   QByteArray::number(date.time().msecsSinceStartOfDay());
        }
        case kTypeEmpty:
        case kTypeText:
        case kTypeTruth:
        case kTypeBytes:
            return id + ValueText(key);
        default:
            // Arrays and other kinds: by their type alone (the component never meets them as keys).
            return id + key.metaType().name();
    }
}

}  // namespace

bool DictionaryComponent::Add(const QVariant& key, const QVariant& item) {
    const QByteArray id = Identity(key);
    if (index_.contains(id)) return false;
    // The new position is the size before the append, so it points at the entry appended next.
    index_.insert(id, entries_.size());
    entries_.append({Stored(key), Stored(item)});
    return true;
}

bool DictionaryComponent::Exists(const QVariant& key) const {
    return index_.contains(Identity(key));
}

QVariant DictionaryComponent::Item(const QVariant& key) const {
    const auto it = index_.constFind(Identity(key));
    return it == index_.constEnd() ? QVariant() : entries_[*it].item;
}

void DictionaryComponent::SetItem(const QVariant& key, const QVariant& item) {
    const auto it = index_.constFind(Identity(key));
    if (it == index_.constEnd()) {
        Add(key, item);
        return;
    }
    entries_[*it].item = Stored(item);
}

bool DictionaryComponent::Remove(const QVariant& key) {
    const auto it = index_.find(Identity(key));
    if (it == index_.end()) return false;
    const qsizetype position = *it;
    index_.erase(it);
    // Removing from the middle shifts later entries down by one. For example, with keys at 0, 1
    // and 2, removing position 1 moves the last key's index from 2 to 1.
    entries_.removeAt(position);
    for (auto& at : index_) {
        if (at > position) --at;
    }
    return true;
}

void DictionaryComponent::RemoveAll() {
    entries_.clear();
    index_.clear();
}

int DictionaryComponent::Count() const {
    return static_cast<int>(entries_.size());
}

QVariantList DictionaryComponent::Keys() const {
    QVariantList keys;
    keys.reserve(entries_.size());
    for (const Entry& entry : entries_)
        keys.append(entry.key);
    return keys;
}

QVariantList DictionaryComponent::Items() const {
    QVariantList items;
    items.reserve(entries_.size());
    for (const Entry& entry : entries_)
        items.append(entry.item);
    return items;
}

}  // namespace lumora
