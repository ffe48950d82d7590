#pragma once
// INI profile files read and written as the Windows profile functions do it, on program text:
// section and key names match without regard to ASCII case (and to blanks around them), the first
// section of a name and the first key of a name in it count, values are read trimmed of blanks
// with one pair of matching surrounding quotes (" or ') removed, and a missing file, section or
// key reads as empty text. A write replaces the key's line, or adds the key after the last key of
// its section, or adds the section at the end of the file; every other line stays byte for byte,
// comments, unknown sections and line breaks included. Lines starting with ";" are comments.
//
// An IniProfile holds one file in memory: read and write any number of keys, then Save() once.
// Every save writes a complete new file next to the old one and renames it over it, so a crash or
// a full disk never leaves half a file. Reading is bounded: at most sizeLimit bytes of a file are
// read, and a file larger than that is never saved over (it would lose its tail). Reads, writes
// and the save take time in proportion to the section they touch and the file's size, never to
// the number of sections, so a file of a hundred thousand sections is written in one pass.
// One thread per object.

#include <QString>
#include <optional>
#include <unordered_map>
#include <vector>

#include "text/Text.h"

namespace lumora {

// The buffer the program reads a value into: values are cut to 10239 bytes.
inline constexpr int kProfileValueSize = 10240;
// The most of a profile file that is read, unless the reader asks for another bound.
inline constexpr qsizetype kProfileSizeLimit = 4 * 1024 * 1024;

class IniProfile {
public:
    // Reads `path`, at most sizeLimit bytes of it; a missing or unreadable file gives an empty
    // profile.
    explicit IniProfile(QString path, qsizetype sizeLimit = kProfileSizeLimit);

    const QString& Path() const { return path_; }
    // False when the file is there but could not be read whole (too large, or unreadable): Save()
    // then refuses.
    bool ReadWhole() const { return readWhole_; }
    // The name of every section, as spelled in the file (trimmed), in file order.
    TextList SectionNames() const;

    // The value of `key` in `section`, at most bufferSize - 1 bytes and never half a character
    // (like the Windows buffer, which keeps one byte for its terminator); a NUL ends it.
    Text Read(const Text& section, const Text& key, int bufferSize = kProfileValueSize) const;

    // Sets `key` in `section` to `value`, in memory until Save(). A key line is written as
    // key=value; an existing line keeps the key's spelling and its line break. A NUL ends a name
    // or the value, and line breaks in them become blanks, so a write can never add other lines.
    void Write(const Text& section, const Text& key, const Text& value);

    // Replaces the file with the profile as it now stands. False, with the file unchanged, when
    // the new file could not be written completely, or when the file could not be read whole (too
    // large, or there but unreadable), since saving would then lose what was not read.
    bool Save();

private:
    struct Line {
        qsizetype begin = 0;       // in store_
        qsizetype size = 0;        // its line break included
        size_t keyHash = 0;        // key lines: hash of the folded key name, else 0
        qsizetype valueStart = 0;  // key lines: offset of the value in the line
        bool isKey = false;
    };
    // The lines from one section header up to the next; the first block holds the lines before
    // the first header and has no header.
    struct Block {
        std::vector<Line> lines;
    };

    void Index();
    Line MakeLine(qsizetype begin, qsizetype size) const;
    Text LineText(const Line& line) const;  // without its line break
    qsizetype ContentSize(const Line& line) const;
    bool HasLineBreak(const Line& line) const;
    Line Stored(const Text& withBreak);
    void AppendLine(Block& block, const Text& text);
    std::optional<size_t> FindSection(const Text& name) const;
    std::optional<size_t> FindKey(const Block& block, const Text& key) const;
    bool StartsWithKey(const Line& line, const Text& key) const;
    Text LineBreak() const;

    QString path_;
    Text store_;  // the file as read, then every line written since
    std::vector<Block> blocks_;
    struct NameHasher {
        size_t operator()(const Text& foldedName) const;
    };
    // Folded section name -> the first block of that name.
    std::unordered_map<Text, size_t, NameHasher> firstBlockOfName_;
    bool readWhole_ = true;
};

// One key read from the file at `path`, as IniProfile::Read.
Text ReadProfileString(const QString& path, const Text& section, const Text& key,
                       int bufferSize = kProfileValueSize);
// One key written to the file at `path` and saved at once; false when the save failed.
bool WriteProfileString(const QString& path, const Text& section, const Text& key,
                        const Text& value);

}  // namespace lumora
