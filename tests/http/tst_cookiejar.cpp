// The request object's cookie jar and cookie lookups, over fixed response header texts and end
// to end against a loopback server, and its text-between-markers helper.
#include <QTest>

#include <climits>
#include <optional>

#include "http/HttpRequest.h"
#include "http/RawRequestServer.h"
#include "platform/CodePage.h"
#include "support/LocalServer.h"

using lumora::HttpRequest;
using lumora::Text;

namespace {

// Rows written as UTF-8 literals go through Utf8ToText, so the input headers and the expected text
// of the Chinese rows are built the same way and compare byte for byte.
Text T(const char* utf8) {
    return lumora::Utf8ToText(utf8);
}

// A request object whose last response carried exactly `headers`, with a jar to start from.
class FixedResponse : public HttpRequest {
public:
    // Writing the inherited cookieJar directly gives UpdateCookieJar a known jar to start from,
    // with no earlier request needed.
    FixedResponse(Text headers, Text jar) : headers_(std::move(headers)) {
        cookieJar = std::move(jar);
    }
    // Each row feeds its fixed header text to the cookie methods through this override, so the
    // rows hold only if those methods read the headers by calling it.
    Text GetAllResponseHeaders() override { return headers_; }
    // Lets a row check the jar left stored on the object, not only what UpdateCookieJar returned.
    Text Jar() const { return cookieJar; }

private:
    Text headers_;
};

// Paired with the value "deleted" in a Set-Cookie line, this expiry date makes UpdateCookieJar
// drop the named entry.
const Text kExpired("Thu, 01 Jan 1970 00:00:00 GMT");

}  // namespace

class TestCookieJar : public QObject {
    Q_OBJECT
private slots:
    void updateCookieJar_data();
    void updateCookieJar();
    void getResponseCookie_data();
    void getResponseCookie();
    void getSetCookieLines_data();
    void getSetCookieLines();
    void textBetween_data();
    void textBetween();
    void jarRoundTripThroughServer();
    void cookieHeadersAsSentOnTheWire_data();
    void cookieHeadersAsSentOnTheWire();
};

