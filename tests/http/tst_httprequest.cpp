// The HTTP request object and its component, against a real server on loopback.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>

#include "http/HttpRequest.h"
#include "http/RecordingServer.h"

using namespace lumora;
using lumora::test::ClosedPortUrl;
using lumora::test::RecordingServer;

namespace {

// "op\targ\targ" rows of the header table.
void RunHeaderCall(HttpRequest& request, const QByteArray& call, const QByteArray& url) {
    // Rows are tab-separated: the op comes first, then its arguments. An op the if-chain below
    // does not name does nothing.
    const QList<QByteArray> parts = call.split('\t');
    const QByteArray& op = parts[0];
    if (op == "open") {
        // Open with no method: the url-only row of methodAndBody shows this sends a GET.
        request.Open(std::nullopt, url);
    } else if (op == "header") {
        request.SetRequestHeader(parts[1], parts[2]);
    } else if (op == "form") {
        request.SetFormHeaders(parts[1]);
    } else if (op == "range") {
        request.SetRange(parts[1]);
    } else if (op == "cookie") {
        request.SetCookie(parts[1]);
    }
}

}  // namespace

class TestHttpRequest : public QObject {
    Q_OBJECT
private slots:
    // Starts one recording server that all test functions share, and writes a local file whose
    // file URL lets silentFailures check that non-HTTP schemes are refused.
    void initTestCase();

    void methodAndBody_data();
    void methodAndBody();
    void requestHeaders_data();
    void requestHeaders();
    void responseReaders_data();
    void responseReaders();
    void responseTextByCharset_data();
    void responseTextByCharset();

    void optionWriteThenRead_data();
    void optionWriteThenRead();
    void optionEffects_data();
    void optionEffects();
    void waitForResponseTimeout_data();
    void waitForResponseTimeout();
    void proxySetting_data();
    void proxySetting();
    void credentials_data();
    void credentials();

    void silentFailures_data();
    void silentFailures();
    void emptyBeforeSend();
    void create_data();
    void create();
    void operationsAfterClear();
    void copySharesComponent();

    void asyncSendThenWait();
    void stopDuringTransfer_data();
    void stopDuringTransfer();

private:
    RecordingServer server_;
    QTemporaryDir dir_;
    QByteArray secretFileUrl_;
};

