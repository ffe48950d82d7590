/*
 * Sorts QVariant values into the kinds the dictionary's text form writes, gives each kind its
 * text, and reads numbers and dates back from text. TypeCodeOf decides the kind that ValueText
 * switches on. DateText and ReadDateText use the same marker words from Words(), so one reads what
 * the other writes. ReadNumber and ReadWholeNumber share NumberPrefix, which finds how much of a
 * text is a number before it is converted.
 */
#include "scripting/DictionaryValue.h"

#include <QStringList>

#include <cmath>
#include <limits>

#include "platform/CodePage.h"

namespace lumora {

namespace {

// The fixed texts of values, in program text.
struct ValueWords {
    // Each word is converted from UTF-8 into program text, so it can be joined and compared with
    // other Text values byte for byte.
    Text yes = Utf8ToText("真");
    Text no = Utf8ToText("假");
    Text year = Utf8ToText("年");
    Text month = Utf8ToText("月");
    Text day = Utf8ToText("日");
    Text hour = Utf8ToText("时");
    Text minute = Utf8ToText("分");
    Text second = Utf8ToText("秒");
};

const ValueWords& Words() {
    // The words are built on first use and kept for the rest of the run, so the conversions run
    // only once.
    static const ValueWords words;
    return words;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the decimal number at the start of `text` from `from`: sign, digits, fraction,
// exponent; 0 when there is none. `integral` tells whether it has neither fraction nor exponent.
qsizetype NumberPrefix(const Text& text, qsizetype from, bool& integral) {
    const qsizetype size = text.size();
    qsizetype i = from;
    if (i < size && (text[i] == '+' || text[i] == '-')) ++i;
    qsizetype digits = 0;
    while (i < size && IsDigit(text[i]))
        ++i, ++digits;
    integral = true;
    if (i < size && text[i] == '.') {
        qsizetype j = i + 1;
        qsizetype fraction = 0;
        while (j < size && IsDigit(text[j]))
            ++j, ++fraction;
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
            integral = false;
        }
    }
    if (digits == 0) return 0;
    if (i < size && (text[i] == 'e' || text[i] == 'E')) {
        qsizetype j = i + 1;
        if (j < size && (text[j] == '+' || text[j] == '-')) ++j;
        const qsizetype exponentStart = j;
        while (j < size && IsDigit(text[j]))
            ++j;
        if (j > exponentStart) {
            i = j;
            integral = false;
        }
    }
    return i - from;
}

qsizetype SkipBlanks(const Text& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return i;
}

// A date field: an optional minus and at most nine digits, then `marker`.
bool ReadField(const Text& text, qsizetype& at, const Text& marker, int& value) {
    // For example, "12" followed by the month marker sets value to 12 and moves `at` past the
    // marker. A tenth digit stops the loop, so the marker check then fails and neither `at` nor
    // value changes.
    qsizetype i = at;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    const qsizetype start = i;
    long long number = 0;
    while (i < text.size() && IsDigit(text[i]) && i - start < 9)
        number = number * 10 + (text[i++] - '0');
    if (i == start || !QByteArrayView(text).sliced(i).startsWith(marker)) return false;
    value = static_cast<int>(negative ? -number : number);
    at = i + marker.size();
    return true;
}

}  // namespace

// Built-in numeric, text, truth, date, byte and list types are matched by their fixed ids first.
// The types this module declares are compared afterwards against their registered ids.
TypeCode TypeCodeOf(const QVariant& value) {
    if (!value.isValid()) return kTypeEmpty;
    const int id = value.metaType().id();
    switch (id) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Double:
        case QMetaType::Float:
            return kTypeNumber;
        case QMetaType::QString:
            return kTypeText;
        case QMetaType::Bool:
            return kTypeTruth;
        case QMetaType::QDateTime:
            return kTypeDate;
        case QMetaType::QByteArray:
            return kTypeBytes;
        case QMetaType::QStringList:
            return kTypeTextArray;
        case QMetaType::QVariantList:
            return kTypeVariantArray;
        default:
            break;
    }
    if (id == qMetaTypeId<TextValue>()) return kTypeText;
    if (id == qMetaTypeId<DictionaryRef>()) return kTypeObject;
    if (id == qMetaTypeId<ErrorValue>()) return kTypeError;
    if (id == qMetaTypeId<QList<TextValue>>()) return kTypeTextArray;
    if (id == qMetaTypeId<QList<bool>>()) return kTypeTruthArray;
    if (id == qMetaTypeId<QList<QDateTime>>()) return kTypeDateArray;
    if (id == qMetaTypeId<QList<DictionaryRef>>()) return kTypeObjectArray;
    if (id == qMetaTypeId<QList<ErrorValue>>()) return kTypeErrorArray;
    return kTypeOther;
}

QVariant TextVariant(const Text& text) {
    return QVariant::fromValue(TextValue{text});
}

QVariant DictionaryVariant(DictionaryRef dictionary) {
    return QVariant::fromValue(std::move(dictionary));
}