// The jar is a run of "name=value;" entries. In the worked example, a keeps its place with the new
// value 5, c is added at the end and b is removed, so "a=1;b=2;" becomes "a=5;c=7;".
void TestCookieJar::updateCookieJar_data() {
    QTest::addColumn<Text>("jar");
    QTest::addColumn<Text>("headers");
    QTest::addColumn<Text>("expected");

    QTest::newRow("worked example: replace, add, delete")
        << Text("a=1;b=2;")
        << Text(
               "Content-Type: text/html\r\nSet-Cookie: a=5; path=/\r\nSet-Cookie: c=7\r\n"
               "Set-Cookie: b=deleted; expires=" +
               kExpired + "\r\n")
        << Text("a=5;c=7;");
    // Entries are matched by their whole name: "a" inside "ba=3;" is not entry a, so a=5 is added
    // after it and ba stays.
    QTest::newRow("a name inside a longer name is a cookie of its own")
        << Text("ba=3;") << Text("Set-Cookie: a=5\r\n") << Text("ba=3;a=5;");
    QTest::newRow("the longer name is found after the shorter")
        << Text("a=1;ba=3;") << Text("Set-Cookie: ba=4; path=/\r\n") << Text("a=1;ba=4;");
    // The "a=1" inside x's value is not read as an entry, so a=2 is added as a new entry and x
    // keeps its value.
    QTest::newRow("a value that reads like an entry is no entry")
        << Text("x=a=1;") << Text("Set-Cookie: a=2\r\n") << Text("x=a=1;a=2;");
    // A line with no "=" and a line whose name is empty are both skipped, and d=4 after them is
    // still added.
    QTest::newRow("a line without a name is passed over, later lines still count")
        << Text("") << Text("Set-Cookie: junk\r\nSet-Cookie: =x\r\nSet-Cookie: d=4\r\n")
        << Text("d=4;");
    // The name "x;y" holds the ";" that ends jar entries, so the line is skipped and the jar stays
    // "a=1;".
    QTest::newRow("a name the jar cannot hold is passed over")
        << Text("a=1;") << Text("Set-Cookie: x;y=2\r\n") << Text("a=1;");
    QTest::newRow("an empty value removes the entry")
        << Text("a=1;b=2;") << Text("Set-Cookie: a=; path=/\r\n") << Text("b=2;");
    QTest::newRow("deleting an unknown cookie changes nothing")
        << Text("a=1;") << Text("Set-Cookie: q=deleted; expires=" + kExpired + "\r\n")
        << Text("a=1;");
    // The jar reads only "Set-Cookie: " with its space, while GetResponseCookie also tries the
    // form without it; the wire row "without the space" expects an empty jar for the same reason.
    QTest::newRow("only the marker with its space is read")
        << Text("a=1;") << Text("Set-Cookie:z=1\r\n") << Text("a=1;");
    QTest::newRow("no cookie headers") << Text("a=1;") << Text("Server: x\r\n") << Text("a=1;");
    // Header names match in any case, but only as the whole name: "x-set-cookie" is passed over.
    // Values keep their case ("Five").
    QTest::newRow("header names in lower case, as HTTP/2 sends them; values as sent")
        << Text("a=1;")
        << Text(
               "content-type: text/html\r\nset-cookie: a=Five; path=/\r\nSET-COOKIE: c=7\r\n"
               "x-set-cookie: d=8\r\n")
        << Text("a=Five;c=7;");
    // A cookie line counts only when it ends in CR LF, so b=2 at the very end of the text is not
    // added.
    QTest::newRow("a cookie line without its line end is not taken")
        << Text("a=1;") << Text("Set-Cookie: b=2") << Text("a=1;");
    QTest::newRow("Chinese value kept byte for byte")
        << Text() << T("Set-Cookie: 歌=周杰伦; path=/\r\n") << T("歌=周杰伦;");
    QTest::newRow("nothing at all") << Text() << Text() << Text();
}

// The return value and the stored jar must both equal the expected jar.
void TestCookieJar::updateCookieJar() {
    QFETCH(Text, jar);
    QFETCH(Text, headers);
    QFETCH(Text, expected);

    FixedResponse request(headers, jar);
    QCOMPARE(request.UpdateCookieJar(), expected);
    QCOMPARE(request.Jar(), expected);
}

void TestCookieJar::getResponseCookie_data() {
    QTest::addColumn<Text>("headers");
    QTest::addColumn<Text>("name");
    QTest::addColumn<Text>("expected");

    // The lookup returns the cookie's value up to its ";" or, when there is none, up to the line
    // end. It tries "Set-Cookie: name=" first and "Set-Cookie:name=" only when that finds nothing.
    QTest::newRow("with a space after the colon")
        << Text("Server: x\r\nSet-Cookie: sid=abc; path=/\r\n") << Text("sid") << Text("abc");
    QTest::newRow("without the space: second attempt")
        << Text("Set-Cookie:sid=abc; path=/\r\n") << Text("sid") << Text("abc");
    // The spaced form wins even though the unspaced line comes first in the text, because it is
    // searched for first.
    QTest::newRow("with the space found first")
        << Text("Set-Cookie:sid=old;\r\nSet-Cookie: sid=new;\r\n") << Text("sid") << Text("new");
    QTest::newRow("name in no cookie header")
        << Text("Set-Cookie: sid=abc;\r\n") << Text("uid") << Text();
    // The name must directly follow the colon and space: looking up "a" does not match "ba=1".
    QTest::newRow("the name must follow the colon")
        << Text("Set-Cookie: ba=1;\r\n") << Text("a") << Text();
    QTest::newRow("no ';': the value ends at its line")
        << Text("Set-Cookie: a=1\r\nSet-Cookie: b=2; path=/\r\n") << Text("a") << Text("1");
    QTest::newRow("no ';' anywhere after it")
        << Text("Set-Cookie: a=1\r\n") << Text("a") << Text("1");
    QTest::newRow("empty value") << Text("Set-Cookie: a=; path=/\r\n") << Text("a") << Text();
    QTest::newRow("Chinese value")
        << T("Set-Cookie: n=周杰伦; path=/\r\n") << Text("n") << T("周杰伦");
    QTest::newRow("header name in lower case, value as sent")
        << Text("server: x\r\nset-cookie: sid=AbC; path=/\r\n") << Text("sid") << Text("AbC");
    QTest::newRow("header name in lower case, without the space")
        << Text("set-cookie:sid=AbC; path=/\r\n") << Text("sid") << Text("AbC");
    // As in the jar, "x-set-cookie" does not count as a cookie header even though its name ends in
    // "set-cookie".
    QTest::newRow("a header merely ending in the name is no cookie header")
        << Text("x-set-cookie: sid=AbC;\r\n") << Text("sid") << Text();
    QTest::newRow("no headers") << Text() << Text("a") << Text();
}

