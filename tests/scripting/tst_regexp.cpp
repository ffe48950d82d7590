// The regular-expression object: compiling, matching program text, groups across an
// alternation, and the literal replace-everywhere.
#include <QTest>

#include <optional>

#include "platform/CodePage.h"
#include "scripting/RegExp.h"

using lumora::RegExp;
using lumora::Text;
using lumora::TextList;

namespace {

// The entry pattern of the dictionary's text form.
const Text kEntryPattern("([0-9a-f]+?):(\\d):(\\{.*?\\})|([0-9a-f]+?):(\\d):([0-9a-f]+)");

// Converts a UTF-8 literal through Utf8ToText, so rows with Chinese can be written readably here
// and still compared as the program's own Text.
Text Gbk(const char* utf8) {
    return lumora::Utf8ToText(utf8);
}

// -1 in a table row stands for an omitted optional flag.
std::optional<bool> Flag(int value) {
    // A negative value yields nullopt, so Create and Replace see the argument as not passed; 0
    // gives false and any other value true. For example, Flag(-1) is nullopt and Flag(1) is true.
    if (value < 0) return std::nullopt;
    return value != 0;
}

}  // namespace

// Each *_data slot adds table rows, and the slot of the same name fetches one row per run with
// QFETCH.
class TestRegExp : public QObject {
    Q_OBJECT
private slots:
    void execute_data();
    void execute();
    void subMatch_data();
    void subMatch();
    void withoutComponent_data();
    void withoutComponent();
    void replace_data();
    void replace();
    void copySharesMatches();
    void secondCreateKeepsMatches();
};

// caseSensitive and global are ints that go through Flag, so -1 leaves that option at its default;
// created is what Create must return, and matches is the ordered list that GetMatch(1..n) must
// read back.
void TestRegExp::execute_data() {
    QTest::addColumn<Text>("pattern");
    QTest::addColumn<int>("caseSensitive");
    QTest::addColumn<int>("global");
    QTest::addColumn<Text>("text");
    QTest::addColumn<bool>("created");
    QTest::addColumn<TextList>("matches");

    // The pattern's classes list only lower-case hex, yet CD and EF01 match, because case is
    // ignored unless Create is told otherwise; both entries come through the second branch.
    QTest::newRow("two second-form entries, upper-case hex")
        << kEntryPattern << -1 << -1 << Text("ab:2:CD,EF01:1:9a") << true
        << TextList{"ab:2:CD", "EF01:1:9a"};
    // The lazy .*? inside the braces stops at the first closing brace, so the trailing } stays
    // outside the match.
    QTest::newRow("first-form entry ends at its first brace")
        << kEntryPattern << -1 << -1 << Text("a1:5:{b:2:c}}") << true << TextList{"a1:5:{b:2:c}"};
    QTest::newRow("case ignored by default")
        << Text("a") << -1 << -1 << Text("AaA") << true << TextList{"A", "a", "A"};
    QTest::newRow("case-sensitive") << Text("a") << 1 << -1 << Text("AaA") << true << TextList{"a"};
    // With global false, Execute stops after the first hit and returns 1.
    QTest::newRow("global false finds at most one")
        << Text("a") << -1 << 0 << Text("aaa") << true << TextList{"a"};
    QTest::newRow("no match") << Text("\\d") << -1 << -1 << Text("abc") << true << TextList{};
    QTest::newRow("Chinese text in and out") << Gbk("中.") << -1 << -1 << Gbk("中文和中国") << true
                                             << TextList{Gbk("中文"), Gbk("中国")};
    QTest::newRow("dot takes a whole two-byte character")
        << Text("^.$") << -1 << -1 << Gbk("中") << true << TextList{Gbk("中")};
    // The row expects the \xA0 and the first @ to be read as one character, so only the second @
    // is found.
    QTest::newRow("no match on a second byte")
        << Text("@") << -1 << -1 << Text("\xA0@x@") << true << TextList{"@"};
    // Bytes that are no text in the code page come back as they were, not as U+FFFD.
    QTest::newRow("0x80 and 0xFF matched as the bytes they are")
        << Text("a.-") << -1 << -1 << Text("a\x80-a\xFF-") << true
        << TextList{Text("a\x80-"), Text("a\xFF-")};
    // A lead byte followed by a space is taken by the dot as one byte on its own.
    QTest::newRow("lone lead byte matched as itself")
        << Text("q. ") << -1 << -1 << Text("q\x81 ") << true << TextList{Text("q\x81 ")};
    // The trailing \x81 has nothing after it; the dot still takes it, so $ can match at the very
    // end.
    QTest::newRow("lead byte cut off at the end")
        << Text("z.$") << -1 << -1 << Gbk("中z") + "\x81" << true << TextList{Text("z\x81")};
    // After a failed Create, Test still gives false and Execute gives 0, so no earlier or partial
    // pattern is left in use.
    QTest::newRow("invalid pattern fails")
        << Text("(ab") << -1 << -1 << Text("ab") << false << TextList{};
    QTest::newRow("invalid class fails")
        << Text("[a-") << -1 << -1 << Text("a-") << false << TextList{};
}