void TestHttpRequest::initTestCase() {
    QVERIFY(server_.Start());
    QVERIFY(dir_.isValid());
    QFile secret(dir_.filePath("secret.txt"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    // The file URL is built from the file's path on disk, encoded for the file system.
    secretFileUrl_ = "file://" + QFile::encodeName(secret.fileName());
}

// An empty method means Open gets none. Rows separate Send() from Send with an empty body: a GET
// sends no Content-Length in the first case and "0" in the second, while a POST states 0 even with
// the body left out. Bytes go unchanged, zero byte included. A QString body goes out as UTF-8, and
// HEAD leaves the response text empty.
void TestHttpRequest::methodAndBody_data() {
    QTest::addColumn<QByteArray>("method");  // empty: omitted
    QTest::addColumn<bool>("hasBody");
    QTest::addColumn<QVariant>("body");
    QTest::addColumn<QByteArray>("seenMethod");
    QTest::addColumn<QByteArray>("seenLength");  // "none": no Content-Length
    QTest::addColumn<QByteArray>("seenBody");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("url only: synchronous GET without body")
        << QByteArray() << false << QVariant() << QByteArray("GET") << QByteArray("none")
        << QByteArray() << QByteArray("reply");
    QTest::newRow("GET with an empty body states length 0")
        << QByteArray("GET") << true << QVariant(QByteArray("")) << QByteArray("GET")
        << QByteArray("0") << QByteArray() << QByteArray("reply");
    QTest::newRow("POST with the body omitted states length 0")
        << QByteArray("POST") << false << QVariant() << QByteArray("POST") << QByteArray("0")
        << QByteArray() << QByteArray("reply");
    QTest::newRow("POST program text goes as its bytes")
        << QByteArray("POST") << true << QVariant(QByteArray("a=\xD6\xD0")) << QByteArray("POST")
        << QByteArray("4") << QByteArray("a=\xD6\xD0") << QByteArray("reply");
    QTest::newRow("PUT bytes with a zero byte go whole")
        << QByteArray("PUT") << true << QVariant(QByteArray("a\0b", 3)) << QByteArray("PUT")
        << QByteArray("3") << QByteArray("a\0b", 3) << QByteArray("reply");
    QTest::newRow("POST of a QString goes as UTF-8")
        << QByteArray("POST") << true << QVariant(QStringLiteral("中")) << QByteArray("POST")
        << QByteArray("3") << QByteArray("\xE4\xB8\xAD") << QByteArray("reply");
    QTest::newRow("HEAD reads no body")
        << QByteArray("HEAD") << false << QVariant() << QByteArray("HEAD") << QByteArray("none")
        << QByteArray() << QByteArray();
}

void TestHttpRequest::methodAndBody() {
    QFETCH(QByteArray, method);
    QFETCH(bool, hasBody);
    QFETCH(QVariant, body);
    QFETCH(QByteArray, seenMethod);
    QFETCH(QByteArray, seenLength);
    QFETCH(QByteArray, seenBody);
    QFETCH(QByteArray, text);

    server_.SetReply(200, "text/plain", "reply");
    HttpRequest request;
    request.Open(method.isEmpty() ? std::nullopt : std::optional<Text>(method),
                 server_.Url("/reply"));
    // Send() and Send(QVariant()) are not treated alike here, because the rows expect different
    // Content-Length headers from them.
    if (hasBody) {
        request.Send(body);
    } else {
        request.Send();
    }
    // Synchronous: the response is complete when Send returns.
    QCOMPARE(request.GetStatus(), 200);
    QCOMPARE(request.GetResponseText(), text);

    // Last() is the most recent request the server recorded, which is the one just sent.
    const lumora::test::SeenRequest seen = server_.Last();
    QCOMPARE(seen.method, seenMethod);
    QCOMPARE(seen.HasHeader("Content-Length") ? seen.Header("Content-Length") : QByteArray("none"),
             seenLength);
    QCOMPARE(seen.body, seenBody);
    // Nothing the caller did not ask for: no form type, no 100-continue handshake.
    QVERIFY(!seen.HasHeader("Content-Type"));
    QVERIFY(!seen.HasHeader("Expect"));
}

// pending is the exact list the component holds before Send. Setting a header again, even with a
// name in another case, replaces its value but keeps the first spelling. A value with CR LF, or a
// name with a space or colon, is refused outright, so it is neither pending nor sent.
void TestHttpRequest::requestHeaders_data() {
    QTest::addColumn<QByteArrayList>("calls");    // "op\targ\targ"; Open first unless listed
    QTest::addColumn<QByteArrayList>("pending");  // RequestHeaderLines() before Send
    QTest::addColumn<QByteArrayList>("seen");     // "Name: value" the server must see
    QTest::addColumn<QByteArrayList>("notSeen");  // names the server must not see

    QTest::newRow("SetRequestHeader reaches the server")
        << QByteArrayList{"header\tX-Test\t1"} << QByteArrayList{"X-Test: 1"}
        << QByteArrayList{"X-Test: 1"} << QByteArrayList{};
    QTest::newRow("a header set again keeps the last value")
        << QByteArrayList{"header\tX-Test\t1", "header\tx-test\t2"} << QByteArrayList{"X-Test: 2"}
        << QByteArrayList{"X-Test: 2"} << QByteArrayList{};
    const QByteArrayList form{"Accept: */*", "Accept-Language: zh_cn",
                              "Referer: http://ref.example/page",
                              "Content-Type: application/x-www-form-urlencoded"};
    QTest::newRow("SetFormHeaders: four headers in order")
        << QByteArrayList{"form\thttp://ref.example/page"} << form << form << QByteArrayList{};
    QTest::newRow("SetRange sends Range")
        << QByteArrayList{"range\tbytes=0-2"} << QByteArrayList{"Range: bytes=0-2"}
        << QByteArrayList{"Range: bytes=0-2"} << QByteArrayList{};
    QTest::newRow("SetCookie sends Cookie")
        << QByteArrayList{"cookie\ta=1;b=2;"} << QByteArrayList{"Cookie: a=1;b=2;"}
        << QByteArrayList{"Cookie: a=1;b=2;"} << QByteArrayList{};
    QTest::newRow("a value with a line break is refused")
        << QByteArrayList{"header\tX-Evil\ta\r\nX-Injected: 1"} << QByteArrayList{}
        << QByteArrayList{} << QByteArrayList{"X-Evil", "X-Injected"};
    QTest::newRow("a name that is no token is refused")
        << QByteArrayList{"header\tX-Bad Name\t1", "header\tX-Colon:\t1"} << QByteArrayList{}
        << QByteArrayList{} << QByteArrayList{"X-Bad", "X-Colon"};
    // Open clears headers set before it, so X-Early never reaches the server.
    QTest::newRow("a header set before Open is dropped")
        << QByteArrayList{"header\tX-Early\t1", "open"} << QByteArrayList{} << QByteArrayList{}
        << QByteArrayList{"X-Early"};
}

void TestHttpRequest::requestHeaders() {
    QFETCH(QByteArrayList, calls);
    QFETCH(QByteArrayList, pending);
    QFETCH(QByteArrayList, seen);
    QFETCH(QByteArrayList, notSeen);

    HttpRequest request;
    const QByteArray url = server_.Url("/headers");
    // Rows that list "open" run Open themselves, in their own place in the order; every other row
    // gets Open before its calls, as the headers need.
    if (!calls.contains("open")) request.Open(std::nullopt, url);
    for (const QByteArray& call : calls)
        RunHeaderCall(request, call, url);
    // The comparison checks order as well as content, which the four form headers rely on.
    QCOMPARE(request.GetComponent()->RequestHeaderLines(), pending);
    request.Send();
    QVERIFY(request.GetStatus() != 0);

    const lumora::test::SeenRequest last = server_.Last();
    for (const QByteArray& line : seen) {
        // Each expected line is split at its first ": " into the header name and the value the
        // server must have received.
        const qsizetype colon = line.indexOf(": ");
        const QByteArray name = line.left(colon);
        QVERIFY2(last.HasHeader(name.constData()), name.constData());
        QCOMPARE(last.Header(name.constData()), line.mid(colon + 2));
    }
    for (const QByteArray& name : notSeen)
        QVERIFY2(!last.HasHeader(name.constData()), name.constData());
}

// headerName is asked for in another case than the server sent it, so GetResponseHeader must
// ignore case. The redirect row starts at /redirect but must report /headers as the final URL,
// with status and headers from that last response only. X-Hop must be absent in every row.
void TestHttpRequest::responseReaders_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("statusText");
    QTest::addColumn<QByteArray>("headerName");  // asked in another case than sent
    QTest::addColumn<QByteArray>("headerValue");
    QTest::addColumn<QByteArray>("finalPath");
    QTest::addColumn<QByteArray>("absentHeader");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("200 with its own headers")
        << QByteArray("/headers") << 200 << QByteArray("OK") << QByteArray("x-TEST")
        << QByteArray("one") << QByteArray("/headers") << QByteArray("X-Hop") << QByteArray("ok");
    QTest::newRow("404 keeps its reason and body")
        << QByteArray("/status/404") << 404 << QByteArray("Not Found") << QByteArray("content-type")
        << QByteArray("text/plain") << QByteArray("/status/404") << QByteArray("X-Test")
        << QByteArray("status 404");
    QTest::newRow("after a redirect only the final response counts")
        << QByteArray("/redirect") << 200 << QByteArray("OK") << QByteArray("X-OTHER")
        << QByteArray("two") << QByteArray("/headers") << QByteArray("X-Hop") << QByteArray("ok");
}

void TestHttpRequest::responseReaders() {
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, statusText);
    QFETCH(QByteArray, headerName);
    QFETCH(QByteArray, headerValue);
    QFETCH(QByteArray, finalPath);
    QFETCH(QByteArray, absentHeader);
    QFETCH(QByteArray, text);

    HttpRequest request;
    request.Open("GET", server_.Url(path));
    request.Send();
    QCOMPARE(request.GetStatus(), status);
    QCOMPARE(request.GetStatusText(), statusText);
    QCOMPARE(request.GetResponseText(), text);
    QCOMPARE(request.GetResponseHeader(headerName), headerValue);
    QCOMPARE(request.GetResponseHeader(absentHeader), QByteArray());
    QCOMPARE(request.GetFinalUrl(), server_.Url(finalPath));

    // The full header text has no status line. Each header ends in CR LF, so after the final two
    // bytes are cut, splitting on "\n" leaves lines that end in "\r" except the last, and each
    // line has a name before its colon.
    const Text all = request.GetAllResponseHeaders();
    QVERIFY(!all.startsWith("HTTP/"));
    QVERIFY(all.endsWith("\r\n"));
    QVERIFY(!all.contains(absentHeader + ":"));
    const QByteArrayList lines = all.chopped(2).split('\n');
    QVERIFY(lines.size() >= 2);
    for (const QByteArray& line : lines) {
        // The loop variable refers to the list's own elements, so comparing addresses picks out
        // the last line.
        QVERIFY2(line.endsWith('\r') || &line == &lines.last(), line.constData());
        QVERIFY2(line.indexOf(':') > 0, line.constData());
    }
}

