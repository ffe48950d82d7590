#pragma once
// Our regular-expression component, standing in for "VBScript.RegExp" on PCRE2 (through
// QRegularExpression). It takes and gives program text; the UTF-16 conversion and every match
// position stay inside. Members keep the component's names: "pattern", "ignorecase", "global",
// "test", "Execute"; a match collection has "count" and "item", a match "Value" and "SubMatches".

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <memory>

#include "text/Text.h"

namespace lumora {

// The matches of one "Execute": immutable, shared by every object that holds it. Matched text
// is given back as the very bytes of the subject that matched, also where they are no valid
// program text.
class RegExpMatchCollection {
public:
    // `spans` are UTF-16 positions in the decoded subject; `byteOffsets` maps them to bytes of
    // `subject` (TextToStringMapped), empty when the two are the same (ASCII).
    RegExpMatchCollection(Text subject, QList<qsizetype> byteOffsets, int groupCount,
                          QList<qsizetype> spans);

    int Count() const;  // "count"
    // "Value" of item `index` (0-based); false when there is no such item.
    bool Value(int index, Text& value) const;
    // "SubMatches" of item `index`: how many groups, or -1 when there is no such item.
    int SubMatchCount(int index) const;
    // "SubMatches"."item"(`group`, 0-based) of item `index`; a group that took no part in the
    // match reads as empty text. False when the item or the group does not exist.
    bool SubMatch(int index, int group, Text& value) const;

private:
    Text Span(qsizetype at) const;

    Text subject_;
    QList<qsizetype> byteOffsets_;
    int groupCount_;
    QList<qsizetype> spans_;  // per match, (start, length) for the match and each group
};

// One compiled pattern with its options. Single-threaded like every component here.
class RegExpComponent {
public:
    // "pattern": false (and the pattern unchanged) when `pattern` does not compile.
    bool SetPattern(const Text& pattern);
    void SetIgnoreCase(bool ignoreCase);  // "ignorecase"
    void SetGlobal(bool global);          // "global": every match, else only the first

    bool Test(const Text& text) const;  // "test": the pattern matches somewhere in `text`
    // "Execute": the matches in text order, as a collection of their own.
    std::shared_ptr<const RegExpMatchCollection> Execute(const Text& text) const;

private:
    void Compile();

    QString pattern_;
    bool ignoreCase_ = false;
    bool global_ = false;
    QRegularExpression expression_;
};

}  // namespace lumora