// The calls run in the order the object expects: Create first, then Test, then Execute, which
// fills the 1-based list that GetMatch reads.
void TestRegExp::execute() {
    QFETCH(Text, pattern);
    QFETCH(int, caseSensitive);
    QFETCH(int, global);
    QFETCH(Text, text);
    QFETCH(bool, created);
    QFETCH(TextList, matches);

    RegExp re;
    QCOMPARE(re.Create(pattern, Flag(caseSensitive), Flag(global)), created);
    QCOMPARE(re.Test(text), !matches.isEmpty());
    QCOMPARE(re.Execute(text), matches.size());
    for (int i = 0; i < matches.size(); ++i)
        QCOMPARE(re.GetMatch(i + 1), matches[i]);
    // An index one past the last match returns an empty Text rather than failing.
    QCOMPARE(re.GetMatch(static_cast<int>(matches.size()) + 1), Text());
}

// Groups are numbered across both branches of the alternation, 1 to 3 for the brace form and 4 to
// 6 for the hex form; the branch that did not match reads as empty.
void TestRegExp::subMatch_data() {
    QTest::addColumn<Text>("text");
    QTest::addColumn<int>("match");
    QTest::addColumn<int>("group");
    QTest::addColumn<Text>("expected");

    const Text twoEntries("ab:2:CD,EF01:1:9a");
    QTest::newRow("second entry's value is group 6") << twoEntries << 2 << 6 << Text("9a");
    QTest::newRow("group of the branch that did not match") << twoEntries << 2 << 3 << Text();
    QTest::newRow("key across the alternation is group 4") << twoEntries << 1 << 4 << Text("ab");
    QTest::newRow("type digit is group 5") << twoEntries << 2 << 5 << Text("1");
    QTest::newRow("upper-case hex value") << twoEntries << 1 << 6 << Text("CD");
    const Text nested("a:5:{b:1:c}");
    QTest::newRow("first branch: braces are group 3") << nested << 1 << 3 << Text("{b:1:c}");
    QTest::newRow("first branch: group 6 empty") << nested << 1 << 6 << Text();
    // Out-of-range indices on either axis (0, negative or past the count) return an empty Text.
    QTest::newRow("match index 0") << twoEntries << 0 << 1 << Text();
    QTest::newRow("match index past the count") << twoEntries << 3 << 1 << Text();
    QTest::newRow("negative match index") << twoEntries << -1 << 1 << Text();
    QTest::newRow("group 0") << twoEntries << 1 << 0 << Text();
    QTest::newRow("group past the count") << twoEntries << 1 << 7 << Text();
}

// Execute runs with the default flags, which find every match, as in the execute rows.
void TestRegExp::subMatch() {
    QFETCH(Text, text);
    QFETCH(int, match);
    QFETCH(int, group);
    QFETCH(Text, expected);

    RegExp re;
    QVERIFY(re.Create(kEntryPattern));
    re.Execute(text);
    QCOMPARE(re.GetSubMatch(match, group), expected);
    // A match exists only where GetMatch gives text. For the nested row only match 1 exists, so
    // its count must be 0 for index 2; an existing match always reports all 6 groups, whichever
    // branch matched.
    const bool matchExists = match >= 1 && match <= 2 && re.GetMatch(match) != Text();
    QCOMPARE(re.GetSubMatchCount(match), matchExists ? 6 : 0);
}

// Two ways to reach an object with no compiled pattern: never calling Create, or a Create that
// fails.
void TestRegExp::withoutComponent_data() {
    QTest::addColumn<bool>("createFirst");
    QTest::addColumn<Text>("pattern");

    QTest::newRow("Execute before Create") << false << Text();
    QTest::newRow("after a failed Create") << true << Text("(a");
}

// Every call must fall back to zero, false or empty, and Replace must hand the text back
// unchanged.
void TestRegExp::withoutComponent() {
    QFETCH(bool, createFirst);
    QFETCH(Text, pattern);

    RegExp re;
    if (createFirst) QVERIFY(!re.Create(pattern));
    QCOMPARE(re.Execute("aaa"), 0);
    QVERIFY(!re.Test("aaa"));
    QCOMPARE(re.GetMatch(1), Text());
    QCOMPARE(re.GetSubMatchCount(1), 0);
    QCOMPARE(re.GetSubMatch(1, 1), Text());
    Text text("aaa");
    // Replace takes the text as a variable, because replace() also checks that the result is
    // written back into it.
    QCOMPARE(re.Replace(text), Text("aaa"));
}