// GetResponseText turns the body into the program's text by its charset. A GBK or gb2312 body
// stays as it is. A UTF-8 body, or one with no charset, no Content-Type or an unknown charset, is
// read as UTF-8 and gives the same bytes as the GBK row. Latin-1 is converted as well.
void TestHttpRequest::responseTextByCharset_data() {
    QTest::addColumn<QByteArray>("contentType");  // empty: none sent
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("text");

    const QByteArray gbk("\xD6\xD0\xCE\xC4");
    const QByteArray utf8("\xE4\xB8\xAD\xE6\x96\x87");
    QTest::newRow("GBK body kept as it is") << QByteArray("text/html; charset=GBK") << gbk << gbk;
    QTest::newRow("quoted gb2312") << QByteArray("text/plain; charset=\"gb2312\"") << gbk << gbk;
    QTest::newRow("UTF-8 converted") << QByteArray("application/json;charset=utf-8") << utf8 << gbk;
    QTest::newRow("no charset: UTF-8") << QByteArray("application/json") << utf8 << gbk;
    QTest::newRow("no Content-Type: UTF-8") << QByteArray() << utf8 << gbk;
    QTest::newRow("unknown charset: UTF-8")
        << QByteArray("text/plain; charset=x-lumora") << utf8 << gbk;
    QTest::newRow("Latin-1 converted") << QByteArray("text/plain; charset=ISO-8859-1")
                                       << QByteArray("caf\xE9") << QByteArray("caf\xA8\xA6");
    QTest::newRow("empty body") << QByteArray("text/plain; charset=GBK") << QByteArray()
                                << QByteArray();
}

