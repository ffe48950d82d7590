/*
 * Runs HTTP requests through a libcurl easy handle and a multi handle owned by each component.
 * Open checks the method and URL and starts a fresh Request. SetRequestHeader and SetCredentials
 * fill that Request, while options_ and settings_ carry over from one request to the next. Send
 * copies all of this into a shared job and runs RunTransfer either inline or on one worker thread;
 * Publish then stores the outcome under mutex_, moves readyState to 4 and wakes WaitForResponse.
 * The response getters lock mutex_ and report only a complete response. Open, Abort and the
 * destructor first stop and join any running worker.
 */
#include "http/HttpRequestComponent.h"

#include <curl/curl.h>

#include <QFile>
#include <QList>
#include <limits>
#include <utility>

#include "http/SharedConnections.h"
#include "platform/CodePage.h"

namespace lumora {

namespace {

// These indices are the keys of options_. Index 1 is never stored: Option computes it from the
// response or the opened URL.
constexpr int kOptionUserAgent = 0;
constexpr int kOptionUrl = 1;
constexpr int kOptionUrlCodePage = 2;
constexpr int kOptionEscapePercent = 3;
constexpr int kOptionSslErrorIgnoreFlags = 4;
constexpr int kOptionEnableRedirects = 6;
constexpr int kOptionHttpsToHttpRedirects = 12;
constexpr int kOptionMaxRedirects = 14;
constexpr int kOptionMaxHeaderSize = 15;
constexpr int kOptionHttp11 = 17;

// These are bit flags read in RunTransfer. Any of the first three turns off peer verification,
// while a name mismatch alone turns off host verification.
constexpr int kIgnoreUnknownAuthority = 0x0100;
constexpr int kIgnoreWrongUsage = 0x0200;
constexpr int kIgnoreNameMismatch = 0x1000;
constexpr int kIgnoreExpired = 0x2000;

const char kDefaultUserAgent[] = "Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)";

// Used to reject values that would break a header line or end a C string early.
bool HoldsLineBreakOrNul(const QByteArray& value) {
    return value.contains('\r') || value.contains('\n') || value.contains('\0');
}

bool HoldsControlOrSpace(const QByteArray& value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Space (0x20) counts here, so a proxy server address may contain no blanks at all.
        if (byte <= 0x20 || byte == 0x7F) return true;
    }
    return false;
}

// An HTTP token: what a method or a header name may be made of.
bool IsToken(const QByteArray& value) {
    // Letters and digits are tested as ASCII ranges only, so any byte above 0x7F fails. An empty
    // value is no token.
    static const QByteArray kSymbols("!#$%&'*+-.^_`|~");
    if (value.isEmpty()) return false;
    for (const char c : value) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && !kSymbols.contains(c)) return false;
    }
    return true;
}

