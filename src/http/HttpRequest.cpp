/*
 * Forwards each request call to one shared HttpRequestComponent, filling in the defaults listed in
 * the header and returning empty values when no component is held. The component enforces the
 * order of calls: Open first, then headers and credentials, then Send, then WaitForResponse or the
 * response getters. Copies hold the same component and sink through shared pointers, so a change
 * made through one copy is seen through the other.
 */
#include "http/HttpRequest.h"

namespace lumora {

namespace {
const char kComponentProgId[] = "WinHttp.WinHttpRequest.5.1";
}

// libcurl's global state is held by each component for as long as it lives, so neither the
// object's creation nor its destruction starts or ends it separately.
HttpRequest::HttpRequest() {
    // The result is ignored: if creation fails, the object starts with no component and every call
    // below returns its empty value.
    Create();
}

HttpRequest::~HttpRequest() = default;

std::unique_ptr<HttpRequest> HttpRequest::Copy() const {
    // Uses the protected defaulted copy constructor, so both pointers are shared and the cookie
    // jar text is copied as it stands.
    return std::unique_ptr<HttpRequest>(new HttpRequest(*this));
}

bool HttpRequest::Create(const std::optional<Text>& progId) {
    // CreateComponentByProgId returns null both for an unknown prog id and for a component that
    // cannot be used.
    std::shared_ptr<HttpRequestComponent> created =
        CreateComponentByProgId(progId.value_or(Text(kComponentProgId)));
    if (!created) return false;
    component = std::move(created);
    return true;
}

void HttpRequest::Clear() {
    component.reset();
}

Text HttpRequest::GetFinalUrl() {
    // Option 1 is read-only in the component. It yields the final URL of a completed response,
    // else the opened URL, else an invalid variant whose byte array is empty.
    return Option(1).toByteArray();
}

std::shared_ptr<HttpRequestComponent> HttpRequest::GetComponent() {
    return component;
}

int HttpRequest::GetStatus() {
    return component ? component->Status() : 0;
}

Text HttpRequest::GetStatusText() {
    return component ? component->StatusText() : Text();
}

Text HttpRequest::GetResponseText() {
    return component ? component->ResponseText() : Text();
}

Bytes HttpRequest::GetResponseBody() {
    return component ? component->ResponseBody() : Bytes();
}

QVariant HttpRequest::GetResponseStream() {
    return component ? component->ResponseStream() : QVariant();
}

QVariant HttpRequest::Option(int index, const std::optional<int>& intValue,
                             const std::optional<Text>& textValue,
                             const std::optional<Bytes>& bytesValue,
                             const std::optional<QVariant>& variantValue) {
    // With no value given, nothing is written and the call only reads. The read comes after the
    // write, so a value the component rejects shows up as the old value being returned.
    if (!component) return {};
    if (intValue) {
        component->SetOption(index, *intValue);
    } else if (textValue) {
        component->SetOption(index, *textValue);
    } else if (bytesValue) {
        component->SetOption(index, *bytesValue);
    } else if (variantValue) {
        component->SetOption(index, *variantValue);
    }
    return component->Option(index);
}

void HttpRequest::SetProxy(const std::optional<int>& setting, const Text& server,
                           const Text& bypassList) {
    if (component) component->SetProxy(setting.value_or(2), server, bypassList);
}

void HttpRequest::SetCredentials(const Text& userName, const Text& password,
                                 const std::optional<int>& flags) {
    // The component stores credentials in the opened request, so this call must follow Open;
    // before Open it has no effect.
    if (component) component->SetCredentials(userName, password, flags.value_or(0));
}

void HttpRequest::Open(const std::optional<Text>& method, const Text& url,
                       const std::optional<bool>& async) {
    if (component) component->Open(method.value_or(Text("GET")), url, async.value_or(false));
}

void HttpRequest::SetRequestHeader(const Text& name, const Text& value) {
    // Headers also live in the opened request: a call before Open is dropped, and each Open starts
    // with no headers.
    if (component) component->SetRequestHeader(name, value);
}

void HttpRequest::SetFormHeaders(const Text& referer) {
    SetRequestHeader("Accept", "*/*");
    SetRequestHeader("Accept-Language", "zh_cn");
    SetRequestHeader("Referer", referer);
    SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
}

void HttpRequest::SetRange(const Text& range) {
    SetRequestHeader("Range", range);
}

void HttpRequest::SetCookie(const Text& cookies) {
    SetRequestHeader("Cookie", cookies);
}

Text HttpRequest::GetResponseHeader(const Text& name) {
    return component ? component->GetResponseHeader(name) : Text();
}

Text HttpRequest::GetAllResponseHeaders() {
    return component ? component->GetAllResponseHeaders() : Text();
}

void HttpRequest::Send(const std::optional<QVariant>& body) {
    if (component) component->Send(body);
}

bool HttpRequest::WaitForResponse(const std::optional<int>& timeout) {
    // A negative timeout is passed through unchanged and makes the component wait without limit.
    return component ? component->WaitForResponse(timeout.value_or(100)) : false;
}

void HttpRequest::Abort() {
    if (component) component->Abort();
}

void HttpRequest::SetTimeouts(int resolve, int connect, int send, int receive) {
    if (component) component->SetTimeouts(resolve, connect, send, receive);
}

void HttpRequest::SetClientCertificate(const Text& certificate) {
    if (component) component->SetClientCertificate(certificate);
}

void HttpRequest::SetAutoLogonPolicy(int policy) {
    if (component) component->SetAutoLogonPolicy(policy);
}

int HttpRequest::GetReadyState() {
    return component ? component->readyState() : 0;
}

void HttpRequest::SetReadyStateHandler(ReadyStateHandler handler) {
    readyStateHandler = handler;
    // The sink is made once and then reused. Only the component held now is told about it, so a
    // component made later by Create has no sink until this is called again.
    if (!sinkObject) sinkObject = std::make_shared<ReadyStateSink>();
    if (component) component->SetOnReadyStateChange(sinkObject);
}

}  // namespace lumora