void TestHttpRequest::responseTextByCharset() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, text);

    server_.SetReply(200, contentType, body);
    HttpRequest request;
    request.Open(std::nullopt, server_.Url("/reply"));
    request.Send();
    QCOMPARE(request.GetStatus(), 200);
    QCOMPARE(request.GetResponseText(), text);
    // Whatever the charset, the body and the stream always return the bytes exactly as received.
    QCOMPARE(request.GetResponseBody(), body);
    QCOMPARE(request.GetResponseStream().toByteArray(), body);
}

// Option writes its value when one is given and returns what the index then holds. An int wins
// over text. The final URL at index 1 cannot be written. A word such as "yes" is refused for the
// boolean at index 6, which stays true, and a negative redirect count at index 14 leaves 10. An
// unknown index keeps what was written, and one never written reads as an invalid QVariant.
void TestHttpRequest::optionWriteThenRead_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("hasInt");
    QTest::addColumn<int>("intValue");
    QTest::addColumn<bool>("hasText");
    QTest::addColumn<QByteArray>("textValue");
    QTest::addColumn<QVariant>("expected");  // "<final>": the URL of the last request

    QTest::newRow("int and text given: only int written")
        << 6 << true << 0 << true << QByteArray("1") << QVariant(false);
    QTest::newRow("text only: written")
        << 0 << false << 0 << true << QByteArray("Agent/2") << QVariant(QByteArray("Agent/2"));
    QTest::newRow("no value: only read")
        << 6 << false << 0 << false << QByteArray() << QVariant(true);
    QTest::newRow("final URL cannot be written")
        << 1 << false << 0 << true << QByteArray("http://elsewhere/") << QVariant("<final>");
    QTest::newRow("unmapped index keeps what is written")
        << 99 << true << 5 << false << QByteArray() << QVariant(5);
    QTest::newRow("unwritten index reads empty")
        << 98 << false << 0 << false << QByteArray() << QVariant();
    QTest::newRow("a word is no boolean: refused")
        << 6 << false << 0 << true << QByteArray("yes") << QVariant(true);
    QTest::newRow("negative redirect count refused")
        << 14 << true << -1 << false << QByteArray() << QVariant(10);
}

void TestHttpRequest::optionWriteThenRead() {
    QFETCH(int, index);
    QFETCH(bool, hasInt);
    QFETCH(int, intValue);
    QFETCH(bool, hasText);
    QFETCH(QByteArray, textValue);
    QFETCH(QVariant, expected);

    HttpRequest request;
    request.Open(std::nullopt, server_.Url("/headers"));
    request.Send();
    // The server's port is known only at run time, so the "<final>" placeholder is swapped for the
    // real URL here.
    if (expected == QVariant("<final>")) expected = QVariant(server_.Url("/headers"));
    const QVariant read =
        request.Option(index, hasInt ? std::optional<int>(intValue) : std::nullopt,
                       hasText ? std::optional<Text>(textValue) : std::nullopt);
    QCOMPARE(read, expected);
    // A second read with no value shows that what the first call left in place stays.
    QCOMPARE(request.Option(index), expected);  // kept
}

// Redirects are followed by default over HTTP/1.1. Turning them off at 6 returns the 302 itself;
// allowing none at 14 makes the redirect fail with status 0; index 0 sets the User-Agent, and
// false at 17 sends HTTP/1.0.
void TestHttpRequest::optionEffects_data() {
    QTest::addColumn<int>("index");  // -1: nothing written
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("userAgent");  // empty: not checked
    QTest::addColumn<QByteArray>("version");    // empty: not checked

    QTest::newRow("defaults: redirect followed over HTTP/1.1")
        << -1 << QVariant() << QByteArray("/redirect") << 200 << QByteArray()
        << QByteArray("HTTP/1.1");
    QTest::newRow("redirects off: the 302 itself")
        << 6 << QVariant(0) << QByteArray("/redirect") << 302 << QByteArray() << QByteArray();
    QTest::newRow("no redirect allowed: a redirect fails")
        << 14 << QVariant(0) << QByteArray("/redirect") << 0 << QByteArray() << QByteArray();
    QTest::newRow("user agent sent")
        << 0 << QVariant(QByteArray("Agent/3")) << QByteArray("/headers") << 200
        << QByteArray("Agent/3") << QByteArray();
    QTest::newRow("HTTP/1.1 off: HTTP/1.0 sent") << 17 << QVariant(false) << QByteArray("/headers")
                                                 << 200 << QByteArray() << QByteArray("HTTP/1.0");
}

