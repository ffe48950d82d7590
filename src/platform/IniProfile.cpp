#include "platform/IniProfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>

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

// The name with A-Z lowered, character by character, so a second byte is never folded. A name
// without capitals comes back shared, uncopied.
Text FoldName(const Text& name) {
    Text folded = name;
    const char* bytes = name.constData();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = bytes[i];
        if (IsLeadByte(c))
            ++i;
        else if (c >= 'A' && c <= 'Z')
            folded[i] = static_cast<char>(c + ('a' - 'A'));
    }
    return folded;
}

// FNV-1a: names are short, and Qt's seeded hash costs more than the rest of a lookup.
size_t NameHash(const Text& foldedName) {
    size_t hash = 14695981039346656037ULL;
    for (const char c : foldedName) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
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
// A NUL ends the value before anything else, so blanks or a quote before it go as at a line's
// end and a value reads the same once it has been written back.
Text ValueAsRead(const Text& raw, int bufferSize) {
    const qsizetype nul = raw.indexOf('\0');
    Text value = Trimmed(nul >= 0 ? raw.left(nul) : raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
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
    const qsizetype nul = text.indexOf('\0');
    Text clean = nul >= 0 ? text.left(nul) : text;
    if (clean.contains('\r') || clean.contains('\n')) clean.replace('\r', ' ').replace('\n', ' ');
    return clean;
}

}  // namespace

size_t IniProfile::NameHasher::operator()(const Text& foldedName) const {
    return NameHash(foldedName);
}

IniProfile::IniProfile(QString path, qsizetype sizeLimit) : path_(std::move(path)) {
    const QFileInfo info(path_);
    if (info.exists()) {
        QFile file(path_);
        // Only plain files are read: a pipe or a device would block or never end.
        if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
            readWhole_ = false;
        } else {
            // In pieces: a read of the whole bound at once would take that much memory first,
            // whatever the file's size.
            constexpr qsizetype kPiece = 1024 * 1024;
            while (store_.size() <= sizeLimit) {
                const QByteArray piece = file.read(std::min(kPiece, sizeLimit + 1 - store_.size()));
                if (piece.isEmpty()) break;
                store_.append(piece);
            }
            if (store_.size() > sizeLimit || file.error() != QFileDevice::NoError) {
                readWhole_ = false;
                store_.truncate(std::min(store_.size(), sizeLimit));
                // Only whole lines.
                const qsizetype lastBreak = store_.lastIndexOf('\n');
                if (lastBreak >= 0) store_.truncate(lastBreak + 1);
            }
        }
    }
    Index();
}

IniProfile::Line IniProfile::MakeLine(qsizetype begin, qsizetype size) const {
    Line line{begin, size, 0, 0, false};
    const ParsedLine parsed = ParseLine(LineText(line));
    if (parsed.kind == ParsedLine::kKey) {
        line.isKey = true;
        line.keyHash = NameHash(FoldName(parsed.name));
        line.valueStart = parsed.valueStart;
    }
    return line;
}

void IniProfile::Index() {
    blocks_.assign(1, Block());
    firstBlockOfName_.clear();
    qsizetype begin = 0;
    while (begin < store_.size()) {
        const qsizetype lineBreak = store_.indexOf('\n', begin);
        const qsizetype end = lineBreak < 0 ? store_.size() : lineBreak + 1;
        const Line line = MakeLine(begin, end - begin);
        if (!line.isKey) {
            const ParsedLine parsed = ParseLine(LineText(line));
            if (parsed.kind == ParsedLine::kSection) {
                blocks_.emplace_back();
                // The first section of a name is the one that counts.
                const Text folded = FoldName(parsed.name);
                firstBlockOfName_.emplace(folded, blocks_.size() - 1);  // kept if there
            }
        }
        blocks_.back().lines.push_back(line);
        begin = end;
    }
}

qsizetype IniProfile::ContentSize(const Line& line) const {
    qsizetype size = line.size;
    if (size > 0 && store_.at(line.begin + size - 1) == '\n') {
        --size;
        if (size > 0 && store_.at(line.begin + size - 1) == '\r') --size;
    }
    return size;
}

Text IniProfile::LineText(const Line& line) const {
    return store_.mid(line.begin, ContentSize(line));
}

bool IniProfile::HasLineBreak(const Line& line) const {
    return line.size > 0 && store_.at(line.begin + line.size - 1) == '\n';
}

IniProfile::Line IniProfile::Stored(const Text& withBreak) {
    const qsizetype begin = store_.size();
    store_.append(withBreak);
    return MakeLine(begin, withBreak.size());
}

Text IniProfile::LineBreak() const {
    // As the file has it; a new file gets the Windows line break of the files it shares.
    const Line* first = nullptr;
    for (const Block& block : blocks_) {
        if (!block.lines.empty()) {
            first = &block.lines.front();
            break;
        }
    }
    if (first == nullptr || !HasLineBreak(*first)) return "\r\n";
    return first->size >= 2 && store_.at(first->begin + first->size - 2) == '\r' ? "\r\n" : "\n";
}

