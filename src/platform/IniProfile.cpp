#include "platform/IniProfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <algorithm>

namespace lumora {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Blanks are ASCII and never a byte of a two-byte character, so bytes can be trimmed as they are.
Text Trimmed(const Text& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin)))
        ++begin;
    while (end > begin && IsBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The name with A-Z lowered, character by character, so a second byte is never folded.
Text FoldName(const Text& name) {
    Text folded = name;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const char c = folded.at(i);
        if (IsLeadByte(c))
            ++i;
        else if (c >= 'A' && c <= 'Z')
            folded[i] = static_cast<char>(c + ('a' - 'A'));
    }
    return folded;
}

// What a line of a profile is.
struct ParsedLine {
    enum Kind { kOther, kSection, kKey } kind = kOther;
    Text name;                 // trimmed, as spelled in the file
    qsizetype valueStart = 0;  // keys: 0-based index just after the "="
};

ParsedLine ParseLine(const Text& line) {
    qsizetype i = 0;
    while (i < line.size() && IsBlank(line.at(i)))
        ++i;
    if (i == line.size() || line.at(i) == ';') return {};
    if (line.at(i) == '[') {
        // The name runs to the last "]"; a line without one is no header.
        const int from = static_cast<int>(i) + 2;
        int close = -1;
        for (int hit = FindText(line, "]", from); hit > 0; hit = FindText(line, "]", hit + 1))
            close = hit;
        if (close < 0) return {};
        return {ParsedLine::kSection, Trimmed(line.mid(i + 1, close - 1 - (i + 1))), 0};
    }
    const int equals = FindText(line, "=");
    if (equals < 0) return {};
    return {ParsedLine::kKey, Trimmed(line.left(equals - 1)), equals};
}

// What Windows hands over of a value: one pair of matching quotes off, then what fits the buffer.
Text ValueAsRead(const Text& raw, int bufferSize) {
    Text value = Trimmed(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    const qsizetype nul = value.indexOf('\0');
    if (nul >= 0) value.truncate(nul);
    const qsizetype room = std::max(bufferSize - 1, 0);
    qsizetype end = 0;
    while (end < value.size()) {
        const qsizetype next = end + (IsLeadByte(value.at(end)) ? 2 : 1);
        if (next > room || next > value.size()) break;
        end = next;
    }
    value.truncate(end);
    return value;
}

// A name or value as it may be written: up to a NUL, with line breaks as blanks.
Text Writable(const Text& text) {
    Text clean = text.left(text.indexOf('\0') >= 0 ? text.indexOf('\0') : text.size());
    clean.replace('\r', ' ').replace('\n', ' ');
    return clean;
}

size_t NameKey(const Text& foldedName) {
    return qHash(foldedName);
}

}  // namespace

IniProfile::IniProfile(QString path) : path_(std::move(path)) {
    const QFileInfo info(path_);
    if (!info.exists()) return;
    QFile file(path_);
    // Only plain files are read: a pipe or a device would block or never end.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        readWhole_ = false;
        return;
    }
    store_ = file.read(kProfileSizeLimit + 1);
    if (store_.size() > kProfileSizeLimit || file.error() != QFileDevice::NoError) {
        readWhole_ = false;
        store_.truncate(std::min(store_.size(), kProfileSizeLimit));
        // Only whole lines.
        const qsizetype lastBreak = store_.lastIndexOf('\n');
        if (lastBreak >= 0) store_.truncate(lastBreak + 1);
    }
    Index();
}

void IniProfile::Index() {
    lines_.clear();
    sections_.clear();
    qsizetype begin = 0;
    while (begin < store_.size()) {
        const qsizetype lineBreak = store_.indexOf('\n', begin);
        const qsizetype end = lineBreak < 0 ? store_.size() : lineBreak + 1;
        lines_.push_back({begin, end - begin});
        begin = end;
    }
    for (size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine parsed = ParseLine(LineText(i));
        if (parsed.kind == ParsedLine::kSection)
            sections_.push_back({i, NameKey(FoldName(parsed.name))});
    }
}

Text IniProfile::LineText(size_t index) const {
    const Line& line = lines_[index];
    qsizetype size = line.size;
    if (size > 0 && store_.at(line.begin + size - 1) == '\n') {
        --size;
        if (size > 0 && store_.at(line.begin + size - 1) == '\r') --size;
    }
    return store_.mid(line.begin, size);
}

