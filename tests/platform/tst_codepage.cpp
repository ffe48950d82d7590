// Code-page conversion of the program's text.
#include <QTest>

#include "platform/CodePage.h"

using namespace lumora;

// Each row of utf8ToText_data is handed to utf8ToText through the column names "utf8" and "text",
// which QFETCH must match exactly.
class TestCodePage : public QObject {
    Q_OBJECT
private slots:
    void utf8ToText_data();
    void utf8ToText();
    void roundTripThroughQString();
};

void TestCodePage::utf8ToText_data() {
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("ascii unchanged") << QByteArray("[00:01.00]hi") << QByteArray("[00:01.00]hi");
    QTest::newRow("Chinese gives its GBK bytes")
        << QByteArray("\xE4\xB8\xAD\xE6\x96\x87") << QByteArray("\xD6\xD0\xCE\xC4");
    QTest::newRow("emoji survives as a GB18030 four-byte form")
        << QByteArray("\xF0\x9F\x98\x80") << QByteArray("\x94\x39\xFC\x36");
    // Each invalid byte gives one replacement's encoding and the bytes after it are kept, so the
    // output can be longer than the input: three bytes in, six out.
    QTest::newRow("invalid byte becomes U+FFFD, rest kept") << QByteArray(
                                                                   "a\xFF"
                                                                   "b")
                                                            << QByteArray(
                                                                   "a\x84\x31\xA4\x37"
                                                                   "b");
    // The unfinished sequence at the end yields two replacements after "a", so nine bytes come out
    // of three.
    QTest::newRow("truncated sequence at the end")
        << QByteArray("a\xE4\xB8") << QByteArray("a\x84\x31\xA4\x37\x84\x31\xA4\x37");
    // The explicit size keeps the NUL inside the array, so this row shows that the conversion goes
    // by length, not by a terminator.
    QTest::newRow("zero byte kept") << QByteArray("a\0b", 3) << QByteArray("a\0b", 3);
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestCodePage::utf8ToText() {
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, text);
    QCOMPARE(Utf8ToText(utf8), text);
}

void TestCodePage::roundTripThroughQString() {
    // A character outside the BMP is a surrogate pair in QString, so both trips back must rejoin
    // it.
    const QString s = QStringLiteral("热歌 80后 粤语 \U0001F3B5 ~");
    const QByteArray text = StringToText(s);
    QCOMPARE(TextToString(text), s);
    QCOMPARE(TextToUtf8(text), s.toUtf8());
    // Bytes that are no GB18030 decode to U+FFFD, never cut the rest.
    QCOMPARE(TextToString(QByteArray("x\x81"
                                     "")),
             QStringLiteral("x\uFFFD"));
    // An unpaired surrogate cannot be encoded; it must not stop the conversion.
    QString lone = QStringLiteral("a");
    // A high surrogate with no low half; only the text around it is checked.
    lone.append(QChar(0xD800));
    lone.append(QLatin1Char('b'));
    const QByteArray encoded = StringToText(lone);
    QVERIFY(encoded.startsWith('a') && encoded.endsWith('b'));
}

QTEST_APPLESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
