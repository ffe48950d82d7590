#pragma once
// The values a dictionary holds, as QVariant, and their texts.
//   empty            invalid QVariant
//   number           any numeric metatype (int, qlonglong, double, ...)
//   text             TextValue (program text); a QString is taken as text and converted
//   truth value      bool
//   date             QDateTime; only its date and time of day count, to the second (the text
//                    form carries no zone); dates read back are Qt::UTC standing for that
//                    zone-less wall-clock time
//   object           DictionaryRef, a nested dictionary shared by reference
//   error value      ErrorValue
//   byte array       QByteArray (never a text: texts are TextValue)
//   arrays           QStringList / QList<TextValue>, QList<bool>, QList<QDateTime>,
//                    QList<DictionaryRef>, QList<ErrorValue>, QVariantList

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QVariant>

#include <memory>

#include "text/Text.h"

namespace lumora {

// A text inside a variant, kept apart by its type from a byte array.
struct TextValue {
    Text text;
    friend bool operator==(const TextValue&, const TextValue&) = default;
};

// An error value (an automation SCODE) inside a variant.
struct ErrorValue {
    int code = 0;
    friend bool operator==(const ErrorValue&, const ErrorValue&) = default;
};

class DictionaryComponent;
using DictionaryRef = std::shared_ptr<DictionaryComponent>;

// The kind of a value as the text form writes it.
enum TypeCode : int {
    kTypeEmpty = 0,
    kTypeNumber = 1,
    kTypeText = 2,
    kTypeTruth = 3,
    kTypeDate = 4,
    kTypeObject = 5,
    kTypeError = 6,
    kTypeBytes = 7,
    kTypeTextArray = 8,
    kTypeTruthArray = 9,
    kTypeDateArray = 10,
    kTypeObjectArray = 11,
    kTypeErrorArray = 12,
    kTypeVariantArray = 13,
    kTypeOther = -1,
};

TypeCode TypeCodeOf(const QVariant& value);

QVariant TextVariant(const Text& text);
QVariant DictionaryVariant(DictionaryRef dictionary);
// The nested dictionary a variant holds, or null.
DictionaryRef DictionaryOf(const QVariant& value);

// The text of a value: a number's decimal text, a text itself, "真"/"假", a date's text, a byte
// array's brace text; empty text for anything else (objects, arrays, errors, empty).
Text ValueText(const QVariant& value);

// "%d年%d月%d日" then "%d时%d分%d秒", "%d时%d分" or "%d时" as far as the time is not zero.
Text DateText(const QDateTime& date);
// Reads DateText's form back; anything else gives ZeroDate().
QDateTime ReadDateText(const Text& text);
// The date an unreadable date text stands for: 1899-12-30 00:00, the zero of automation dates.
QDateTime ZeroDate();

// The decimal text of a number: "12", "3.75", "-0.5", "1e+20" (15 significant digits).
Text NumberText(double number);
// The number a text reads as: its leading decimal number after blanks ("12abc" reads 12), else 0.
double ReadNumber(const Text& text);
// The whole-number part of what `text` reads as, exact for every 64-bit integer: a qlonglong,
// or a double beyond the 64-bit range.
QVariant ReadWholeNumber(const Text& text);

}  // namespace lumora

Q_DECLARE_METATYPE(lumora::TextValue)
Q_DECLARE_METATYPE(lumora::ErrorValue)
Q_DECLARE_METATYPE(lumora::DictionaryRef)
