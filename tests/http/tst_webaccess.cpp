// The one-call web access against servers on loopback that record what they received: a bare
// listener that keeps the request as sent, and the recording server for redirects.
#include <QTest>

#include "http/RawRequestServer.h"
#include "http/RecordingServer.h"
#include "http/WebAccess.h"
#include "platform/CodePage.h"

using namespace lumora;
using lumora::test::ClosedPortUrl;
using lumora::test::RawRequest;
using lumora::test::RawRequestServer;
using lumora::test::RecordingServer;

using OptionalText = std::optional<QByteArray>;
using OptionalInt = std::optional<int>;
using OptionalBool = std::optional<bool>;
// QTest::addColumn and QFETCH need the column types registered as metatypes, so these three make
// the std::optional aliases usable as data columns, which lets a row tell an omitted argument
// apart from an empty or zero one.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(OptionalInt)
Q_DECLARE_METATYPE(OptionalBool)

namespace {

// The User-Agent line the access is expected to send and write back by default; the header tests
// compare whole lines against it.
const QByteArray kUserAgentLine("User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
// mid(12) drops the 12 bytes of "User-Agent: " (10 for the name, 2 for ": "), leaving only the
// value.
const QByteArray kUserAgent = kUserAgentLine.mid(12);
// The identifier timeouts() hands to CreateComponentByProgId to get a component whose settings it
// can read back.
const QByteArray kProgId("WinHttp.WinHttpRequest.5.1");

// Builds a complete 200 answer for the raw server. headerLines is pasted in unchanged, so each of
// its lines must already end in CRLF. The length is counted from the body: Answer({}, "ok")
// carries "Content-Length: 2". "Connection: close" ends every exchange with the connection.
QByteArray Answer(const QByteArray& headerLines, const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\n" + headerLines +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

}  // namespace

// Tests the one-call access through its in-out argument structure. The network slots run against
// two loopback servers started once for the whole run. The slots after unreachable() call the
// string helpers directly.
class TestWebAccess : public QObject {
    Q_OBJECT
private slots:
    // Starts both servers once; every network slot relies on them listening.
    void initTestCase();
    // Runs before each test function and each data row, restoring the raw server's default answer.
    void init();

    void headerBlock_data();
    void headerBlock();
    void cookieHeader_data();
    void cookieHeader();
    void method_data();
    void method();
    void requestBody_data();
    void requestBody();
    void timeouts_data();
    void timeouts();
    void proxyAuthorization_data();
    void proxyAuthorization();
    void redirects_data();
    void redirects();
    void responseCookies_data();
    void responseCookies();
    // Has no data table: one case with a URL that is expected to fail.
    void unreachable();

    // From here on, no server is involved; only the helpers' return values and in-place edits are
    // checked.
    void mergeCookies_data();
    void mergeCookies();
    void removeDuplicates_data();
    void removeDuplicates();
    void headerAndCookieNames_data();
    void headerAndCookieNames();
    void base64_data();
    void base64();

private:
    // A bare listener that keeps the last request as received and counts its hits.
    // proxyAuthorization() also uses it as the proxy.
    RawRequestServer raw_;
    // Serves the redirect and its target, and counts the hits the redirect test compares.
    RecordingServer recording_;
};

void TestWebAccess::initTestCase() {
    // A QVERIFY failing in initTestCase stops the whole run, so no test runs against a server that
    // did not start.
    QVERIFY(raw_.Start());
    QVERIFY(recording_.Start());
}

void TestWebAccess::init() {
    // responseCookies() replaces the answer with Set-Cookie lines and a "body" body, so without
    // this reset a later test expecting "ok" would fail.
    raw_.SetResponse(Answer({}, "ok"));
}

// method is the index method_data() maps (0 GET, 1 POST). headers is the block handed in,
// completed is what a.headers holds afterwards, and sent is what the server saw.
void TestWebAccess::headerBlock_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<OptionalText>("headers");
    QTest::addColumn<QByteArrayList>("completed");  // the block's lines; "%URL%": the URL
    QTest::addColumn<QByteArrayList>("sent");       // lines of the names below, in order

    // Expected order when the block adds nothing of its own. Referer defaults to the request URL,
    // substituted for %URL% later.
    const QByteArrayList defaults{"Accept: */*", "Referer: %URL%", "Accept-Language: zh-cn",
                                  kUserAgentLine};
    const QByteArray formType("Content-Type: application/x-www-form-urlencoded");
    // The empty and the omitted block expect the same result, so an absent block is completed like
    // an empty one.
    QTest::newRow("empty block: the four defaults in order")
        << 0 << OptionalText("") << defaults << defaults;
    QTest::newRow("omitted block: the same four, written back")
        << 0 << OptionalText() << defaults << defaults;
    // A given Referer keeps its first place and stops the default Referer; the other three
    // defaults follow in their usual order.
    const QByteArrayList ownReferer{"Referer: http://ref.example/", "Accept: */*",
                                    "Accept-Language: zh-cn", kUserAgentLine};
    QTest::newRow("own Referer kept, defaults appended after it")
        << 0 << OptionalText("Referer: http://ref.example/") << ownReferer << ownReferer;
    // The written-back block keeps the given lines byte for byte: doubled spaces, the space before
    // the colon and the full-width spaces. The sent lines are trimmed. Accept-Language matches
    // after trimming, so no zh-cn line is added for it.
    QTest::newRow("names and values trimmed of half- and full-width spaces")
        << 0
        << OptionalText(
               "Accept:  text/html \r\nUser-Agent : probe\r\nAccept-Language:\xA1\xA1"
               "en")
        << QByteArrayList{"Accept:  text/html ", "User-Agent : probe",
                          "Accept-Language:\xA1\xA1"
                          "en",
                          "Referer: %URL%", kUserAgentLine}
        // The default User-Agent (its test wants "User-Agent:") replaces "probe" in place.
        << QByteArrayList{"Accept: text/html", kUserAgentLine, "Accept-Language: en",
                          "Referer: %URL%"};
    // A lowercase content-type on a POST is rewritten to "Content-Type" both in the block and on
    // the wire. Because a type is present, the form type is not added.
    const QByteArrayList plainType{"Content-Type: text/plain", "Accept: */*", "Referer: %URL%",
                                   "Accept-Language: zh-cn", kUserAgentLine};
    QTest::newRow("POST: content-type normalised, no second one")
        << 1 << OptionalText("content-type: text/plain") << plainType << plainType;
    // A POST with no type gets the form type as a fifth line after the four defaults.
    QTest::newRow("POST without a type: the form type appended")
        << 1 << OptionalText("") << defaults + QByteArrayList{formType}
        << defaults + QByteArrayList{formType};
    // Copies plainType and changes only its first line, because a GET keeps the given spelling and
    // gets no added type.
    QByteArrayList lowerType = plainType;
    lowerType[0] = "content-type: text/plain";
    QTest::newRow("GET: content-type left as written")
        << 0 << OptionalText("content-type: text/plain") << lowerType << lowerType;
}

void TestWebAccess::headerBlock() {
    QFETCH(int, method);
    QFETCH(OptionalText, headers);
    QFETCH(QByteArrayList, completed);
    QFETCH(QByteArrayList, sent);

    // WebAccessArguments is read and written: the call fills status and rewrites headers, so each
    // row uses a fresh one.
    WebAccessArguments a;
    a.url = raw_.Url("/block");
    a.method = method;
    a.headers = headers;
    QCOMPARE(WebAccess(a), QByteArray("ok"));
    QCOMPARE(a.status, 200);
    // The completed block is joined with CRLF and has no trailing CRLF. %URL% is replaced with the
    // real URL, whose port the raw server fixes only at run time.
    QCOMPARE(a.headers, OptionalText(completed.join("\r\n").replace("%URL%", a.url)));
    // sent is the fetched local copy, so editing it in place leaves the data table untouched.
    for (QByteArray& line : sent)
        line.replace("%URL%", a.url);
    // Only these five names are picked, so any other header lines the request carries do not
    // affect the comparison.
    QCOMPARE(raw_.Last().LinesNamed(
                 {"Accept", "Referer", "Accept-Language", "User-Agent", "Content-Type"}),
             sent);
}

void TestWebAccess::cookieHeader_data() {
    QTest::addColumn<OptionalText>("cookies");
    QTest::addColumn<QByteArrayList>("sent");

    // Distinguishes three cases: absent means no Cookie line, empty means a bare "Cookie:" line,
    // given means the text as it stands.
    QTest::newRow("omitted: no Cookie header") << OptionalText() << QByteArrayList{};
    QTest::newRow("given empty: an empty Cookie header")
        << OptionalText("") << QByteArrayList{"Cookie:"};
    QTest::newRow("given: sent as they stand")
        << OptionalText("a=1; b=2") << QByteArrayList{"Cookie: a=1; b=2"};
}

void TestWebAccess::cookieHeader() {
    QFETCH(OptionalText, cookies);
    QFETCH(QByteArrayList, sent);

    WebAccessArguments a;
    a.url = raw_.Url("/cookie");
    a.cookies = cookies;
    // The body is not checked; the status shows the exchange completed before the recorded line is
    // read.
    WebAccess(a);
    QCOMPARE(a.status, 200);
    QCOMPARE(raw_.Last().LinesNamed({"Cookie"}), sent);
}

// The method is an index into the names table below; omitted and out-of-range values are expected
// to give GET.
void TestWebAccess::method_data() {
    QTest::addColumn<OptionalInt>("method");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("omitted: GET") << OptionalInt() << QByteArray("GET");
    // The table order is the mapping under test; for example, the row "3: PUT" expects index 3 to
    // go out as PUT.
    const char* const names[] = {"GET",     "POST",   "HEAD",  "PUT",
                                 "OPTIONS", "DELETE", "TRACE", "CONNECT"};
    for (int i = 0; i < 8; ++i) {
        QTest::addRow("%d: %s", i, names[i]) << OptionalInt(i) << QByteArray(names[i]);
    }
    // 9 lies past the last index (7, CONNECT) and -1 lies below the first. Neither fails; both
    // fall back to GET.
    QTest::newRow("9: GET") << OptionalInt(9) << QByteArray("GET");
    QTest::newRow("-1: GET") << OptionalInt(-1) << QByteArray("GET");
}

void TestWebAccess::method() {
    QFETCH(OptionalInt, method);
    QFETCH(QByteArray, sent);

    WebAccessArguments a;
    a.url = raw_.Url("/method");
    a.method = method;
    WebAccess(a);
    QCOMPARE(a.status, 200);
    // The whole request line is compared, so the path and HTTP/1.1 are fixed as well as the
    // method.
    QCOMPARE(raw_.Last().requestLine, sent + " /method HTTP/1.1");
}

void TestWebAccess::requestBody_data() {
    QTest::addColumn<OptionalText>("body");
    QTest::addColumn<OptionalText>("bodyBytes");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("text body") << OptionalText("x=1&y=2") << OptionalText()
                               << QByteArray("x=1&y=2");
    // The text body is given in the form Utf8ToText produces, and the server must receive the
    // UTF-8 bytes of the literal.
    QTest::newRow("text body goes out in UTF-8")
        << OptionalText(Utf8ToText("歌曲")) << OptionalText() << QByteArray("歌曲");
    // The explicit length 3 keeps the embedded zero byte; QByteArray built from a plain C string
    // would stop at the zero.
    QTest::newRow("bodyBytes sent instead of the text body")
        << OptionalText("ignored") << OptionalText(QByteArray("\x00\x01\xFF", 3))
        << QByteArray("\x00\x01\xFF", 3);
    // An empty bodyBytes counts as not given, so the text body is sent instead.
    QTest::newRow("empty bodyBytes: the text body")
        << OptionalText("x=1") << OptionalText(QByteArray()) << QByteArray("x=1");
    QTest::newRow("both omitted: no body") << OptionalText() << OptionalText() << QByteArray();
}

void TestWebAccess::requestBody() {
    QFETCH(OptionalText, body);
    QFETCH(OptionalText, bodyBytes);
    QFETCH(QByteArray, sent);

    WebAccessArguments a;
    a.url = raw_.Url("/body");
    // Every row uses method 1 (POST) so that a body can go out.
    a.method = 1;
    a.body = body;
    a.bodyBytes = bodyBytes;
    WebAccess(a);
    QCOMPARE(a.status, 200);
    const RawRequest last = raw_.Last();
    QCOMPARE(last.body, sent);
    // Content-Length must match the bytes sent: 6 for the two three-byte UTF-8 characters, 3 for
    // the raw bytes, and 0 when no body is sent.
    QCOMPARE(last.LinesNamed({"Content-Length"}),
             QByteArrayList{"Content-Length: " + QByteArray::number(sent.size())});
}

void TestWebAccess::timeouts_data() {
    QTest::addColumn<OptionalInt>("timeout");
    // Omitted, zero and negative values other than -1 all mean 15 s; a positive value n gives n ×
    // 1000 ms for all four timeouts.
    QTest::addColumn<QList<int>>("after");  // resolve, connect, send, receive in ms

    QTest::newRow("omitted: 15 s each") << OptionalInt() << QList<int>{15000, 15000, 15000, 15000};
    QTest::newRow("0: 15 s each") << OptionalInt(0) << QList<int>{15000, 15000, 15000, 15000};
    QTest::newRow("-7: 15 s each") << OptionalInt(-7) << QList<int>{15000, 15000, 15000, 15000};
    QTest::newRow("5: 5 s each") << OptionalInt(5) << QList<int>{5000, 5000, 5000, 5000};
    // -1 leaves the component's own values alone. The four distinct values preset below show that
    // none was overwritten and that their order is kept.
    QTest::newRow("-1: left alone") << OptionalInt(-1) << QList<int>{1111, 2222, 3333, 4444};
}

void TestWebAccess::timeouts() {
    QFETCH(OptionalInt, timeout);
    QFETCH(QList<int>, after);

    // A component of the test's own, so that its settings can be read afterwards.
    const auto component = CreateComponentByProgId(kProgId);
    // A null component means the identifier could not be created; the row stops here.
    QVERIFY(component);
    // The preset values that the -1 row expects to find unchanged afterwards.
    QVERIFY(component->SetTimeouts(1111, 2222, 3333, 4444));
    WebAccessArguments a;
    a.url = raw_.Url("/timeout");
    a.timeout = timeout;
    // A component given here is the one the call must use, which the Status() check below
    // confirms.
    a.component = component;
    QCOMPARE(WebAccess(a), QByteArray("ok"));
    QCOMPARE(component->Status(), 200);  // the exchange ran on the given component
    const HttpRequestComponent::Settings s = component->CurrentSettings();
    QCOMPARE(
        (QList<int>{s.resolveTimeoutMs, s.connectTimeoutMs, s.sendTimeoutMs, s.receiveTimeoutMs}),
        after);
    QCOMPARE(component->Option(4).toInt(), 0x3300);  // certificate errors ignored
}

void TestWebAccess::proxyAuthorization_data() {
    QTest::addColumn<bool>("viaProxy");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<OptionalText>("user");
    QTest::addColumn<OptionalText>("password");
    QTest::addColumn<OptionalInt>("mode");
    QTest::addColumn<QByteArray>("requestLine");  // "%URL%": the raw server's /direct
    QTest::addColumn<QByteArrayList>("sent");

    // .invalid is a reserved domain that never resolves, so the request can only reach anything
    // through the proxy, which sees the absolute URL in its request line.
    const QByteArray upstream("http://lumora-upstream.invalid/p");
    const QByteArray viaProxy("GET http://lumora-upstream.invalid/p HTTP/1.1");
    const QByteArrayList basic{"Proxy-Authorization: Basic dXNlcjpzZWNyZXQ="};  // user:secret
    QTest::newRow("mode omitted: Basic credentials to the proxy")
        << true << upstream << OptionalText("user") << OptionalText("secret") << OptionalInt()
        << viaProxy << basic;
    QTest::newRow("mode 1: Basic credentials to the proxy")
        << true << upstream << OptionalText("user") << OptionalText("secret") << OptionalInt(1)
        << viaProxy << basic;
    // Without a password the credentials are the user name followed by a colon.
    QTest::newRow("no password: user and colon")
        << true << upstream << OptionalText("user") << OptionalText() << OptionalInt() << viaProxy
        << QByteArrayList{"Proxy-Authorization: Basic dXNlcjo="};
    // Mode 2 sends nothing even when a user and a password are both given.
    QTest::newRow("mode 2: no credentials")
        << true << upstream << OptionalText("user") << OptionalText("secret") << OptionalInt(2)
        << viaProxy << QByteArrayList{};
    // Without a user, nothing is sent even in mode 1.
    QTest::newRow("no user: no credentials")
        << true << upstream << OptionalText() << OptionalText("secret") << OptionalInt(1)
        << viaProxy << QByteArrayList{};
    // With no proxy, the credentials never reach the origin server. The target stays empty because
    // the URL is the raw server's /direct.
    QTest::newRow("no proxy: no credentials to the server")
        << false << QByteArray() << OptionalText("user") << OptionalText("secret") << OptionalInt(1)
        << QByteArray("GET /direct HTTP/1.1") << QByteArrayList{};
    // For https, the only request the raw server is expected to see is the tunnel's CONNECT to
    // port 443, and that request carries the credentials.
    QTest::newRow("https through the proxy: credentials on the tunnel's CONNECT")
        << true << QByteArray("https://lumora-upstream.invalid/p") << OptionalText("user")
        << OptionalText("secret") << OptionalInt(1)
        << QByteArray("CONNECT lumora-upstream.invalid:443 HTTP/1.1") << basic;
}

void TestWebAccess::proxyAuthorization() {
    QFETCH(bool, viaProxy);
    QFETCH(QByteArray, target);
    QFETCH(OptionalText, user);
    QFETCH(OptionalText, password);
    QFETCH(OptionalInt, mode);
    QFETCH(QByteArray, requestLine);
    QFETCH(QByteArrayList, sent);

    // The raw server plays the proxy; the upstream host does not exist.
    WebAccessArguments a;
    // Through the proxy, the target goes in as the URL and the raw server's host and port go in as
    // the proxy.
    a.url = viaProxy ? target : raw_.Url("/direct");
    if (viaProxy) a.proxy = raw_.HostPort();
    a.proxyUser = user;
    a.proxyPassword = password;
    a.proxyAuthMode = mode;
    // Counting hits before and after shows exactly one request arrived, so Last() belongs to this
    // row.
    const int before = raw_.Hits();
    // The result is ignored; only what reached the proxy is checked.
    WebAccess(a);
    QCOMPARE(raw_.Hits() - before, 1);
    const RawRequest last = raw_.Last();
    QCOMPARE(last.requestLine, requestLine);
    QCOMPARE(last.LinesNamed({"Proxy-Authorization"}), sent);
}

void TestWebAccess::redirects_data() {
    QTest::addColumn<OptionalBool>("noRedirect");
    QTest::addColumn<int>("status");
    // requests is the number of hits on the recording server: 2 when the 302 is followed (the
    // redirect and its target), 1 when it is not.
    QTest::addColumn<int>("requests");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("omitted: followed") << OptionalBool() << 200 << 2 << QByteArray("ok");
    QTest::newRow("false: followed") << OptionalBool(false) << 200 << 2 << QByteArray("ok");
    // With noRedirect set, the 302 itself comes back with an empty body.
    QTest::newRow("true: the 302 itself") << OptionalBool(true) << 302 << 1 << QByteArray();
}

void TestWebAccess::redirects() {
    QFETCH(OptionalBool, noRedirect);
    QFETCH(int, status);
    QFETCH(int, requests);
    QFETCH(QByteArray, body);

    WebAccessArguments a;
    a.url = recording_.Url("/redirect");
    a.noRedirect = noRedirect;
    const int before = recording_.Hits();
    const Bytes received = WebAccess(a);
    QCOMPARE(a.status, status);
    QCOMPARE(recording_.Hits() - before, requests);
    QCOMPARE(received, body);
    // returnedHeaders belong to the last response: the target's "X-Test: one" when the redirect is
    // followed, and the 302's Location when it is not.
    QVERIFY(
        a.returnedHeaders.contains(status == 302 ? "Location: /headers\r\n" : "X-Test: one\r\n"));
}

void TestWebAccess::responseCookies_data() {
    QTest::addColumn<QByteArray>("headerLines");
    QTest::addColumn<OptionalText>("cookies");
    QTest::addColumn<OptionalBool>("merge");
    QTest::addColumn<QByteArray>("returned");
    QTest::addColumn<OptionalText>("cookiesAfter");

    // Three Set-Cookie lines, the last one a deletion. Attributes after the first semicolon are
    // expected to be dropped.
    const QByteArray setting =
        "Set-Cookie: a=5; Path=/\r\nSet-Cookie: c=7\r\nSet-Cookie: b=deleted; Max-Age=0\r\n";
    // Without merging, the returned cookies keep the deleted one. a.cookies stays absent because
    // none was given.
    QTest::newRow("collected without attributes, in order")
        << setting << OptionalText() << OptionalBool() << QByteArray("a=5; c=7; b=deleted")
        << OptionalText();
    // Merging with "a=1; b=2": a takes the new value, b is removed by "deleted" and c joins. The
    // returned cookies and a.cookies then both hold the merged text.
    QTest::newRow("merged with the cookies given")
        << setting << OptionalText("a=1; b=2") << OptionalBool() << QByteArray("a=5; c=7")
        << OptionalText("a=5; c=7");
    // With merging off, returnedCookies holds the raw collection and a.cookies stays as given.
    QTest::newRow("merge switched off: cookies left as given")
        << setting << OptionalText("a=1; b=2") << OptionalBool(false)
        << QByteArray("a=5; c=7; b=deleted") << OptionalText("a=1; b=2");
    // Even with no Set-Cookie line, the given cookies are cleaned: spaces around = removed, the
    // repeated x=1 dropped, the deleted z and the trailing empty piece gone.
    QTest::newRow("no cookies set: the given ones cleaned")
        << QByteArray("X-Other: 1\r\n") << OptionalText("x=1; y = 2; x=1; z=deleted;")
        << OptionalBool() << QByteArray("x=1; y=2") << OptionalText("x=1; y=2");
    QTest::newRow("no cookies set, none given: empty")
        << QByteArray("X-Other: 1\r\n") << OptionalText() << OptionalBool() << QByteArray()
        << OptionalText();
    // The match is case-sensitive and needs "Set-Cookie: " exactly, so the lowercase, spaceless
    // and prefixed lines are all skipped.
    QTest::newRow("only lines named exactly Set-Cookie followed by a space count")
        << QByteArray(
               "set-cookie: l=1\r\nSet-Cookie:n=2\r\nX-Set-Cookie: x=3\r\n"
               "Set-Cookie: kept=4\r\n")
        << OptionalText() << OptionalBool() << QByteArray("kept=4") << OptionalText();
    // The value is trimmed of half- and full-width spaces on both sides before the attributes are
    // cut off.
    QTest::newRow("value trimmed, full-width spaces too")
        << QByteArray("Set-Cookie:  n=v\xA1\xA1 ; path=/\r\nSet-Cookie: \xA1\xA1m=w \r\n")
        << OptionalText() << OptionalBool() << QByteArray("n=v; m=w") << OptionalText();
}

void TestWebAccess::responseCookies() {
    QFETCH(QByteArray, headerLines);
    QFETCH(OptionalText, cookies);
    QFETCH(OptionalBool, merge);
    QFETCH(QByteArray, returned);
    QFETCH(OptionalText, cookiesAfter);

    // This answer holds only for this row; init() restores the default before the next one.
    raw_.SetResponse(Answer(headerLines, "body"));
    WebAccessArguments a;
    a.url = raw_.Url("/cookies");
    a.cookies = cookies;
    a.mergeCookies = merge;
    QCOMPARE(WebAccess(a), QByteArray("body"));
    // The server's lines come first and unchanged, in order and with their CRLFs; Answer's own
    // lines follow them.
    QVERIFY(a.returnedHeaders.startsWith(headerLines));
    QCOMPARE(a.returnedCookies, returned);
    QCOMPARE(a.cookies, cookiesAfter);
}

void TestWebAccess::unreachable() {
    WebAccessArguments a;
    // The URL from ClosedPortUrl is expected to fail, so every output field can be checked on
    // failure.
    a.url = ClosedPortUrl() + "song.mp3";
    a.cookies = "a=1; a=1";
    a.headers = "";
    // The stale values show that the outputs are overwritten on failure rather than left as they
    // were.
    a.returnedHeaders = "stale";
    a.returnedCookies = "stale";
    a.status = 99;
    QCOMPARE(WebAccess(a), QByteArray());
    QCOMPARE(a.status, 0);
    QCOMPARE(a.returnedHeaders, QByteArray());
    // The given cookies are still cleaned into returnedCookies, losing the repeated a=1, even
    // though no response arrived.
    QCOMPARE(a.returnedCookies, QByteArray("a=1"));
    // The header block is completed before anything is sent, so it holds the defaults even though
    // the request failed.
    QVERIFY(a.headers->startsWith("Accept: */*\r\nReferer: " + a.url));
}

void TestWebAccess::mergeCookies_data() {
    QTest::addColumn<QByteArray>("cookies");
    QTest::addColumn<QByteArray>("newCookies");
    QTest::addColumn<QByteArray>("merged");
    // MergeCookies edits both arguments: cookies becomes the merged result, and newCookies is
    // rewritten in the compact form shown by newAfter.
    QTest::addColumn<QByteArray>("newAfter");

    // newAfter keeps the deleted entry but joins with bare semicolons, with no spaces.
    QTest::newRow("new values win, deleted ones go, new ones join")
        << QByteArray("a=1; b=2") << QByteArray("a=5; c=7; b=deleted") << QByteArray("a=5; c=7")
        << QByteArray("a=5;c=7;b=deleted");
    // New cookies come first; old ones the response did not touch follow in their original order.
    QTest::newRow("old ones the response left alone follow in their order")
        << QByteArray("x=1;y=2;z=3") << QByteArray("y=9") << QByteArray("y=9; x=1; z=3")
        << QByteArray("y=9");
    QTest::newRow("names compared trimmed and case-sensitively")
        << QByteArray("A=1") << QByteArray("a=2") << QByteArray("a=2; A=1") << QByteArray("a=2");
    // The full-width space inside the name is removed, so "k\xA1\xA1=1" merges to "k=1".
    QTest::newRow("full-width spaces removed like spaces")
        << QByteArray("k\xA1\xA1=1") << QByteArray("") << QByteArray("k=1") << QByteArray();
    // An item without = is its own name, so the new "flag" replaces the old one in place.
    QTest::newRow("an item without = is named by itself")
        << QByteArray("flag;a=1") << QByteArray("flag") << QByteArray("flag; a=1")
        << QByteArray("flag");
    // Repeated empty pieces count as duplicates, so one empty piece stays, at the place of the
    // first.
    QTest::newRow("empty pieces between two ; stay, once")
        << QByteArray("a=1;;b=2;;") << QByteArray() << QByteArray("a=1; ; b=2") << QByteArray();
    QTest::newRow("both empty") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
}

void TestWebAccess::mergeCookies() {
    QFETCH(QByteArray, cookies);
    QFETCH(QByteArray, newCookies);
    QFETCH(QByteArray, merged);
    QFETCH(QByteArray, newAfter);

    // The return value and the rewritten first argument must agree.
    QCOMPARE(MergeCookies(cookies, newCookies), merged);
    QCOMPARE(cookies, merged);
    QCOMPARE(newCookies, newAfter);
}

void TestWebAccess::removeDuplicates_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("separator");
    // The separator is a whole string, such as "; ", and the first occurrence of each item keeps
    // its place.
    QTest::addColumn<QByteArray>("kept");