DictionaryRef DictionaryOf(const QVariant& value) {
    if (value.metaType().id() != qMetaTypeId<DictionaryRef>()) return {};
    return value.value<DictionaryRef>();
}

Text ValueText(const QVariant& value) {
    switch (TypeCodeOf(value)) {
        case kTypeNumber:
            // Doubles and floats go through NumberText. Unsigned 64-bit types are read unsigned so
            // values above the signed range keep their digits, and every other integer type is
            // read as a signed 64-bit number.
            switch (value.metaType().id()) {
                case QMetaType::Double:
                case QMetaType::Float:
                    return NumberText(value.toDouble());
                case QMetaType::ULongLong:
                case QMetaType::ULong:
                    return Text::number(value.toULongLong());
                default:
                    return Text::number(value.toLongLong());
            }
        case kTypeText:
            if (value.metaType().id() == QMetaType::QString) return StringToText(value.toString());
            return value.value<TextValue>().text;
        case kTypeTruth:
            return value.toBool() ? Words().yes : Words().no;
        case kTypeDate:
            return DateText(value.toDateTime());
        case kTypeBytes: {
            const QByteArray bytes = value.toByteArray();
            // For example, the bytes 1, 2 and 255 become "{1,2,255}", and no bytes give "{}".
            Text text("{");
            for (qsizetype i = 0; i < bytes.size(); ++i) {
                if (i > 0) text += ',';
                text += Text::number(static_cast<unsigned char>(bytes[i]));
            }
            return text + '}';
        }
        default:
            return {};
    }
}

Text DateText(const QDateTime& date) {
    if (!date.isValid()) return {};
    const ValueWords& w = Words();
    const QDate day = date.date();
    const QTime time = date.time();
    Text text = Text::number(day.year()) + w.year + Text::number(day.month()) + w.month +
                Text::number(day.day()) + w.day;
    // The time goes as far as its last non-zero part: hour, minute, second.
    const int parts[] = {time.hour(), time.minute(), time.second()};
    const Text* markers[] = {&w.hour, &w.minute, &w.second};
    // For example, 10:30:00 shows two parts, "10时30分", while 10:00:05 shows all three, "10时0分5秒",
    // because its second is not zero.
    const int shown = time.second() != 0 ? 3 : time.minute() != 0 ? 2 : time.hour() != 0 ? 1 : 0;
    for (int i = 0; i < shown; ++i)
        text += Text::number(parts[i]) + *markers[i];
    return text;
}

QDateTime ZeroDate() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

QDateTime ReadDateText(const Text& text) {
    const ValueWords& w = Words();
    qsizetype at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Year, month and day must all be present, in that order; without them the text reads as
    // ZeroDate().
    if (!ReadField(text, at, w.year, year) || !ReadField(text, at, w.month, month) ||
        !ReadField(text, at, w.day, day)) {
        return ZeroDate();
    }
    // The time is written only as far as it is not zero: hour, then minute, then second.
    if (ReadField(text, at, w.hour, hour) && ReadField(text, at, w.minute, minute)) {
        ReadField(text, at, w.second, second);
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Fields that parse but make no real date or time, such as month 13 or hour 24, also give
    // ZeroDate().
    if (!date.isValid() || !time.isValid()) return ZeroDate();
    return QDateTime(date, time, Qt::UTC);
}

Text NumberText(double number) {
    // -0.0 compares equal to 0, so both print as "0".
    if (number == 0) return "0";  // never "-0"
    return Text::number(number, 'g', 15);
}

double ReadNumber(const Text& text) {
    const qsizetype start = SkipBlanks(text);
    bool integral = true;
    const qsizetype length = NumberPrefix(text, start, integral);
    // A text with no leading number, such as "abc" or an empty text, reads 0.
    if (length == 0) return 0;
    bool ok = false;
    const double number = text.mid(start, length).toDouble(&ok);
    return ok ? number : 0;
}

QVariant ReadWholeNumber(const Text& text) {
    const qsizetype start = SkipBlanks(text);
    bool integral = true;
    const qsizetype length = NumberPrefix(text, start, integral);
    if (length == 0) return QVariant::fromValue(qlonglong(0));
    if (integral) {
        bool ok = false;
        // Integer texts are read exactly first. A text beyond the 64-bit range, such as twenty
        // nines, fails here and falls through to the double path.
        const qlonglong exact = text.mid(start, length).toLongLong(&ok);
        if (ok) return QVariant::fromValue(exact);
    }
    // trunc drops the fraction toward zero: "12.9" gives 12, "-12.9" gives -12, and "1e3" gives
    // 1000 as a qlonglong.
    const double whole = std::trunc(ReadNumber(text));
    // 2^63 is exactly representable; below it every whole double fits a qlonglong.
    constexpr double kLimit = 9223372036854775808.0;
    if (whole > -kLimit && whole < kLimit)
        return QVariant::fromValue(static_cast<qlonglong>(whole));
    // Values outside the signed 64-bit range, such as "1e20", stay doubles.
    return QVariant::fromValue(whole);
}

}  // namespace lumora