// Appends a line at the end of `block`, first ending the line before it where that has no line
// break (only the file's last line can lack one). New blocks only ever go at the end.
void IniProfile::AppendLine(Block& block, const Text& text) {
    Line* before = block.lines.empty() ? nullptr : &block.lines.back();
    for (auto it = blocks_.rbegin(); before == nullptr && it != blocks_.rend(); ++it) {
        if (!it->lines.empty()) before = &it->lines.back();
    }
    if (before != nullptr && !HasLineBreak(*before))
        *before = Stored(store_.mid(before->begin, before->size) + LineBreak());
    block.lines.push_back(Stored(text + LineBreak()));
}

TextList IniProfile::SectionNames() const {
    TextList names;
    names.reserve(static_cast<qsizetype>(blocks_.size()) - 1);
    for (size_t i = 1; i < blocks_.size(); ++i)
        names.append(ParseLine(LineText(blocks_[i].lines.front())).name);
    return names;
}

std::optional<size_t> IniProfile::FindSection(const Text& name) const {
    const auto found = firstBlockOfName_.find(FoldName(Trimmed(name)));
    if (found == firstBlockOfName_.end()) return std::nullopt;
    return found->second;
}

// True when `line` starts with exactly `key` and "=": how every line this class writes looks.
bool IniProfile::StartsWithKey(const Line& line, const Text& key) const {
    return line.size > key.size() &&
           std::memcmp(store_.constData() + line.begin, key.constData(),
                       static_cast<size_t>(key.size())) == 0 &&
           store_.at(line.begin + key.size()) == '=';
}

std::optional<size_t> IniProfile::FindKey(const Block& block, const Text& key) const {
    const Text trimmed = Trimmed(key);
    const Text folded = FoldName(trimmed);
    const size_t hash = NameHash(folded);
    for (size_t i = 1; i < block.lines.size(); ++i) {
        const Line& line = block.lines[i];
        if (!line.isKey || line.keyHash != hash) continue;
        if (StartsWithKey(line, trimmed) || FoldName(ParseLine(LineText(line)).name) == folded)
            return i;
    }
    return std::nullopt;
}

Text IniProfile::Read(const Text& section, const Text& key, int bufferSize) const {
    const std::optional<size_t> s = FindSection(section);
    if (!s) return {};
    const Block& block = blocks_[*s];
    const std::optional<size_t> k = FindKey(block, key);
    if (!k) return {};
    const Line& line = block.lines[*k];
    return ValueAsRead(
        store_.mid(line.begin + line.valueStart, ContentSize(line) - line.valueStart), bufferSize);
}

void IniProfile::Write(const Text& section, const Text& key, const Text& value) {
    const Text sectionName = Trimmed(Writable(section));
    const Text keyName = Trimmed(Writable(key));
    if (sectionName.isEmpty() || keyName.isEmpty()) return;
    const Text written = Writable(value);

    const std::optional<size_t> s = FindSection(sectionName);
    if (!s) {
        blocks_.emplace_back();
        firstBlockOfName_.emplace(FoldName(sectionName), blocks_.size() - 1);
        AppendLine(blocks_.back(), "[" + sectionName + "]");
        AppendLine(blocks_.back(), keyName + "=" + written);
        return;
    }
    Block& block = blocks_[*s];
    if (const std::optional<size_t> k = FindKey(block, keyName)) {
        Line& old = block.lines[*k];
        const qsizetype size = ContentSize(old);
        // An unchanged line stays where it is: saving a file unchanged costs no memory.
        if (size == keyName.size() + 1 + written.size() && StartsWithKey(old, keyName) &&
            std::memcmp(store_.constData() + old.begin + keyName.size() + 1, written.constData(),
                        static_cast<size_t>(written.size())) == 0)
            return;
        const Text lineBreak = store_.mid(old.begin + size, old.size - size);
        old = Stored(ParseLine(LineText(old)).name + "=" + written + lineBreak);
        return;
    }
    const Text entry = keyName + "=" + written;
    // After the section's last key, so comments and blank lines before the next header stay
    // with that header.
    size_t at = 1;
    for (size_t i = 1; i < block.lines.size(); ++i) {
        if (block.lines[i].isKey) at = i + 1;
    }
    if (at == block.lines.size()) {
        AppendLine(block, entry);
        return;
    }
    // Not the file's last line: the line before it ends in a line break already.
    block.lines.insert(block.lines.begin() + static_cast<std::ptrdiff_t>(at),
                       Stored(entry + LineBreak()));
}

bool IniProfile::Save() {
    if (!readWhole_) return false;
    Text content;
    qsizetype total = 0;
    for (const Block& block : blocks_) {
        for (const Line& line : block.lines)
            total += line.size;
    }
    content.reserve(total);
    for (const Block& block : blocks_) {
        for (const Line& line : block.lines)
            content.append(store_.constData() + line.begin, line.size);
    }

    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) return false;
    // Lines written since loading leave their old text behind in store_: the saved content takes
    // its place, every line at its offset there.
    qsizetype begin = 0;
    for (Block& block : blocks_) {
        for (Line& line : block.lines) {
            line.begin = begin;
            begin += line.size;
        }
    }
    store_ = std::move(content);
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