void TestCookieJar::getResponseCookie() {
    QFETCH(Text, headers);
    QFETCH(Text, name);
    QFETCH(Text, expected);

    // The jar is left empty, since lookups read only the response headers.
    FixedResponse request(headers, {});
    QCOMPARE(request.GetResponseCookie(name), expected);
}

void TestCookieJar::getSetCookieLines_data() {
    QTest::addColumn<Text>("headers");
    QTest::addColumn<Text>("expected");

    // GetSetCookieLines keeps each cookie line whole, in header order, with its CR LF and its
    // original case, and drops every other header.
    QTest::newRow("cookie lines in header order, with or without the space")
        << Text("Server: x\r\nSet-Cookie: a=1\r\nContent-Type: text/html\r\nSet-Cookie:b=2\r\n")
        << Text("Set-Cookie: a=1\r\nSet-Cookie:b=2\r\n");
    QTest::newRow("header names in any case, lines as sent")
        << Text("set-cookie: a=1\r\nX-Set-Cookie: c=3\r\nSET-COOKIE: b=Two\r\n")
        << Text("set-cookie: a=1\r\nSET-COOKIE: b=Two\r\n");
    QTest::newRow("no cookie headers") << Text("Server: x\r\n") << Text();
    QTest::newRow("no headers") << Text() << Text();
}

void TestCookieJar::getSetCookieLines() {
    QFETCH(Text, headers);
    QFETCH(Text, expected);

    FixedResponse request(headers, {});
    QCOMPARE(request.GetSetCookieLines(), expected);
}

