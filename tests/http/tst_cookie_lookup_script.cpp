// The request object's cookie lookup against the script it was first written as (a function
// Subs(t,s,e) run through the script engine object): the same value for a few thousand generated
// header texts mixing cookie lines, Chinese text, characters beyond the BMP, stray line ends and
// bytes that are not GB18030.
#include <QRandomGenerator>
#include <QTest>

#include "http/HttpRequest.h"
#include "platform/CodePage.h"
#include "scripting/ScriptEngine.h"

using lumora::Text;

namespace {

const char kSubsScript[] =
    "function Subs(t,s,e){var c=t.indexOf(s);if(c<0)return \"\";c+=s.length;"
    "var d=t.indexOf(e,c);if(d<0)return \"\";return t.substr(c,d-c);}";

// The lookup as the script did it: the cookie's line with and then without a space after the
// colon, cut at its ";".
Text LookupByScript(lumora::ScriptEngine& engine, const Text& headers, const Text& name) {
    const auto subs = [&](const Text& start) {
        return engine.Run("Subs", {headers, start, Text("\r\n")}).toByteArray();
    };
    Text line = subs("Set-Cookie: " + name + "=");
    if (line.isEmpty()) line = subs("Set-Cookie:" + name + "=");
    const int end = lumora::FindText(line, ";");
    return end > 0 ? line.left(end - 1) : line;
}

class FixedResponse : public lumora::HttpRequest {
public:
    explicit FixedResponse(Text headers) : headers_(std::move(headers)) {}
    Text GetAllResponseHeaders() override { return headers_; }

private:
    Text headers_;
};

Text Pick(QRandomGenerator& random, const QList<Text>& pieces) {
    return pieces.at(random.bounded(int(pieces.size())));
}

// Names and values: ASCII, Chinese, a character beyond the BMP, an undecodable byte, and a lead
// byte cut off by what follows.
QList<Text> Words() {
    return {"a",
            "ab",
            "sid",
            "",
            lumora::Utf8ToText("歌"),
            lumora::Utf8ToText("周杰伦"),
            lumora::Utf8ToText("🎵"),
            Text("\xff"),
            Text("\x81"),
            Text("\x81\x30"),
            "x y"};
}

// A few header lines: cookie lines (with or without the space, with or without attributes, a
// value that may itself hold "=" or words) and other headers, mostly ending in CR LF, sometimes
// in a lone CR or LF or in nothing.
Text GeneratedHeaders(QRandomGenerator& random) {
    const QList<Text> markers = {"Set-Cookie: ", "Set-Cookie:", "Set-Cookie:  ", "Server: "};
    const QList<Text> tails = {"", "; path=/", ";", "=", " ", "; x=1;"};
    const QList<Text> ends = {"\r\n", "\r\n", "\r\n", "\r", "\n", ""};
    Text headers;
    const int lines = random.bounded(0, 5);
    for (int l = 0; l < lines; ++l) {
        headers += Pick(random, markers) + Pick(random, Words()) + "=";
        for (int w = random.bounded(0, 3); w > 0; --w)
            headers += Pick(random, Words()) + Pick(random, tails);
        headers += Pick(random, ends);
    }
    return headers;
}

}  // namespace

class TestCookieLookupScript : public QObject {
    Q_OBJECT
private slots:
    void generatedHeadersAgree();
};

void TestCookieLookupScript::generatedHeadersAgree() {
    lumora::ScriptEngine engine;
    QVERIFY(engine.SetLanguage());
    engine.ExecuteStatement(kSubsScript);
    QCOMPARE(engine.GetError()->number, 0);

    QRandomGenerator random(20240612);
    int found = 0;
    for (int i = 0; i < 4000; ++i) {
        const Text headers = GeneratedHeaders(random);
        const Text name = Pick(random, Words());
        const Text byScript = LookupByScript(engine, headers, name);
        QCOMPARE(engine.GetError()->number, 0);
        const Text native = FixedResponse(headers).GetResponseCookie(name);
        if (native != byScript) {
            QFAIL(qPrintable(QStringLiteral("headers %1, name %2: native %3, script %4")
                                 .arg(QString::fromLatin1(headers.toHex(' ')),
                                      QString::fromLatin1(name.toHex(' ')),
                                      QString::fromLatin1(native.toHex(' ')),
                                      QString::fromLatin1(byScript.toHex(' ')))));
        }
        if (!byScript.isEmpty()) ++found;
    }
    // The generated texts must hold cookies often enough for the comparison to mean something.
    QVERIFY2(found > 200, qPrintable(QString::number(found)));
}

QTEST_GUILESS_MAIN(TestCookieLookupScript)
#include "tst_cookie_lookup_script.moc"