void TestHttpRequest::optionEffects() {
    QFETCH(int, index);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, userAgent);
    QFETCH(QByteArray, version);

    HttpRequest request;
    // The option is set before Open, so these rows also check that Open keeps it.
    if (index >= 0) request.Option(index, std::nullopt, std::nullopt, std::nullopt, value);
    request.Open("GET", server_.Url(path));
    request.Send();
    QCOMPARE(request.GetStatus(), status);
    const lumora::test::SeenRequest seen = server_.Last();
    if (!userAgent.isEmpty()) QCOMPARE(seen.Header("User-Agent"), userAgent);
    if (!version.isEmpty()) QCOMPARE(seen.version, version);
}

// When the timeout is left out, WaitForResponse passes 100 to the component; a given value goes
// through unchanged.
void TestHttpRequest::waitForResponseTimeout_data() {
    QTest::addColumn<bool>("given");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("passed");
    QTest::newRow("omitted passes 100") << false << 0 << 100;
    QTest::newRow("given 7 passes 7") << true << 7 << 7;
}

void TestHttpRequest::waitForResponseTimeout() {
    QFETCH(bool, given);
    QFETCH(int, timeout);
    QFETCH(int, passed);

    HttpRequest request;
    // Nothing sent: nothing to wait for, and no response.
    QVERIFY(!request.WaitForResponse(given ? std::optional<int>(timeout) : std::nullopt));
    QCOMPARE(request.GetComponent()->LastWaitTimeout(), passed);
}

// The setting works the same whether left out or given as 2: requests go through the given proxy.
// 1 connects directly. A bypass list that names the target host also goes direct. Setting 2
// without a server is refused. The target is under .invalid, so a direct attempt makes no request
// at all.
void TestHttpRequest::proxySetting_data() {
    QTest::addColumn<bool>("hasSetting");
    QTest::addColumn<int>("setting");
    QTest::addColumn<bool>("withServer");
    QTest::addColumn<QByteArray>("bypass");
    QTest::addColumn<bool>("viaProxy");

    QTest::newRow("setting omitted: through the given proxy")
        << false << 0 << true << QByteArray() << true;
    QTest::newRow("setting 2: through the given proxy")
        << true << 2 << true << QByteArray() << true;
    QTest::newRow("setting 1: direct") << true << 1 << true << QByteArray() << false;
    QTest::newRow("bypass list names the host: direct")
        << true << 2 << true << QByteArray("lumora-upstream.invalid") << false;
    QTest::newRow("setting 2 without a server: refused")
        << true << 2 << false << QByteArray() << false;
}

void TestHttpRequest::proxySetting() {
    QFETCH(bool, hasSetting);
    QFETCH(int, setting);
    QFETCH(bool, withServer);
    QFETCH(QByteArray, bypass);
    QFETCH(bool, viaProxy);

    // The local server plays the proxy; the target host does not exist.
    const QByteArray target("http://lumora-upstream.invalid/p");
    HttpRequest request;
    request.SetProxy(hasSetting ? std::optional<int>(setting) : std::nullopt,
                     withServer ? server_.HostPort() : QByteArray(), bypass);
    const int before = server_.Hits();
    request.Open("GET", target);
    request.Send();
    // The local server counts a hit only when the request went through it as the proxy.
    QCOMPARE(server_.Hits() - before, viaProxy ? 1 : 0);
    QCOMPARE(request.GetStatus(), viaProxy ? 200 : 0);
    if (viaProxy) {
        // A request sent through a proxy carries the whole target URL as its request target, and
        // the server's catch-all answers it.
        QCOMPARE(server_.Last().target, target);
        QCOMPARE(request.GetResponseText(), QByteArray("catch-all"));
    }
}

// With flags left out or 0, the credentials go to the server and /auth answers 200. Flags 1 keep
// them for the proxy only, so the server sees none and answers 401. Flags 2 are refused, which
// also gives 401.
void TestHttpRequest::credentials_data() {
    QTest::addColumn<bool>("set");
    QTest::addColumn<bool>("hasFlags");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("status");

    QTest::newRow("flags omitted: for the server") << true << false << 0 << 200;
    QTest::newRow("flags 0: for the server") << true << true << 0 << 200;
    QTest::newRow("flags 1: for the proxy only") << true << true << 1 << 401;
    QTest::newRow("flags 2: refused") << true << true << 2 << 401;
    QTest::newRow("no credentials") << false << false << 0 << 401;
}

void TestHttpRequest::credentials() {
    QFETCH(bool, set);
    QFETCH(bool, hasFlags);
    QFETCH(int, flags);
    QFETCH(int, status);

    HttpRequest request;
    request.Open("GET", server_.Url("/auth"));
    if (set) {
        request.SetCredentials("user", "secret",
                               hasFlags ? std::optional<int>(flags) : std::nullopt);
    }
    request.Send();
    QCOMPARE(request.GetStatus(), status);
    QCOMPARE(request.GetResponseText(), QByteArray(status == 200 ? "welcome" : "who are you"));
}