std::optional<qint64> AsInteger(const QVariant& value) {
    // Bool is mapped first because it would otherwise go through toLongLong. A string such as "12"
    // converts to a number, while "abc" gives nullopt.
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? 1 : 0;
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

std::optional<Text> AsText(const QVariant& value) {
    // Byte arrays pass through unchanged; anything else that converts to QString goes through
    // StringToText.
    if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
    if (value.canConvert<QString>()) return StringToText(value.toString());
    return std::nullopt;
}

QByteArray CharsetOf(const QByteArray& contentType) {
    // Example: "text/html; charset=\"GBK\"" yields GBK. The match on "charset=" ignores case, only
    // the first such parameter counts, and the result is empty when there is none.
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray parameter = part.trimmed();
        if (parameter.left(8).toLower() != "charset=") continue;
        QByteArray value = parameter.mid(8).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            value = value.mid(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

// Only plain encoding names reach iconv.
bool IsPlainCharsetName(const QByteArray& name) {
    if (name.isEmpty() || name.size() > 40) return false;
    for (const char c : name) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && c != '-' && c != '_' && c != '.' && c != ':') return false;
    }
    return true;
}

Text DecodeBody(const QByteArray& body, const QByteArray& contentType) {
    // With no usable charset, or with UTF-8 named, the body is decoded as UTF-8. Example: no
    // charset parameter leads straight to Utf8ToText.
    if (body.isEmpty()) return {};
    const QByteArray charset = CharsetOf(contentType);
    const QByteArray upper = charset.toUpper();
    if (IsPlainCharsetName(charset) && upper != "UTF-8" && upper != "UTF8") {
        const Text converted = ConvertCodePage(body, charset.constData(), kProgramCodePage);
        if (!converted.isEmpty()) return converted;  // empty: iconv does not know the name
    }
    return Utf8ToText(body);
}

Text HeaderValue(const QByteArray& headers, const QByteArray& name) {
    if (name.isEmpty()) return {};
    // Walks the CR LF separated lines and returns the trimmed value of the first line whose name
    // matches, ignoring case. Lines with no colon, or with the colon first, are skipped.
    qsizetype start = 0;
    while (start < headers.size()) {
        qsizetype end = headers.indexOf("\r\n", start);
        // The last line may lack CR LF. Setting start to end + 2 then moves past the size and ends
        // the loop.
        if (end < 0) end = headers.size();
        const QByteArray line = headers.mid(start, end - start);
        start = end + 2;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        if (line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            return line.mid(colon + 1).trimmed();
        }
    }
    return {};
}

bool HasHeader(const QList<std::pair<Text, Text>>& headers, const QByteArray& name) {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Credentials meant for a proxy: a server must never see them.
bool IsProxyOnlyHeader(const QByteArray& name) {
    return name.compare("Proxy-Authorization", Qt::CaseInsensitive) == 0;
}

// Both helpers fall back only when the key is absent; a stored value is converted even if it holds
// another type.
bool OptionFlag(const std::map<int, QVariant>& options, int index, bool fallback) {
    const auto it = options.find(index);
    return it == options.end() ? fallback : it->second.toBool();
}

qint64 OptionNumber(const std::map<int, QVariant>& options, int index, qint64 fallback) {
    const auto it = options.find(index);
    return it == options.end() ? fallback : it->second.toLongLong();
}

}  // namespace

// Holds the state of one opened request. The headers and credentials are filled between Open and
// Send; the fields below them are snapshots taken at Send.
struct HttpRequestComponent::Request {
    Text method;
    Text url;
    bool async = false;
    QList<std::pair<Text, Text>> headers;
    std::optional<std::pair<Text, Text>> serverCredentials;
    std::optional<std::pair<Text, Text>> proxyCredentials;
    // Taken at Send, so that a worker thread never reads the component's own copies.
    std::optional<QByteArray> body;
    Settings settings;
    std::map<int, QVariant> options;
    qint64 maxBodyBytes = 0;
    int totalTimeoutMs = 0;
    std::function<bool(const char*, qsizetype)> bodySink;
    std::function<bool(qint64, qint64)> transferWatch;
    std::shared_ptr<http::SharedConnections> sharedConnections;
};

HttpRequestComponent::HttpRequestComponent() {
    // Handles are made only while libcurl's global state is held; otherwise they stay null.
    if (globalUse_.ok()) {
        easy_ = curl_easy_init();
        multi_ = curl_multi_init();
    }
    // These defaults are what Option reports before any SetOption. RunTransfer reads only the user
    // agent, the SSL flags, the redirect and header limits, and the HTTP/1.1 flag.
    options_[kOptionUserAgent] = QByteArray(kDefaultUserAgent);
    options_[kOptionUrlCodePage] = 65001;
    options_[kOptionEscapePercent] = false;
    options_[kOptionSslErrorIgnoreFlags] = 0;
    options_[kOptionEnableRedirects] = true;
    options_[kOptionHttpsToHttpRedirects] = false;
    options_[kOptionMaxRedirects] = static_cast<int>(http::kDefaultMaxRedirects);
    options_[kOptionMaxHeaderSize] = static_cast<int>(http::kDefaultMaxHeaderBytes);
    options_[kOptionHttp11] = true;
}

HttpRequestComponent::~HttpRequestComponent() {
    // The worker is stopped before the handles are cleaned up, because it uses them and `this`.
    // Clearing the handler releases the reference taken by SetOnReadyStateChange.
    JoinWorker(true);
    if (easy_ != nullptr) curl_easy_cleanup(easy_);
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    SetOnReadyStateChange(nullptr);
}

void HttpRequestComponent::JoinWorker(bool abort) {
    if (!worker_.joinable()) return;
    if (abort) {
        // Setting abort_ and waking the multi handle lets transfer.Run stop early. Without abort,
        // join waits until the transfer ends. abort_ is cleared after the join so the next Send
        // starts clean.
        abort_ = true;
        curl_multi_wakeup(multi_);
    }
    worker_.join();
    abort_ = false;
}

void HttpRequestComponent::SetReadyState(int state) {
    std::function<void(int)> observer;
    std::shared_ptr<DispatchObject> handler;
    {
        std::lock_guard lock(mutex_);
        // A repeated state is not reported again. The observer and handler are copied under the
        // lock and called outside it, so they may call back into readyState() without deadlock.
        // During a transfer this can run on the worker thread.
        if (readyState_ == state) return;
        readyState_ = state;
        observer = observer_;
        handler = onReadyStateChange_;
    }
    if (observer) observer(state);
    if (handler) {
        // The one argument is the new state. The result, exception and argument error are not
        // inspected.
        DispatchParams params{{state}};
        QVariant result;
        DispatchException exception;
        quint32 argError = 0;
        handler->Invoke(kDispatchIdValue, QUuid(), 0, kDispatchMethod, &params, &result, &exception,
                        &argError);
    }
}

int HttpRequestComponent::readyState() const {
    std::lock_guard lock(mutex_);
    return readyState_;
}

void HttpRequestComponent::SetReadyStateObserver(std::function<void(int)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

bool HttpRequestComponent::SetOnReadyStateChange(std::shared_ptr<DispatchObject> handler) {
    std::shared_ptr<DispatchObject> dispatch;
    if (handler) {
        DispatchObject* reference = nullptr;
        // QueryInterface hands back an added reference. The aliasing shared_ptr keeps handler
        // alive while pointing at that reference, and Release on the previous handler balances its
        // QueryInterface. When the query fails, false is returned and the old handler stays; a
        // null handler simply clears it.
        if (handler->QueryInterface(kDispatchInterfaceId, &reference) != kDispatchOk ||
            reference == nullptr) {
            return false;
        }
        dispatch = std::shared_ptr<DispatchObject>(handler, reference);
    }
    std::shared_ptr<DispatchObject> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(onReadyStateChange_, std::move(dispatch));
    }
    if (previous) previous->Release();
    return true;
}

void HttpRequestComponent::SetMaxBodyBytes(qint64 maxBytes) {
    // Negative limits are stored as 0. These four settings take effect at the next Send, which
    // copies them into the job.
    maxBodyBytes_ = qMax<qint64>(0, maxBytes);
}

void HttpRequestComponent::SetTotalTimeout(int ms) {
    totalTimeoutMs_ = qMax(0, ms);
}

void HttpRequestComponent::SetBodySink(std::function<bool(const char*, qsizetype)> sink) {
    bodySink_ = std::move(sink);
}

void HttpRequestComponent::SetTransferWatch(std::function<bool(qint64, qint64)> watch) {
    transferWatch_ = std::move(watch);
}

void HttpRequestComponent::ShareConnections(std::shared_ptr<http::SharedConnections> pool) {
    sharedConnections_ = std::move(pool);
}

bool HttpRequestComponent::Open(const Text& method, const Text& url, bool async) {
    // Any running transfer is aborted and its response dropped before the new request starts. On
    // failure request_ stays null, so headers, credentials and Send fail until a valid Open.
    // Example: "GET " with a trailing space is not a token.
    JoinWorker(true);
    {
        std::lock_guard lock(mutex_);
        response_.reset();
        transferDone_ = false;
    }
    request_.reset();
    openedUrl_.clear();
    if (!IsToken(method) || !http::IsRequestableUrl(url)) {
        SetReadyState(0);
        return false;
    }
    request_ = std::make_unique<Request>();
    request_->method = method;
    request_->url = url;
    request_->async = async;
    openedUrl_ = url;
    SetReadyState(1);
    return true;
}

bool HttpRequestComponent::Send(const std::optional<QVariant>& body) {
    if (!request_ || !usable()) return false;
    std::optional<QByteArray> payload;
    // An invalid variant counts as no body. When the variant is of a type that cannot be used,
    // false is returned before request_ is moved, so the opened request survives.
    if (body && body->isValid()) {
        if (body->typeId() == QMetaType::QByteArray) {
            payload = body->toByteArray();
        } else if (body->canConvert<QString>()) {
            payload = body->toString().toUtf8();
        } else {
            return false;
        }
    }
    // A POST, PUT or PATCH states its length even without a body: servers otherwise wait for
    // a body until the connection closes.
    const Text& method = request_->method;
    if (!payload && (method == "POST" || method == "PUT" || method == "PATCH")) {
        payload = QByteArray("");
    }
    // After this move request_ is null, so a second Send needs a new Open. The shared_ptr keeps
    // the job alive inside the worker lambda.
    std::shared_ptr<Request> job(std::move(request_));
    job->body = std::move(payload);
    job->settings = settings_;
    job->options = options_;
    job->maxBodyBytes = maxBodyBytes_;
    job->totalTimeoutMs = totalTimeoutMs_;
    job->bodySink = bodySink_;
    job->transferWatch = transferWatch_;
    job->sharedConnections = sharedConnections_;
    if (!job->async) {
        Publish(RunTransfer(*job));
        std::lock_guard lock(mutex_);
        // A synchronous Send is true only when the transfer produced a complete response.
        return response_ && response_->complete;
    }
    abort_ = false;
    // The lambda captures `this`; the destructor joins the worker with abort, so the worker never
    // outlives the component.
    worker_ = std::thread([this, job] {
        http::TransferOutcome outcome = RunTransfer(*job);
        if (abort_) {
            // Abort, Open or the destructor is joining: they set the state themselves.
            std::lock_guard lock(mutex_);
            transferDone_ = true;
            return;
        }
        Publish(std::move(outcome));
    });
    return true;
}

void HttpRequestComponent::Publish(http::TransferOutcome&& outcome) {
    {
        std::lock_guard lock(mutex_);
        // The response is stored before state 4 is reported, so a handler called for state 4
        // already sees it. transferDone_ is set afterwards and then waiters are woken.
        response_ = std::move(outcome);
    }
    SetReadyState(4);
    {
        std::lock_guard lock(mutex_);
        transferDone_ = true;
    }
    finished_.notify_all();
}

http::TransferOutcome HttpRequestComponent::RunTransfer(const Request& r) {
    CURL* h = easy_;
    // The reset clears every option of the previous transfer on the reused handle. If Prepare
    // rejects the URL, an empty outcome is returned.
    curl_easy_reset(h);
    http::TransferLimits limits;
    limits.totalTimeoutMs = r.totalTimeoutMs;
    limits.connectTimeoutMs = r.settings.connectTimeoutMs;
    limits.sendStallMs = r.settings.sendTimeoutMs;
    limits.receiveStallMs = r.settings.receiveTimeoutMs;
    limits.followRedirects = OptionFlag(r.options, kOptionEnableRedirects, true);
    limits.maxRedirects =
        static_cast<long>(OptionNumber(r.options, kOptionMaxRedirects, http::kDefaultMaxRedirects));
    limits.allowHttpsToHttpRedirect = OptionFlag(r.options, kOptionHttpsToHttpRedirects, false);
    limits.maxHeaderBytes =
        OptionNumber(r.options, kOptionMaxHeaderSize, http::kDefaultMaxHeaderBytes);
    limits.maxBodyBytes = r.maxBodyBytes;
    http::CurlTransfer transfer(h, limits);
    if (!transfer.Prepare(r.url)) return {};
    transfer.onStage = [this](int stage) { SetReadyState(stage); };
    transfer.onBody = r.bodySink;
    transfer.onWait = r.transferWatch;
    transfer.sharedConnections = r.sharedConnections.get();

    const bool hasBody = r.body.has_value();
    if (hasBody) {
        // The size is set before COPYPOSTFIELDS so that libcurl copies exactly that many bytes,
        // NUL bytes included. Because libcurl keeps its own copy, the job's buffer need not
        // outlive the call.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, r.body->constData());
    }
    // HEAD asks for no body; GET without a body is a plain GET. Any other method, such as DELETE
    // or a GET with a body, is sent as a custom request with the method text as given.
    if (r.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (r.method == "GET" && !hasBody) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (!(r.method == "POST" && hasBody)) {
        // A plain POST with a body is left to libcurl, which turns it into a GET on a 301 to
        // 303 redirect; any other method is kept as given.
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, r.method.constData());
    }

    curl_slist* headerList = nullptr;
    curl_slist* proxyHeaderList = nullptr;
    for (const auto& [name, value] : r.headers) {
        // "Name;" is libcurl's way of sending a header with an empty value.
        const QByteArray line = value.isEmpty() ? name + ";" : name + ": " + value;
        if (IsProxyOnlyHeader(name)) {
            proxyHeaderList = curl_slist_append(proxyHeaderList, line.constData());
            continue;
        }
        headerList = curl_slist_append(headerList, line.constData());
    }
    // Proxy headers go to a proxy alone (the request itself, or the CONNECT of a tunnel),
    // never to the server at the other end.
    curl_easy_setopt(h, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
    curl_easy_setopt(h, CURLOPT_PROXYHEADER, proxyHeaderList);
    // libcurl would add a form Content-Type to any body and Expect: 100-continue to large ones.
    if (hasBody && !HasHeader(r.headers, "Content-Type")) {
        headerList = curl_slist_append(headerList, "Content-Type:");
    }
    if (!HasHeader(r.headers, "Expect")) headerList = curl_slist_append(headerList, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList);

    const QVariant agent =
        r.options.count(kOptionUserAgent) ? r.options.at(kOptionUserAgent) : QVariant();
    const QByteArray agentText = agent.toByteArray();
    // An empty agent sets nothing, and after the reset no User-Agent is sent at all.
    if (!agentText.isEmpty()) curl_easy_setopt(h, CURLOPT_USERAGENT, agentText.constData());
    curl_easy_setopt(
        h, CURLOPT_HTTP_VERSION,
        OptionFlag(r.options, kOptionHttp11, true) ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_1_0);
    const qint64 ignore = OptionNumber(r.options, kOptionSslErrorIgnoreFlags, 0);
    if (ignore & (kIgnoreUnknownAuthority | kIgnoreWrongUsage | kIgnoreExpired)) {
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    }
    if (ignore & kIgnoreNameMismatch) curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);

    // Setting 1 passes an empty proxy, which turns proxies off; setting 0 keeps libcurl's own
    // default. The bypass list becomes comma separated with spaces removed; example: "a.com;
    // b.com" becomes "a.com,b.com".
    if (r.settings.proxySetting == 1) {
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    } else if (r.settings.proxySetting == 2) {
        curl_easy_setopt(h, CURLOPT_PROXY, r.settings.proxyServer.constData());
        QByteArray bypass = r.settings.proxyBypassList;
        bypass.replace(';', ',').replace(' ', "");
        curl_easy_setopt(h, CURLOPT_NOPROXY, bypass.constData());
    }
    // These buffers are declared at function scope so their data lasts through transfer.Run.
    QByteArray user, password, proxyUser, proxyPassword;
    if (r.serverCredentials) {
        user = TextToUtf8(r.serverCredentials->first);
        password = TextToUtf8(r.serverCredentials->second);
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        // CURLAUTH_ANY lets libcurl choose the scheme the server offers.
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    if (r.proxyCredentials) {
        proxyUser = TextToUtf8(r.proxyCredentials->first);
        proxyPassword = TextToUtf8(r.proxyCredentials->second);
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.constData());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
    // The path text is turned into the local 8-bit file name encoding.
    const QByteArray certificate = QFile::encodeName(TextToString(r.settings.clientCertificate));
    if (!certificate.isEmpty()) curl_easy_setopt(h, CURLOPT_SSLCERT, certificate.constData());

    // Run receives abort_ so that JoinWorker can stop it. The handle lets go of both lists before
    // they are freed, so it holds no pointers into freed memory for its next use.
    http::TransferOutcome outcome = transfer.Run(multi_, &abort_);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headerList);
    curl_easy_setopt(h, CURLOPT_PROXYHEADER, nullptr);
    curl_slist_free_all(proxyHeaderList);
    return outcome;
}

int HttpRequestComponent::Status() const {
    std::lock_guard lock(mutex_);
    // Until a response is complete, the status is 0. Unreachable, below, does not require a
    // complete response.
    return response_ && response_->complete ? response_->status : 0;
}

bool HttpRequestComponent::Unreachable() const {
    std::lock_guard lock(mutex_);
    return response_ && response_->unreachable;
}

Text HttpRequestComponent::StatusText() const {
    std::lock_guard lock(mutex_);
    return response_ && response_->complete ? response_->reason : Text();
}

Text HttpRequestComponent::ResponseText() const {
    std::lock_guard lock(mutex_);
    if (!response_ || !response_->complete) return {};
    // The body is decoded with the charset named in the first Content-Type header.
    return DecodeBody(response_->body, HeaderValue(response_->headers, "Content-Type"));
}

Bytes HttpRequestComponent::ResponseBody() const {
    std::lock_guard lock(mutex_);
    return response_ && response_->complete ? response_->body : Bytes();
}

QVariant HttpRequestComponent::ResponseStream() const {
    std::lock_guard lock(mutex_);
    return response_ && response_->complete ? QVariant(response_->body) : QVariant();
}

Text HttpRequestComponent::GetResponseHeader(const Text& name) const {
    std::lock_guard lock(mutex_);
    return response_ && response_->complete ? HeaderValue(response_->headers, name) : Text();
}

Text HttpRequestComponent::GetAllResponseHeaders() const {
    std::lock_guard lock(mutex_);
    return response_ && response_->complete ? response_->headers : Text();
}

QVariant HttpRequestComponent::Option(int index) const {
    // The final URL of a completed response takes precedence over the opened URL. An index that
    // was never set reads as an invalid variant.
    if (index == kOptionUrl) {
        std::lock_guard lock(mutex_);
        if (response_ && response_->complete) return QVariant(Text(response_->finalUrl));
        return openedUrl_.isEmpty() ? QVariant() : QVariant(openedUrl_);
    }
    const auto it = options_.find(index);
    return it == options_.end() ? QVariant() : it->second;
}

bool HttpRequestComponent::SetOption(int index, const QVariant& value) {
    // Each index is checked before it is stored. Example: index 14 with value -1 returns false,
    // and index 6 with value 2 stores true. Indices without a case are stored unchecked. A stored
    // value reaches a transfer only at the next Send.
    if (!value.isValid()) return false;
    switch (index) {
        case kOptionUrl:
            return false;
        case kOptionUserAgent: {
            const std::optional<Text> agent = AsText(value);
            if (!agent || HoldsLineBreakOrNul(*agent)) return false;
            options_[index] = *agent;
            return true;
        }
        case kOptionSslErrorIgnoreFlags:
        case kOptionMaxRedirects:
        case kOptionMaxHeaderSize: {
            const std::optional<qint64> n = AsInteger(value);
            if (!n || *n < 0 || *n > std::numeric_limits<int>::max()) return false;
            options_[index] = static_cast<int>(*n);
            return true;
        }
        case kOptionEscapePercent:
        case kOptionEnableRedirects:
        case kOptionHttpsToHttpRedirects:
        case kOptionHttp11: {
            const std::optional<qint64> n = AsInteger(value);
            if (!n) return false;
            options_[index] = *n != 0;
            return true;
        }
        default:
            options_[index] = value;
            return true;
    }
}

bool HttpRequestComponent::SetProxy(int setting, const Text& server, const Text& bypassList) {
    // A rejected call leaves all three settings unchanged. settings_ is not reset by Open, so a
    // proxy set once applies to every later request.
    if (setting < 0 || setting > 2 || HoldsLineBreakOrNul(bypassList)) return false;
    if (setting == 2 && (server.isEmpty() || HoldsControlOrSpace(server))) return false;
    settings_.proxySetting = setting;
    settings_.proxyServer = server;
    settings_.proxyBypassList = bypassList;
    return true;
}

bool HttpRequestComponent::SetCredentials(const Text& userName, const Text& password, int flags) {
    // Credentials belong to the opened request and are lost at the next Open.
    if (!request_) return false;
    if (flags == 0) {
        request_->serverCredentials = std::make_pair(userName, password);
    } else if (flags == 1) {
        request_->proxyCredentials = std::make_pair(userName, password);
    } else {
        return false;
    }
    return true;
}

bool HttpRequestComponent::SetRequestHeader(const Text& name, const Text& value) {
    if (!request_ || !IsToken(name) || HoldsLineBreakOrNul(value)) return false;
    for (auto& header : request_->headers) {
        // A header already present is matched ignoring case and keeps its first spelling and
        // position. Example: "accept" replaces the value of an earlier "Accept", and the name is
        // still sent as "Accept".
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return true;
        }
    }
    request_->headers.append({name, value});
    return true;
}

