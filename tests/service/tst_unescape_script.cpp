// The native escape conversion against the stored script that defines it, run through the
// script engine: the same result for the documented cases and for a few thousand generated
// mixes of backslashes, percent signs, u, hexadecimal digits, ASCII and Chinese text.
#include <QRandomGenerator>
#include <QTest>

#include "platform/CodePage.h"
#include "scripting/ScriptEngine.h"
#include "service/Extract.h"
#include "service/UnescapeScript.h"

using lumora::Text;

namespace {

Text T(const char* utf8) {
    return lumora::Utf8ToText(utf8);
}

// One generated input: a random run of pieces, each an escape (complete, short or broken) or a
// plain character.
Text GeneratedInput(QRandomGenerator& random) {
    static const char kHex[] = "0123456789abcdefABCDEF";
    static const char* const kChinese[] = {"周", "杰", "伦", "山", "间",
                                           "晚", "风", "歌", "词", "🎵"};
    static const char kAscii[] = "abcxyzUu019 /\"';:{}%\\";
    const auto hex = [&](int count) {
        Text digits;
        for (int i = 0; i < count; ++i)
            digits += kHex[random.bounded(int(sizeof kHex) - 1)];
        return digits;
    };
    Text input;
    const int pieces = random.bounded(0, 16);
    for (int p = 0; p < pieces; ++p) {
        const char* lead = random.bounded(2) == 0 ? "\\" : "%";
        switch (random.bounded(8)) {
            case 0:
                input += lead + Text("u") + hex(4);
                break;
            case 1:  // high or low surrogate halves, alone or in pairs
                input += lead + Text("ud") + "89ac"[random.bounded(4)] + hex(2);
                break;
            case 2:
                input += lead + hex(2);
                break;
            case 3:  // short or broken escapes
                input += lead + Text("u") + hex(random.bounded(0, 4));
                break;
            case 4:
                input += lead + hex(1);
                break;
            case 5:
                input += T(kChinese[random.bounded(int(std::size(kChinese)))]);
                break;
            default:
                input += kAscii[random.bounded(int(sizeof kAscii) - 1)];
                break;
        }
    }
    return input;
}

}  // namespace

class TestUnescapeScript : public QObject {
    Q_OBJECT
private slots:
    void scriptIsStoredAsFiveLines();
    void documentedCases_data();
    void documentedCases();
    void generatedInputsAgree();
};

void TestUnescapeScript::scriptIsStoredAsFiveLines() {
    const Text script = lumora::UnescapeScript();
    QCOMPARE(script.size(), 506);
    QCOMPARE(script.split('\n').size(), 5);
    QCOMPARE(script.count("\r\n"), 4);
    QVERIFY(!script.endsWith("\r\n"));
}

void TestUnescapeScript::documentedCases_data() {
    QTest::addColumn<Text>("input");
    QTest::addColumn<Text>("expected");
    QTest::newRow("three escapes become three Chinese characters")
        << Text(R"(\u5468\u6770\u4F26)") << T("周杰伦");
    QTest::newRow("backslash slash becomes %/") << Text(R"(AC\/DC)") << Text("AC%/DC");
    QTest::newRow("backslash quote becomes %\"") << Text(R"(\"x\")") << Text(R"(%"x%")");
    QTest::newRow("two backslashes become %%") << Text(R"(a\\b)") << Text("a%%b");
    QTest::newRow("text without backslashes unchanged") << T("晚风 abc") << T("晚风 abc");
    QTest::newRow("percent and two hex digits decoded") << Text("x%41y") << Text("xAy");
    QTest::newRow("percent u and four hex digits decoded") << Text("%u5c71") << T("山");
    QTest::newRow("lone percent stays") << Text("50% off") << Text("50% off");
    QTest::newRow("empty") << Text() << Text();
}

void TestUnescapeScript::documentedCases() {
    QFETCH(Text, input);
    QFETCH(Text, expected);
    QCOMPARE(lumora::UnescapeUnicodeByScript(input), expected);
    QCOMPARE(lumora::UnescapeUnicode(input), expected);
}

void TestUnescapeScript::generatedInputsAgree() {
    // One engine loaded with the stored script serves every input: a fresh engine per call (the
    // way documentedCases goes) would only repeat the same definitions, at about 10 ms a call.
    lumora::ScriptEngine engine;
    QVERIFY(engine.SetLanguage());
    engine.ExecuteStatement(lumora::UnescapeScript());
    QCOMPARE(engine.GetError()->number, 0);

    QRandomGenerator random(20240611);
    for (int i = 0; i < 4000; ++i) {
        const Text input = GeneratedInput(random);
        const Text byScript = engine.Run("UnUnicode", {input}).toByteArray();
        QCOMPARE(engine.GetError()->number, 0);
        const Text native = lumora::UnescapeUnicode(input);
        if (native != byScript) {
            QFAIL(qPrintable(QStringLiteral("input %1: native %2, script %3")
                                 .arg(lumora::TextToString(input), lumora::TextToString(native),
                                      lumora::TextToString(byScript))));
        }
    }
}

QTEST_GUILESS_MAIN(TestUnescapeScript)
#include "tst_unescape_script.moc"