// Every failing row must end with status 0 and no body, whatever the earlier good response held.
// hits counts requests reaching the server. A redirect to a file URL is fetched once but not
// followed. /loop is hit 11 times, the first request plus ten redirects. The body bound lets
// exactly 1024 bytes through and drops 2048, whether chunked, declared or ended by the close. A
// cut connection must not count as a short success.
void TestHttpRequest::silentFailures_data() {
    QTest::addColumn<QByteArray>("url");  // "/..." on the local server; "CLOSED": nobody listens
    QTest::addColumn<int>("receiveMs");   // 0: default timeouts
    QTest::addColumn<qint64>("maxBody");  // 0: default bound
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<int>("hits");
    QTest::addColumn<QByteArray>("target");  // request line the server saw; empty: not checked

    QTest::newRow("refused connection")
        << QByteArray("CLOSED") << 0 << qint64(0) << 0 << 0 << 0 << QByteArray();
    QTest::newRow("space in the URL goes escaped")
        << QByteArray("/echo/a b?c d") << 0 << qint64(0) << 200 << 9 << 1
        << QByteArray("/echo/a%20b?c%20d");
    QTest::newRow("control character in the URL: not requested")
        << QByteArray("/reply\x01") << 0 << qint64(0) << 0 << 0 << 0 << QByteArray();
    QTest::newRow("non-ASCII goes as escaped UTF-8")
        << QByteArray("/echo/\xD6\xD0") << 0 << qint64(0) << 200 << 9 << 1
        << QByteArray("/echo/%E4%B8%AD");
    QTest::newRow("file URL refused")
        << QByteArray("FILE") << 0 << qint64(0) << 0 << 0 << 0 << QByteArray();
    QTest::newRow("ftp URL refused")
        << QByteArray("ftp://127.0.0.1:1/") << 0 << qint64(0) << 0 << 0 << 0 << QByteArray();
    QTest::newRow("no scheme refused")
        << QByteArray("NOSCHEME") << 0 << qint64(0) << 0 << 0 << 0 << QByteArray();
    QTest::newRow("empty URL refused")
        << QByteArray("") << 0 << qint64(0) << 0 << 0 << 0 << QByteArray();
    QTest::newRow("redirect to a file URL not followed")
        << QByteArray("REDIRECT-FILE") << 0 << qint64(0) << 0 << 0 << 1 << QByteArray();
    QTest::newRow("endless redirects stop after ten")
        << QByteArray("/loop") << 0 << qint64(0) << 0 << 0 << 11 << QByteArray();
    QTest::newRow("chunked body over the bound dropped")
        << QByteArray("/chunked/2048") << 0 << qint64(1024) << 0 << 0 << 1 << QByteArray();
    QTest::newRow("chunked body at the bound kept")
        << QByteArray("/chunked/1024") << 0 << qint64(1024) << 200 << 1024 << 1 << QByteArray();
    QTest::newRow("declared body over the bound dropped")
        << QByteArray("/sized/2048") << 0 << qint64(1024) << 0 << 0 << 1 << QByteArray();
    QTest::newRow("close-delimited body over the bound dropped")
        << QByteArray("/unsized/2048") << 0 << qint64(1024) << 0 << 0 << 1 << QByteArray();
    QTest::newRow("connection dropped mid-body: no truncated success")
        << QByteArray("/cut") << 0 << qint64(0) << 0 << 0 << 1 << QByteArray();
    QTest::newRow("silence past the receive timeout")
        << QByteArray("/stall?ms=2500") << 500 << qint64(0) << 0 << 0 << 1 << QByteArray();
    // A byte every half second never trips the 10 s silence check; 44 of them take 22 s, past the
    // bound the song start puts on its own requests, which the general object does not have.
    QTest::newRow("trickle past 20 s within the timeouts: complete")
        << QByteArray("/trickle?bytes=44&ms=500") << 0 << qint64(0) << 200 << 44 << 1
        << QByteArray();
    QTest::newRow("pause within the receive timeout")
        << QByteArray("/stall?ms=300") << 3000 << qint64(0) << 200 << 10 << 1 << QByteArray();
}

