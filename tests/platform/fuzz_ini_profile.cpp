// libFuzzer entry for the INI profile reader and writer. The input is a file, then (after two NUL
// bytes) lines of writes "section \x01 key \x01 value". The file is read and every key the writes
// name is read in it; the writes whose names and value are program text the format can carry are
// applied and saved, and a fresh read of the saved file must give back what was written. Carried:
// whole characters, no line break, no blank at either end, names that cannot be taken for a
// header, a comment or a value, values not wrapped in a matching pair of quotes (readers strip
// one pair) and shorter than the read buffer. A file saved without writes stays byte for byte.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/IniProfile.h"

using namespace lumora;

namespace {

[[noreturn]] void Broken(const char* what, const QByteArray& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.toPercentEncoding(" =[]").constData());
    std::abort();
}

bool WholeCharacters(const QByteArray& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsLeadByte(text[i])) continue;
        if (i + 1 >= text.size()) return false;
        const auto trail = static_cast<unsigned char>(text[++i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    }
    return true;
}

bool Carried(const QByteArray& text) {
    if (!WholeCharacters(text) || text.contains('\0') || text.contains('\r') || text.contains('\n'))
        return false;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    return text.isEmpty() || (!blank(text.front()) && !blank(text.back()));
}

bool CarriedName(const QByteArray& name) {
    return !name.isEmpty() && Carried(name) && name.front() != '[' && name.front() != ';' &&
           !name.contains('=');
}

bool CarriedValue(const QByteArray& value) {
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    return Carried(value) && !quoted && value.size() < kProfileValueSize;
}

QByteArray FoldedAscii(const QByteArray& name) {
    QByteArray folded = name;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        if (IsLeadByte(folded[i]))
            ++i;
        else if (folded[i] >= 'A' && folded[i] <= 'Z')
            folded[i] = static_cast<char>(folded[i] + 32);
    }
    return folded;
}

QByteArray ReadBack(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf(QByteArray("\0\0", 2));
    const QByteArray content = split < 0 ? input : input.left(split);
    QList<QByteArrayList> writes;
    if (split >= 0) {
        for (const QByteArray& line : input.mid(split + 2).split('\n')) {
            const QByteArrayList fields = line.split('\x01');
            if (fields.size() == 3) writes.append(fields);
        }
    }

    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fuzz.ini"));
    QFile::remove(path);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return 0;
    }

    IniProfile unchanged(path);
    for (const QByteArrayList& write : writes)
        (void)unchanged.Read(write[0], write[1]);
    (void)unchanged.SectionNames();
    if (!unchanged.Save()) Broken("a whole file could not be saved", content);
    if (ReadBack(path) != content) Broken("a save without writes changed the file", content);

    IniProfile profile(path);
    // Folded section and key -> the value last written where both can be carried.
    std::map<std::pair<QByteArray, QByteArray>, QByteArray> expected;
    for (const QByteArrayList& write : writes) {
        if (!CarriedName(write[0]) || !CarriedName(write[1]) || !CarriedValue(write[2])) continue;
        profile.Write(write[0], write[1], write[2]);
        expected[{FoldedAscii(write[0]), FoldedAscii(write[1])}] = write[2];
    }
    if (!profile.Save()) Broken("the written profile could not be saved", content);
    const IniProfile saved(path);
    for (const auto& [name, value] : expected) {
        const QByteArray read = saved.Read(name.first, name.second);
        if (read != value)
            Broken("a written value did not read back",
                   name.first + "/" + name.second + "=" + value + " read " + read);
    }
    return 0;
}