TextList HttpRequestComponent::RequestHeaderLines() const {
    TextList lines;
    if (!request_) return lines;
    // Lines carry no CR LF, and there are none before Open.
    for (const auto& [name, value] : request_->headers)
        lines.append(name + ": " + value);
    return lines;
}

bool HttpRequestComponent::WaitForResponse(int timeoutSeconds) {
    lastWaitTimeout_ = timeoutSeconds;
    // Only a worker is waited for; a synchronous request has already finished. A negative timeout
    // waits without limit. On timeout the worker keeps running and false is returned; otherwise
    // the worker is joined.
    if (worker_.joinable()) {
        std::unique_lock lock(mutex_);
        const auto done = [this] { return transferDone_; };
        if (timeoutSeconds < 0) {
            finished_.wait(lock, done);
        } else if (!finished_.wait_for(lock, std::chrono::seconds(timeoutSeconds), done)) {
            return false;
        }
        lock.unlock();
        worker_.join();
    }
    std::lock_guard lock(mutex_);
    return response_ && response_->complete;
}

void HttpRequestComponent::Abort() {
    // Everything is dropped and the state returns to 0, so the next request needs Open again.
    JoinWorker(true);
    request_.reset();
    openedUrl_.clear();
    {
        std::lock_guard lock(mutex_);
        response_.reset();
        transferDone_ = false;
    }
    SetReadyState(0);
}