// TextBetween returns the text between two markers and writes an end position. For "a[1]b": "[" is
// at 1, the value starts at 2, "]" is at 3, so the result is "1" and endPos is 4, one past the end
// marker's first byte ("END" at 9 gives 10). leftExtra moves the start left and rightExtra
// lengthens the cut. The value 99 marks an endPos left untouched.
void TestCookieJar::textBetween_data() {
    QTest::addColumn<Text>("text");
    QTest::addColumn<Text>("startMarker");
    QTest::addColumn<std::optional<Text>>("endMarker");
    QTest::addColumn<int>("startPos");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<int>("leftExtra");
    QTest::addColumn<int>("rightExtra");
    QTest::addColumn<Text>("expected");
    QTest::addColumn<int>("endPos");  // 99: left as it was

    const std::optional<Text> close("]");
    const std::optional<Text> omitted;
    QTest::newRow("between the markers")
        << Text("a[1]b") << Text("[") << close << 0 << false << 0 << 0 << Text("1") << 4;
    QTest::newRow("start marker missing: endPos untouched")
        << Text("a1]b") << Text("[") << close << 0 << false << 0 << 0 << Text() << 99;
    // When the end marker is missing, endPos becomes -1 rather than being left untouched.
    QTest::newRow("end marker missing: endPos -1")
        << Text("a[1b") << Text("[") << close << 0 << false << 0 << 0 << Text() << -1;
    // With no end marker the result runs to the end of the text, and endPos is 6, one more than
    // the text length of 5.
    QTest::newRow("end marker omitted: the rest; endPos length plus marker")
        << Text("a[123") << Text("[") << omitted << 0 << false << 0 << 0 << Text("123") << 6;
    // The end marker is searched for only after the start marker, so a "]" before the "[" is not
    // found.
    QTest::newRow("end marker only before the start marker")
        << Text("]a[1") << Text("[") << close << 0 << false << 0 << 0 << Text() << -1;
    QTest::newRow("markers next to each other")
        << Text("a[]b") << Text("[") << close << 0 << false << 0 << 0 << Text() << 3;
    // The search begins at startPos 2, which is past the first "[", so the second pair is read:
    // "2", ending with endPos 6.
    QTest::newRow("startPos passes the first pair")
        << Text("[1][2]") << Text("[") << close << 2 << false << 0 << 0 << Text("2") << 6;
    QTest::newRow("startPos past the end")
        << Text("[1]") << Text("[") << close << 10 << false << 0 << 0 << Text() << 99;
    // The value starts at 3; a leftExtra of 2 moves the start to 1, so the marker "<<" comes back
    // with the value.
    QTest::newRow("leftExtra of the marker's length takes the marker")
        << Text("a<<1]b") << Text("<<") << close << 0 << false << 2 << 0 << Text("<<1") << 5;
    QTest::newRow("rightExtra takes the end marker")
        << Text("a[1]b") << Text("[") << close << 0 << false << 0 << 1 << Text("1]") << 4;
    // A leftExtra of 5 moves the start to 2 - 5 = -3, before the text, so the result is empty;
    // endPos is still 4.
    QTest::newRow("start before the text")
        << Text("a[1]b") << Text("[") << close << 0 << false << 5 << 0 << Text() << 4;
    QTest::newRow("a length past the end is cut there")
        << Text("a[1]b") << Text("[") << close << 0 << false << 0 << 100 << Text("1]b") << 4;
    // A leftExtra of -1 moves the start to 3, the end marker's place, which leaves a length of 0.
    QTest::newRow("negative extras leave no length")
        << Text("a[1]b") << Text("[") << close << 0 << false << -1 << 0 << Text() << 4;
    // INT_MIN and INT_MAX as extras must give an empty result rather than wrap around into some
    // cut.
    QTest::newRow("extreme extras do not overflow")
        << Text("a[1]b") << Text("[") << close << 0 << false << INT_MIN << INT_MAX << Text() << 4;
    QTest::newRow("case ignored on request")
        << Text("xSTARTvalEND") << Text("start") << std::optional<Text>("end") << 0 << true << 0
        << 0 << Text("val") << 10;
    QTest::newRow("case counts otherwise")
        << Text("xSTARTvalEND") << Text("start") << std::optional<Text>("end") << 0 << false << 0
        << 0 << Text() << 99;
    QTest::newRow("no match on a second byte")
        << T("旦x]") << Text("\xa9") << close << 0 << false << 0 << 0 << Text() << 99;
}

void TestCookieJar::textBetween() {
    QFETCH(Text, text);
    QFETCH(Text, startMarker);
    QFETCH(std::optional<Text>, endMarker);
    QFETCH(int, startPos);
    QFETCH(bool, ignoreCase);
    QFETCH(int, leftExtra);
    QFETCH(int, rightExtra);
    QFETCH(Text, expected);
    QFETCH(int, endPos);

    HttpRequest request;
    // 99 is the marker value: a row that expects 99 proves TextBetween left the position
    // untouched.
    int written = 99;
    QCOMPARE(request.TextBetween(text, startMarker, endMarker, startPos, ignoreCase, &written,
                                 leftExtra, rightExtra),
             expected);
    QCOMPARE(written, endPos);
}

