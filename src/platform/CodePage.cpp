#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace lumora {

namespace {

// U+FFFD in the target encoding, used where the input cannot be decoded.
QByteArray ReplacementIn(const char* toCode) {
    static const char kUtf8Replacement[] = "\xEF\xBF\xBD";
    iconv_t cd = iconv_open(toCode, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return QByteArray("?");
    char in[4];
    memcpy(in, kUtf8Replacement, 3);
    char out[16];
    char* inPtr = in;
    size_t inLeft = 3;
    char* outPtr = out;
    size_t outLeft = sizeof out;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return QByteArray("?");
    return QByteArray(out, static_cast<qsizetype>(sizeof out - outLeft));
}

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// Bytes of the GB18030 character starting at data[0] (not ASCII) by its form alone: 2 (lead,
// trail), 4 (lead, digit, lead, digit), or 0 when no character can start there.
qsizetype MultiByteLength(const unsigned char* data, qsizetype available) {
    if (!InRange(data[0], 0x81, 0xFE) || available < 2) return 0;
    if (InRange(data[1], 0x40, 0x7E) || InRange(data[1], 0x80, 0xFE)) return 2;
    if (InRange(data[1], 0x30, 0x39) && available >= 4 && InRange(data[2], 0x81, 0xFE) &&
        InRange(data[3], 0x30, 0x39)) {
        return 4;
    }
    return 0;
}

// The program's code page and UTF-8 agree with ASCII, and most texts (links, numbers) are plain
// ASCII: those need no conversion at all.
bool IsAscii(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool IsAscii(const QString& string) {
    for (const QChar c : string) {
        if (c.unicode() >= 0x80) return false;
    }
    return true;
}

// Opening a converter costs far more than converting a short text, and texts are converted one
// cell at a time: each thread keeps the converters it has opened, reset before every use.
class ConverterCache {
public:
    ~ConverterCache() {
        for (const Entry& entry : entries_)
            iconv_close(entry.cd);
    }
    iconv_t Get(const char* toCode, const char* fromCode) {
        for (const Entry& entry : entries_) {
            if (entry.to == toCode && entry.from == fromCode) {
                iconv(entry.cd, nullptr, nullptr, nullptr, nullptr);
                return entry.cd;
            }
        }
        const iconv_t cd = iconv_open(toCode, fromCode);
        if (cd != reinterpret_cast<iconv_t>(-1)) entries_.push_back({toCode, fromCode, cd});
        return cd;
    }

private:
    struct Entry {
        std::string to;
        std::string from;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
};

}  // namespace

QString TextToStringMapped(const QByteArray& text, QList<qsizetype>& byteOffsets) {
    byteOffsets.clear();
    byteOffsets.reserve(text.size() + 1);
    QString out;
    out.reserve(text.size());
    iconv_t cd = iconv_open("UTF-16LE", kProgramCodePage);
    const bool converter = cd != reinterpret_cast<iconv_t>(-1);
    const auto* data = reinterpret_cast<const unsigned char*>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size;) {
        if (data[at] < 0x80) {
            out += QChar(data[at]);
            byteOffsets += at++;
            continue;
        }
        // One character at a time, so that every unit is known to come from it.
        const qsizetype length = MultiByteLength(data + at, size - at);
        char16_t units[4];
        size_t produced = 0;
        if (length > 0 && converter) {
            char* inPtr = const_cast<char*>(text.constData() + at);
            size_t inLeft = static_cast<size_t>(length);
            char* outPtr = reinterpret_cast<char*>(units);
            size_t outLeft = sizeof units;
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
                inLeft == 0) {
                produced = (sizeof units - outLeft) / 2;
            }
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        if (produced == 0) {
            out += QChar(0xFFFD);
            byteOffsets += at++;
            continue;
        }
        for (size_t unit = 0; unit < produced; ++unit) {
            out += QChar(units[unit]);
            byteOffsets += at;
        }
        at += length;
    }
    byteOffsets += size;
    if (converter) iconv_close(cd);
    return out;
}

QByteArray ConvertCodePage(const QByteArray& bytes, const char* fromCode, const char* toCode) {
    if (bytes.isEmpty()) return {};
    thread_local ConverterCache converters;
    iconv_t cd = converters.Get(toCode, fromCode);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    QByteArray replacement;
    QByteArray out;
    out.reserve(bytes.size() * 2 + 16);
    char buffer[4096];
    char* inPtr = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        if (rc != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ (invalid byte) or EINVAL (truncated sequence at the end): replace one byte.
        if (replacement.isEmpty()) replacement = ReplacementIn(toCode);
        out.append(replacement);
        ++inPtr;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state (none for the encodings used here, but iconv asks for it).
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
    return out;
}

QByteArray Utf8ToText(const QByteArray& utf8) {
    return ConvertCodePage(utf8, "UTF-8", kProgramCodePage);
}

QByteArray TextToUtf8(const QByteArray& text) {
    return ConvertCodePage(text, kProgramCodePage, "UTF-8");
}

QString TextToString(const QByteArray& text) {
    if (IsAscii(text)) return QString::fromLatin1(text);
    const QByteArray utf16 = ConvertCodePage(text, kProgramCodePage, "UTF-16LE");
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

QByteArray StringToText(const QString& string) {
    if (IsAscii(string)) return string.toLatin1();
    // Qt writes an unpaired surrogate as U+FFFD in UTF-8, so the iconv step sees only valid input.
    return ConvertCodePage(string.toUtf8(), "UTF-8", kProgramCodePage);
}

}  // namespace lumora