void TestHttpRequest::silentFailures() {
    QFETCH(QByteArray, url);
    QFETCH(int, receiveMs);
    QFETCH(qint64, maxBody);
    QFETCH(int, status);
    QFETCH(int, bodySize);
    QFETCH(int, hits);
    QFETCH(QByteArray, target);

    // These placeholder URLs become real ones only at run time: a port nobody listens on, the
    // temporary file, the address without a scheme, and a redirect whose target is the file URL.
    if (url == "CLOSED") url = ClosedPortUrl();
    if (url == "FILE") url = secretFileUrl_;
    if (url == "NOSCHEME") url = server_.HostPort() + "/reply";
    if (url == "REDIRECT-FILE") url = server_.Url("/redirect-to?to=" + secretFileUrl_);
    // Any other path starting with "/" is a path on the local server.
    if (url.startsWith('/')) url = server_.Url(url);

    server_.SetReply(200, "text/plain", "reply");
    HttpRequest request;
    // A good answer first: a failed request must not leave it readable.
    request.Open(std::nullopt, server_.Url("/reply"));
    request.Send();
    QCOMPARE(request.GetResponseText(), QByteArray("reply"));

    // Only rows that ask for it set the timeouts; the last two arguments get the row's receiveMs.
    if (receiveMs > 0) request.SetTimeouts(0, 5000, receiveMs, receiveMs);
    // A bound of 0 in a row means the component keeps its default limit.
    if (maxBody > 0) request.GetComponent()->SetMaxBodyBytes(maxBody);
    const int before = server_.Hits();
    request.Open(std::nullopt, url);
    request.Send();
    QCOMPARE(server_.Hits() - before, hits);
    QCOMPARE(request.GetStatus(), status);
    QCOMPARE(request.GetResponseBody().size(), bodySize);
    if (!target.isEmpty()) QCOMPARE(server_.Last().target, target);
    // After a failure every reader must come back empty: no text, status line or headers, an
    // invalid stream, and nothing for WaitForResponse to report.
    if (status == 0) {
        QCOMPARE(request.GetResponseText(), QByteArray());
        QCOMPARE(request.GetStatusText(), QByteArray());
        QCOMPARE(request.GetAllResponseHeaders(), QByteArray());
        QVERIFY(!request.GetResponseStream().isValid());
        QVERIFY(!request.WaitForResponse(0));
    }
}

// A new object already has a component, in ready state 0, with every reader empty. Open moves it
// to state 1 and sets the final URL to the opened one, but sends nothing: the hit count stays the
// same.
void TestHttpRequest::emptyBeforeSend() {
    HttpRequest request;
    QVERIFY(request.GetComponent());
    QCOMPARE(request.GetStatus(), 0);
    QCOMPARE(request.GetStatusText(), QByteArray());
    QCOMPARE(request.GetResponseText(), QByteArray());
    QCOMPARE(request.GetResponseBody(), QByteArray());
    QVERIFY(!request.GetResponseStream().isValid());
    QCOMPARE(request.GetAllResponseHeaders(), QByteArray());
    QCOMPARE(request.GetResponseHeader("Content-Type"), QByteArray());
    QCOMPARE(request.GetFinalUrl(), QByteArray());
    QCOMPARE(request.GetComponent()->readyState(), 0);

    // Opened but not sent: still no response; the final URL is the one opened.
    const int before = server_.Hits();
    request.Open(std::nullopt, server_.Url("/reply"));
    QCOMPARE(request.GetComponent()->readyState(), 1);
    QCOMPARE(request.GetStatus(), 0);
    QCOMPARE(request.GetFinalUrl(), server_.Url("/reply"));
    QCOMPARE(server_.Hits(), before);
}

// Create with no ProgID, or with the exact ProgID in any case, makes a new component. An unknown
// or empty ProgID returns false and leaves the component as it was, which after Clear is still
// none.
void TestHttpRequest::create_data() {
    QTest::addColumn<bool>("clearFirst");
    QTest::addColumn<bool>("hasProgId");
    QTest::addColumn<QByteArray>("progId");
    QTest::addColumn<bool>("created");

    QTest::newRow("omitted: the HTTP component") << false << false << QByteArray() << true;
    QTest::newRow("named exactly")
        << false << true << QByteArray("WinHttp.WinHttpRequest.5.1") << true;
    QTest::newRow("ProgIDs ignore case")
        << false << true << QByteArray("winhttp.winhttprequest.5.1") << true;
    QTest::newRow("unknown ProgID keeps the component")
        << false << true << QByteArray("MSXML2.XMLHTTP") << false;
    QTest::newRow("empty ProgID keeps the component") << false << true << QByteArray() << false;
    QTest::newRow("unknown ProgID after Clear: still none")
        << true << true << QByteArray("WinHttp.WinHttpRequest.5") << false;
    QTest::newRow("after Clear: created again") << true << false << QByteArray() << true;
}

void TestHttpRequest::create() {
    QFETCH(bool, clearFirst);
    QFETCH(bool, hasProgId);
    QFETCH(QByteArray, progId);
    QFETCH(bool, created);

    HttpRequest request;
    if (clearFirst) request.Clear();
    // The component is captured before and after so a row can tell a new component from the same
    // one kept.
    const std::shared_ptr<HttpRequestComponent> before = request.GetComponent();
    QCOMPARE(request.Create(hasProgId ? std::optional<Text>(progId) : std::nullopt), created);
    const std::shared_ptr<HttpRequestComponent> after = request.GetComponent();
    if (created) {
        QVERIFY(after);
        QVERIFY(after != before);
    } else {
        QCOMPARE(after, before);
    }
}