// One object carries its jar across three requests. The second response replaces a, adds c and
// deletes b. SendCookieJar then puts the jar in the request's Cookie header, and /echo sends it
// back as the body.
void TestCookieJar::jarRoundTripThroughServer() {
    lumora::test::LocalServer server;
    server.server().Get("/first", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "a=1; path=/");
        res.set_header("Set-Cookie", "b=2");
        res.set_content("first", "text/plain");
    });
    server.server().Get("/second", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "a=5; path=/");
        res.set_header("Set-Cookie", "c=7");
        res.set_header("Set-Cookie", "b=deleted; expires=Thu, 01 Jan 1970 00:00:00 GMT");
        res.set_content("second", "text/plain");
    });
    server.server().Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("Cookie"), "text/plain");
    });
    QVERIFY(server.Start());

    HttpRequest request;
    request.Open("GET", server.Url("/first"));
    request.Send();
    QCOMPARE(request.UpdateCookieJar(), Text("a=1;b=2;"));

    request.Open("GET", server.Url("/second"));
    request.Send();
    QCOMPARE(request.GetResponseCookie("a"), Text("5"));
    QCOMPARE(request.GetResponseCookie("c"), Text("7"));
    // The three headers set on /second must reach the client as three separate lines spelled
    // "Set-Cookie: ".
    QCOMPARE(request.GetSetCookieLines().count("Set-Cookie: "), 3);
    QCOMPARE(request.UpdateCookieJar(), Text("a=5;c=7;"));

    request.Open("GET", server.Url("/echo"));
    request.SendCookieJar();
    request.Send();
    QCOMPARE(request.GetResponseText(), Text("a=5;c=7;"));
}

void TestCookieJar::cookieHeadersAsSentOnTheWire_data() {
    QTest::addColumn<QByteArray>("cookieHeaders");
    QTest::addColumn<Text>("sid");
    QTest::addColumn<Text>("jar");

    QTest::newRow("with the space")
        << QByteArray("Set-Cookie: sid=abc; path=/\r\n") << Text("abc") << Text("sid=abc;");
    // The jar reads only the headers written with the space; the lookup finds both.
    QTest::newRow("without the space")
        << QByteArray("Set-Cookie:sid=abc; path=/\r\n") << Text("abc") << Text();
    // The ";" in the later X-Later header must not end the cookie: without a ";" on its own line,
    // the value stops at that line's end.
    QTest::newRow("without a ';'")
        << QByteArray("Set-Cookie: sid=abc\r\nX-Later: a;b\r\n") << Text("abc") << Text("sid=abc;");
    QTest::newRow("name in lower case, as HTTP/2 servers send it")
        << QByteArray("set-cookie: sid=AbC; path=/\r\n") << Text("AbC") << Text("sid=AbC;");
}

// Each row gives the response as raw text, status line and all, so the row sets the exact spelling
// of the cookie headers the client parses.
void TestCookieJar::cookieHeadersAsSentOnTheWire() {
    QFETCH(QByteArray, cookieHeaders);
    QFETCH(Text, sid);
    QFETCH(Text, jar);

    lumora::test::RawRequestServer server;
    QVERIFY(server.Start());
    // Content-Length 2 matches the "ok" body, and Connection: close ends the exchange after it.
    server.SetResponse("HTTP/1.1 200 OK\r\n" + cookieHeaders +
                       "Content-Length: 2\r\nConnection: close\r\n\r\nok");
    HttpRequest request;
    request.Open("GET", server.Url("/"));
    request.Send();
    QCOMPARE(request.GetStatus(), 200);
    QCOMPARE(request.GetResponseCookie("sid"), sid);
    QCOMPARE(request.UpdateCookieJar(), jar);
}

QTEST_GUILESS_MAIN(TestCookieJar)
#include "tst_cookiejar.moc"
