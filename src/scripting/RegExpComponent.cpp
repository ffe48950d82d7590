/*
 * Runs QRegularExpression over program text and gives results back as bytes of that text.
 * SetPattern and SetIgnoreCase store the pattern and option and rebuild expression_. Execute turns
 * the subject into UTF-16 and records a (start, length) pair for the whole match and for every
 * group into one flat list. RegExpMatchCollection slices the original bytes with those pairs,
 * mapping UTF-16 positions to byte positions through byteOffsets_ whenever the subject was not
 * plain ASCII.
 */
#include "scripting/RegExpComponent.h"

#include <QRegularExpressionMatchIterator>

#include <utility>

#include "platform/CodePage.h"

namespace lumora {

namespace {

bool IsAscii(const char* data, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80) return false;
    }
    return true;
}

// Program text and UTF-16 agree on ASCII, which is all that most patterns and matches hold;
// skipping iconv there keeps a parse of many entries fast.
QString ToString(const Text& text) {
    if (IsAscii(text.constData(), text.size())) return QString::fromLatin1(text);
    return TextToString(text);
}

}  // namespace

RegExpMatchCollection::RegExpMatchCollection(Text subject, QList<qsizetype> byteOffsets,
                                             int groupCount, QList<qsizetype> spans)
    : subject_(std::move(subject)),
      byteOffsets_(std::move(byteOffsets)),
      groupCount_(groupCount),
      spans_(std::move(spans)) {}

int RegExpMatchCollection::Count() const {
    // Each match takes 2 * (groupCount + 1) numbers. With 6 groups that is 14 per match, so 28
    // numbers make 2 matches.
    return static_cast<int>(spans_.size() / (2 * (groupCount_ + 1)));
}

Text RegExpMatchCollection::Span(qsizetype at) const {
    const qsizetype start = spans_[at];
    // A group that took no part has start -1 from capturedStart, so it reads as empty text.
    if (start < 0) return {};
    const qsizetype end = start + spans_[at + 1];
    if (byteOffsets_.isEmpty()) return subject_.mid(start, end - start);
    // Both ends are mapped to byte positions, and the bytes between them are returned unchanged
    // from the subject.
    return subject_.mid(byteOffsets_[start], byteOffsets_[end] - byteOffsets_[start]);
}

bool RegExpMatchCollection::Value(int index, Text& value) const {
    if (index < 0 || index >= Count()) return false;
    value = Span(static_cast<qsizetype>(index) * 2 * (groupCount_ + 1));
    return true;
}

int RegExpMatchCollection::SubMatchCount(int index) const {
    if (index < 0 || index >= Count()) return -1;
    return groupCount_;
}

bool RegExpMatchCollection::SubMatch(int index, int group, Text& value) const {
    if (index < 0 || index >= Count() || group < 0 || group >= groupCount_) return false;
    // For groupCount 6, index 1 and group 2, this reads position (1*7 + 3) * 2 = 20. That skips
    // the 14 numbers of match 0 and the whole-match pair and the first two group pairs of match 1.
    value = Span((static_cast<qsizetype>(index) * (groupCount_ + 1) + group + 1) * 2);
    return true;
}

bool RegExpComponent::SetPattern(const Text& pattern) {
    const QString candidate = ToString(pattern);
    // The pattern is checked on a throwaway expression, so a bad pattern leaves pattern_ and
    // expression_ as they were.
    if (!QRegularExpression(candidate).isValid()) return false;
    pattern_ = candidate;
    Compile();
    return true;
}

void RegExpComponent::SetIgnoreCase(bool ignoreCase) {
    ignoreCase_ = ignoreCase;
    // The option only takes effect once the expression is rebuilt; global_ needs no rebuild
    // because only Execute reads it.
    Compile();
}

void RegExpComponent::SetGlobal(bool global) {
    global_ = global;
}

void RegExpComponent::Compile() {
    expression_.setPattern(pattern_);
    expression_.setPatternOptions(ignoreCase_ ? QRegularExpression::CaseInsensitiveOption
                                              : QRegularExpression::NoPatternOption);
}

bool RegExpComponent::Test(const Text& text) const {
    return expression_.match(ToString(text)).hasMatch();
}

std::shared_ptr<const RegExpMatchCollection> RegExpComponent::Execute(const Text& text) const {
    QList<qsizetype> byteOffsets;
    const QString subject = IsAscii(text.constData(), text.size())
                                ? QString::fromLatin1(text)
                                : TextToStringMapped(text, byteOffsets);
    const int groupCount = expression_.captureCount();
    QList<qsizetype> spans;
    auto record = [&](const QRegularExpressionMatch& match) {
        for (int group = 0; group <= groupCount; ++group) {
            spans.append(match.capturedStart(group));
            spans.append(match.capturedLength(group));
        }
    };
    if (global_) {
        QRegularExpressionMatchIterator it = expression_.globalMatch(subject);
        while (it.hasNext())
            record(it.next());
    } else {
        const QRegularExpressionMatch match = expression_.match(subject);
        if (match.hasMatch()) record(match);
    }
    // The collection keeps the original bytes, not the QString, so matched text is handed back as
    // the subject's own bytes.
    return std::make_shared<const RegExpMatchCollection>(text, std::move(byteOffsets), groupCount,
                                                         std::move(spans));
}

}  // namespace lumora
