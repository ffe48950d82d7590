// The character-aware search that every part of the program uses on its text.
#include <QTest>

#include "text/Text.h"

using lumora::FindText;
using lumora::Text;

// Data-driven checks of FindText, plus ReplaceText and SplitText, on text whose two-byte
// characters must never match or split at their second byte.
class TestText : public QObject {
    Q_OBJECT
private slots:
    void findText_data();
    void findText();
    void replaceAndSplit();
};

// Each row holds the text, the needle, a 1-based start position, whether case is ignored, and the
// expected 1-based position of the match, or -1 when there is none.
void TestText::findText_data() {
    QTest::addColumn<Text>("haystack");
    QTest::addColumn<Text>("needle");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<int>("expected");

    // "中" in GBK is D6 D0, "文" is CE C4; "牋" is A0 40 (second byte is '@').
    QTest::newRow("first match, 1-based") << Text("a[1]b") << Text("[") << 0 << false << 2;
    // In "a[1]b[2]" the brackets sit at 2 and 6; starting at 3 skips the first and finds the
    // second at 6.
    QTest::newRow("from past the first match") << Text("a[1]b[2]") << Text("[") << 3 << false << 6;
    QTest::newRow("negative from reads as 1") << Text("xy") << Text("x") << -5 << false << 1;
    QTest::newRow("absent") << Text("abc") << Text("d") << 1 << false << -1;
    QTest::newRow("needle longer than text") << Text("ab") << Text("abc") << 1 << false << -1;
    QTest::newRow("from beyond the end") << Text("abc") << Text("c") << 9 << false << -1;
    QTest::newRow("match at the very end") << Text("abc") << Text("c") << 1 << false << 3;
    QTest::newRow("case differs, case-sensitive") << Text("ABC") << Text("b") << 1 << false << -1;
    QTest::newRow("case differs, ignoreCase") << Text("ABC") << Text("b") << 1 << true << 2;
    // A0 40 is one character, so the '@' at byte 2 is skipped and the match is the lone '@' at
    // byte 4.
    QTest::newRow("no match on a second byte") << Text("\xA0@x@") << Text("@") << 1 << false << 4;
    QTest::newRow("second byte never folded") << Text(
                                                     "\xA0"
                                                     "ax")
                                              << Text("A") << 1 << true << -1;
    QTest::newRow("lead bytes are not folded")
        << Text("\xC1\xC1") << Text("\xE1\xE1") << 1 << true << -1;
    QTest::newRow("two-byte needle")
        << Text("a\xD6\xD0\xCE\xC4") << Text("\xCE\xC4") << 1 << false << 4;
    // D0 CE ends one character and starts the next, so it never counts as a match.
    QTest::newRow("two-byte needle not across characters")
        << Text("\xD6\xD0\xCE\xC4") << Text("\xD0\xCE") << 1 << false << -1;
    QTest::newRow("ignoring case never folds a second byte")
        << Text("\x81\x41") << Text("\x81\x61") << 1 << true << -1;
    // The bytes 81 41 match exactly while "Ab" and "aB" fold, so the match starts at position 2.
    QTest::newRow("ignoring case folds letters after a two-byte character") << Text(
                                                                                   "x\x81\x41"
                                                                                   "Ab")
                                                                            << Text(
                                                                                   "\x81\x41"
                                                                                   "aB")
                                                                            << 1 << true << 2;
    // An empty needle returns the start position itself, here 2.
    QTest::newRow("empty needle matches at from") << Text("abc") << Text() << 2 << false << 2;
    QTest::newRow("empty text") << Text() << Text("a") << 1 << false << -1;
    // The length argument keeps the zero byte, so 'b' is the third byte.
    QTest::newRow("zero bytes are ordinary") << Text("a\0b", 3) << Text("b") << 1 << false << 3;
}

void TestText::findText() {
    QFETCH(Text, haystack);
    QFETCH(Text, needle);
    QFETCH(int, from);
    QFETCH(bool, ignoreCase);
    QFETCH(int, expected);
    QCOMPARE(FindText(haystack, needle, from, ignoreCase), expected);
}

// The trailing backslash yields an empty last piece; the backslash after C0 stays untouched in
// both results.
void TestText::replaceAndSplit() {
    // The byte pair C0 5C is one character whose second byte is a backslash: never split there.
    const Text source("a\\b\xC0\\c\\");
    QCOMPARE(lumora::ReplaceText(source, "\\", "/"), Text("a/b\xC0\\c/"));
    QCOMPARE(lumora::SplitText(source, "\\"), lumora::TextList({"a", "b\xC0\\c", ""}));
    // Empty input splits into one empty piece, not into none.
    QCOMPARE(lumora::SplitText("", "\\"), lumora::TextList({""}));
}

// The tests run without a Qt application object.
QTEST_APPLESS_MAIN(TestText)
#include "tst_text.moc"