    QTest::newRow("repeats after the first dropped")
        << QByteArray("a; b; a; c; b") << QByteArray("; ") << QByteArray("a; b; c");
    QTest::newRow("case-sensitive") << QByteArray("a,A,a") << QByteArray(",") << QByteArray("a,A");
    QTest::newRow("empty text") << QByteArray() << QByteArray(",") << QByteArray();
    // The comma after \xB0 belongs to that double-byte character, so only the middle comma splits
    // the text. The two halves are equal, and one is kept.
    QTest::newRow("separator inside a double-byte character is no separator")
        << QByteArray("\xB0\x2C,\xB0\x2C") << QByteArray(",") << QByteArray("\xB0\x2C");
}

void TestWebAccess::removeDuplicates() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, kept);
    QCOMPARE(RemoveDuplicates(text, separator), kept);
}

void TestWebAccess::headerAndCookieNames_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("headerName");
    QTest::addColumn<QByteArray>("headerValue");
    QTest::addColumn<QByteArray>("cookieName");

    // HeaderName and HeaderValue split at the first colon. CookieName takes the trimmed text
    // before the first =, or the whole trimmed text when there is no =.
    QTest::newRow("name and value split at the first colon")
        << QByteArray("Referer: http://a/b") << QByteArray("Referer") << QByteArray("http://a/b")
        << QByteArray("Referer: http://a/b");
    QTest::newRow("half- and full-width spaces trimmed")
        << QByteArray(" \xA1\xA1X-A \xA1\xA1: \xA1\xA1 v=1 \xA1\xA1") << QByteArray("X-A")
        << QByteArray("v=1") << QByteArray("X-A \xA1\xA1: \xA1\xA1 v");
    QTest::newRow("no colon: empty name and value")
        << QByteArray("name=value") << QByteArray() << QByteArray() << QByteArray("name");
    // \xC4\xA1 forms one character, leaving a lone \xA1, so the last two bytes are no full-width
    // space and the value stays as it is.
    QTest::newRow("A1 A1 across a character boundary is kept")
        << QByteArray("k:\xC4\xA1\xA1") << QByteArray("k") << QByteArray("\xC4\xA1\xA1")
        << QByteArray("k:\xC4\xA1\xA1");
    // After trimming, the name and value are empty, and CookieName is left with just the colon.
    QTest::newRow("only spaces: empty")
        << QByteArray(" \xA1\xA1 : \xA1\xA1") << QByteArray() << QByteArray() << QByteArray(":");
    // Only half- and full-width spaces are trimmed; tabs stay at both ends.
    QTest::newRow("tabs are no spaces") << QByteArray("\tn\t: v\t") << QByteArray("\tn\t")
                                        << QByteArray("v\t") << QByteArray("\tn\t: v\t");
}

void TestWebAccess::headerAndCookieNames() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, headerName);
    QFETCH(QByteArray, headerValue);
    QFETCH(QByteArray, cookieName);

    QCOMPARE(HeaderName(text), headerName);
    QCOMPARE(HeaderValue(text), headerValue);
    QCOMPARE(CookieName(text), cookieName);
}

void TestWebAccess::base64_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    // Padding follows the length modulo 3: one leftover byte gives two =, two give one =, none
    // gives no padding.
    QTest::newRow("one byte over: two =") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("two bytes over: one =") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("multiple of three: no =") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    QTest::newRow("the alphabet's last two") << QByteArray("\xFB\xFF\xBF") << QByteArray("+/+/");
    // Two zero bytes are 16 bits, giving three "A" characters for 18 bits plus one =.
    QTest::newRow("zero bytes") << QByteArray(2, '\0') << QByteArray("AAA=");
}

void TestWebAccess::base64() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(Base64Encode(bytes), text);
}

// Builds main with a QCoreApplication rather than a GUI application, enough for these tests.
QTEST_GUILESS_MAIN(TestWebAccess)
#include "tst_webaccess.moc"