bool HttpRequestComponent::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) {
    // A value of -1 is accepted. If any of the four values is below -1, none of them is stored.
    if (resolveMs < -1 || connectMs < -1 || sendMs < -1 || receiveMs < -1) return false;
    settings_.resolveTimeoutMs = resolveMs;
    settings_.connectTimeoutMs = connectMs;
    settings_.sendTimeoutMs = sendMs;
    settings_.receiveTimeoutMs = receiveMs;
    return true;
}

bool HttpRequestComponent::SetClientCertificate(const Text& certificate) {
    if (HoldsLineBreakOrNul(certificate)) return false;
    settings_.clientCertificate = certificate;
    return true;
}

bool HttpRequestComponent::SetAutoLogonPolicy(int policy) {
    // Policies outside 0 to 2 are rejected and the stored policy stays as it was.
    if (policy < 0 || policy > 2) return false;
    settings_.autoLogonPolicy = policy;
    return true;
}

std::shared_ptr<HttpRequestComponent> CreateComponentByProgId(const Text& progId) {
    // Only this one prog id is known, and it is matched ignoring case.
    if (progId.compare("WinHttp.WinHttpRequest.5.1", Qt::CaseInsensitive) != 0) return nullptr;
    auto component = std::make_shared<HttpRequestComponent>();
    if (!component->usable()) return nullptr;
    return component;
}

}  // namespace lumora