bool IniProfile::HasLineBreak(size_t index) const {
    const Line& line = lines_[index];
    return line.size > 0 && store_.at(line.begin + line.size - 1) == '\n';
}

void IniProfile::SetLine(size_t index, const Text& withBreak) {
    lines_[index] = {store_.size(), withBreak.size()};
    store_.append(withBreak);
}

Text IniProfile::LineBreak() const {
    // As the file has it; a new file gets the Windows line break of the files it shares.
    if (lines_.empty() || !HasLineBreak(0)) return "\r\n";
    const Line& first = lines_.front();
    return first.size >= 2 && store_.at(first.begin + first.size - 2) == '\r' ? "\r\n" : "\n";
}

void IniProfile::InsertLine(size_t at, const Text& text) {
    const Text lineBreak = LineBreak();
    if (at > 0 && !HasLineBreak(at - 1)) {
        const Line& before = lines_[at - 1];
        SetLine(at - 1, store_.mid(before.begin, before.size) + lineBreak);
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), {store_.size(), 0});
    SetLine(at, text + lineBreak);
    for (Section& section : sections_) {
        if (section.header >= at) ++section.header;
    }
}

size_t IniProfile::SectionEnd(size_t section) const {
    return section + 1 < sections_.size() ? sections_[section + 1].header : lines_.size();
}

std::optional<size_t> IniProfile::FindSection(const Text& name) const {
    const Text folded = FoldName(Trimmed(name));
    const size_t key = NameKey(folded);
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (sections_[i].nameKey == key &&
            FoldName(ParseLine(LineText(sections_[i].header)).name) == folded)
            return i;
    }
    return std::nullopt;
}

std::optional<size_t> IniProfile::FindKey(size_t section, const Text& key) const {
    const Text folded = FoldName(Trimmed(key));
    for (size_t i = sections_[section].header + 1; i < SectionEnd(section); ++i) {
        const ParsedLine parsed = ParseLine(LineText(i));
        if (parsed.kind == ParsedLine::kKey && FoldName(parsed.name) == folded) return i;
    }
    return std::nullopt;
}

Text IniProfile::Read(const Text& section, const Text& key, int bufferSize) const {
    const std::optional<size_t> s = FindSection(section);
    if (!s) return {};
    const std::optional<size_t> k = FindKey(*s, key);
    if (!k) return {};
    const Text line = LineText(*k);
    return ValueAsRead(line.mid(ParseLine(line).valueStart), bufferSize);
}

void IniProfile::Write(const Text& section, const Text& key, const Text& value) {
    const Text sectionName = Trimmed(Writable(section));
    const Text keyName = Trimmed(Writable(key));
    if (sectionName.isEmpty() || keyName.isEmpty()) return;
    const Text entry = keyName + "=" + Writable(value);

    const std::optional<size_t> s = FindSection(sectionName);
    if (!s) {
        InsertLine(lines_.size(), "[" + sectionName + "]");
        sections_.push_back({lines_.size() - 1, NameKey(FoldName(sectionName))});
        InsertLine(lines_.size(), entry);
        return;
    }
    if (const std::optional<size_t> k = FindKey(*s, keyName)) {
        const Text line = LineText(*k);
        const Line& old = lines_[*k];
        const Text lineBreak = store_.mid(old.begin + line.size(), old.size - line.size());
        SetLine(*k, ParseLine(line).name + "=" + Writable(value) + lineBreak);
        return;
    }
    // After the section's last key, so comments and blank lines before the next header stay
    // with that header.
    size_t at = sections_[*s].header + 1;
    for (size_t i = at; i < SectionEnd(*s); ++i) {
        if (ParseLine(LineText(i)).kind == ParsedLine::kKey) at = i + 1;
    }
    InsertLine(at, entry);
}

bool IniProfile::Save() {
    if (!readWhole_) return false;
    Text content;
    qsizetype total = 0;
    for (const Line& line : lines_)
        total += line.size;
    content.reserve(total);
    for (const Line& line : lines_)
        content.append(store_.constData() + line.begin, line.size);

    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) return false;
    // Lines written since loading leave their old text behind in store_; start afresh.
    store_ = content;
    Index();
    return true;
}

Text ReadProfileString(const QString& path, const Text& section, const Text& key, int bufferSize) {
    return IniProfile(path).Read(section, key, bufferSize);
}

bool WriteProfileString(const QString& path, const Text& section, const Text& key,
                        const Text& value) {
    IniProfile profile(path);
    profile.Write(section, key, value);
    return profile.Save();
}

}  // namespace lumora