// After Clear there is no component, and every later call does nothing: Open, SetRequestHeader and
// Send reach no server, Option returns an invalid QVariant, the final URL is empty and
// WaitForResponse returns false.
void TestHttpRequest::operationsAfterClear() {
    HttpRequest request;
    request.Open(std::nullopt, server_.Url("/reply"));
    request.Send();
    QCOMPARE(request.GetStatus(), 200);
    request.Clear();
    QVERIFY(!request.GetComponent());
    QCOMPARE(request.GetStatus(), 0);
    QCOMPARE(request.GetResponseText(), QByteArray());

    const int before = server_.Hits();
    request.Open(std::nullopt, server_.Url("/reply"));
    request.SetRequestHeader("X-Test", "1");
    request.Send();
    QCOMPARE(server_.Hits(), before);
    QCOMPARE(request.GetStatus(), 0);
    QCOMPARE(request.GetResponseBody(), QByteArray());
    QVERIFY(!request.Option(6, 0).isValid());
    QCOMPARE(request.GetFinalUrl(), QByteArray());
    QVERIFY(!request.WaitForResponse());
}

// Copy shares the same component rather than making a new one. After the original's Clear, the
// copy's shared pointer still holds the component, so the copy can keep sending.
void TestHttpRequest::copySharesComponent() {
    HttpRequest request;
    const std::unique_ptr<HttpRequest> copy = request.Copy();
    QVERIFY(copy->GetComponent());
    QCOMPARE(copy->GetComponent(), request.GetComponent());
    // The copy's reference keeps the component alive and working.
    request.Clear();
    copy->Open(std::nullopt, server_.Url("/headers"));
    copy->Send();
    QCOMPARE(copy->GetStatus(), 200);
}

void TestHttpRequest::asyncSendThenWait() {
    HttpRequest request;
    const std::shared_ptr<HttpRequestComponent> component = request.GetComponent();
    // The observer may be called on a thread other than the test's, so it appends to the list
    // under this mutex.
    std::mutex mutex;
    QList<int> states;
    component->SetReadyStateObserver([&](int state) {
        std::lock_guard lock(mutex);
        states.append(state);
    });

    // The gate holds the server's answer back until OpenGate, so the test can look at the request
    // while it is still running.
    server_.CloseGate();
    // The third argument makes Send return at once instead of waiting for the response.
    request.Open("GET", server_.Url("/gate"), true);
    request.Send();
    // Send has returned while the server still holds the answer back.
    QVERIFY(server_.WaitAtGate());
    QVERIFY(component->readyState() < 4);
    QCOMPARE(request.GetStatus(), 0);
    // While the answer is held, a wait of 0 reports no response.
    QVERIFY(!request.WaitForResponse(0));
    server_.OpenGate();
    QVERIFY(request.WaitForResponse(10));
    // GateWaitedOut stays false when the gate was opened before the server gave up waiting at it.
    QVERIFY(!server_.GateWaitedOut());
    QCOMPARE(request.GetStatus(), 200);
    QCOMPARE(request.GetResponseText(), QByteArray("complete body"));
    // The observer writes to locals that are destroyed before the component; removing it here
    // keeps any later state change from reaching them.
    component->SetReadyStateObserver(nullptr);
    // Each ready state from 1 to 4 must be reported exactly once, in order.
    QCOMPARE(states, (QList<int>{1, 2, 3, 4}));
}

// Each row stops a transfer that is half done in another way: Abort, a new Open, or destroying the
// object.
void TestHttpRequest::stopDuringTransfer_data() {
    QTest::addColumn<QByteArray>("how");
    QTest::newRow("Abort") << QByteArray("abort");
    QTest::newRow("a new Open") << QByteArray("open");
    QTest::newRow("destroying the object") << QByteArray("destroy");
}

void TestHttpRequest::stopDuringTransfer() {
    QFETCH(QByteArray, how);

    // Held by pointer so the "destroy" row can destroy the object partway through the transfer.
    auto request = std::make_unique<HttpRequest>();
    server_.CloseGate();
    request->Open("GET", server_.Url("/half-gate"), true);
    request->Send();
    QVERIFY(server_.WaitAtGate());  // half the body is out, the rest held back

    if (how == "abort") {
        request->Abort();
        // Abort returns the component to state 0 and drops the half-read body, so nothing partial
        // can be read or waited for.
        QCOMPARE(request->GetComponent()->readyState(), 0);
        QCOMPARE(request->GetStatus(), 0);
        QCOMPARE(request->GetResponseBody(), QByteArray());
        QVERIFY(!request->WaitForResponse(0));
    } else if (how == "open") {
        // A new Open ends the running transfer and leaves a fresh request at state 1 with no
        // status.
        request->Open(std::nullopt, server_.Url("/headers"));
        QCOMPARE(request->GetComponent()->readyState(), 1);
        QCOMPARE(request->GetStatus(), 0);
    } else {
        request.reset();
    }
    server_.OpenGate();
    // The client let go without waiting for the server.
    QVERIFY(!server_.GateWaitedOut());

    // After Abort or a new Open, the same component must still complete an ordinary request.
    if (request) {  // and the component still serves the next request
        request->Open(std::nullopt, server_.Url("/headers"));
        request->Send();
        QCOMPARE(request->GetStatus(), 200);
        QCOMPARE(request->GetResponseText(), QByteArray("ok"));
    }
}

QTEST_APPLESS_MAIN(TestHttpRequest)
#include "tst_httprequest.moc"