// createCaseSensitive goes to Create and caseSensitive to Replace; an omitted replacement removes
// each match.
void TestRegExp::replace_data() {
    QTest::addColumn<Text>("pattern");
    QTest::addColumn<int>("createCaseSensitive");
    QTest::addColumn<Text>("text");
    QTest::addColumn<std::optional<Text>>("replacement");
    QTest::addColumn<int>("caseSensitive");
    QTest::addColumn<Text>("expected");

    const std::optional<Text> omitted;
    QTest::newRow("omitted replacement removes every match")
        << Text("\\d+") << -1 << Text("a1b22c") << omitted << -1 << Text("abc");
    // The ^ anchors only the search. The matched text "xy" is then replaced literally wherever it
    // occurs, so "xy-axy" becomes "-a".
    QTest::newRow("match text replaced wherever it occurs")
        << Text("^xy") << -1 << Text("xy-axy") << omitted << -1 << Text("-a");
    QTest::newRow("replacement text")
        << Text("\\d") << -1 << Text("a1b2") << std::optional<Text>("#") << -1 << Text("a#b#");
    // With Replace's own flag omitted, only the exact-case "ab" is replaced; passing 0 in the next
    // row replaces "AB" as well.
    QTest::newRow("replacing case-sensitively by default")
        << Text("ab") << 1 << Text("ab AB") << std::optional<Text>("X") << -1 << Text("X AB");
    QTest::newRow("replacing with case ignored")
        << Text("ab") << 1 << Text("ab AB") << std::optional<Text>("X") << 0 << Text("X X");
    // Empty matches of x* add nothing; only the single x is removed.
    QTest::newRow("empty matches change nothing")
        << Text("x*") << -1 << Text("axb") << omitted << -1 << Text("ab");
    QTest::newRow("second byte of a character left alone")
        << Text("@") << -1 << Text("\xA0@x@") << std::optional<Text>("-") << -1 << Text("\xA0@x-");
    // The matches "1\x80", "2\xFF" and "3\x81" each become "#", and the bytes around them stay as
    // they were.
    QTest::newRow("match with bytes that are no text replaced")
        << Text("\\d.") << -1 << Text("1\x80-2\xFF-3\x81 ") << std::optional<Text>("#") << -1
        << Text("#-#-# ");
    // Per the row name, the dot takes the four-byte character after the first x as one character.
    // "x\x80y" also matches, and removing both leaves only the space.
    QTest::newRow("match with a four-byte character replaced")
        << Text("x.y") << -1 << Text("x\x81\x30\x81\x30y x\x80y") << omitted << -1 << Text(" ");
    QTest::newRow("Chinese match replaced")
        << Gbk("中.") << -1 << Gbk("中文好") << omitted << -1 << Gbk("好");
}

// Replace is checked twice: once through its return value and once through the text it wrote back.
void TestRegExp::replace() {
    QFETCH(Text, pattern);
    QFETCH(int, createCaseSensitive);
    QFETCH(Text, text);
    QFETCH(std::optional<Text>, replacement);
    QFETCH(int, caseSensitive);
    QFETCH(Text, expected);

    RegExp re;
    QVERIFY(re.Create(pattern, Flag(createCaseSensitive)));
    QCOMPARE(re.Replace(text, replacement, Flag(caseSensitive)), expected);
    QCOMPARE(text, expected);
}

// Copy carries over the current match list. An Execute on the copy then replaces only the copy's
// matches, and the original still reads "a3".
void TestRegExp::copySharesMatches() {
    RegExp re;
    QVERIFY(re.Create("a."));
    QCOMPARE(re.Execute("a1a2a3"), 3);
    const std::unique_ptr<RegExp> copy = re.Copy();
    QCOMPARE(copy->GetMatch(3), Text("a3"));
    QCOMPARE(copy->Execute("a9"), 1);
    QCOMPARE(copy->GetMatch(1), Text("a9"));
    QCOMPARE(re.GetMatch(3), Text("a3"));
}

// A successful second Create compiles the new pattern but keeps the old matches until the next
// Execute. That Execute finds no b and leaves the list empty.
void TestRegExp::secondCreateKeepsMatches() {
    RegExp re;
    QVERIFY(re.Create("a"));
    QCOMPARE(re.Execute("aa"), 2);
    QVERIFY(re.Create("b"));
    QCOMPARE(re.GetMatch(2), Text("a"));
    QCOMPARE(re.Execute("aa"), 0);
    QCOMPARE(re.GetMatch(1), Text());
}

QTEST_APPLESS_MAIN(TestRegExp)
#include "tst_regexp.moc"
