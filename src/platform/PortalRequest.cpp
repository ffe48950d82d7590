/*
 * Listens for the Response signal of one portal request and reports it once through the stored
 * callback. The constructor subscribes at the path derived from the token. Follow watches the
 * call's reply and moves the subscription if the portal names another path, or finishes with
 * kFailed if the call fails. Finish runs the callback, drops the subscription and schedules the
 * object's own deletion.
 */
#include "platform/PortalRequest.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace lumora {

namespace {
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
}  // namespace

PortalRequest::PortalRequest(const QDBusConnection& bus, const QString& token, Done done,
                             QObject* parent)
    : QObject(parent), bus_(bus), done_(std::move(done)) {
    Subscribe(ObjectPath(bus_, "request", token));
}

PortalRequest::~PortalRequest() {
    Unsubscribe();
}

QString PortalRequest::NewToken(const char* prefix) {
    // The counter is shared by every prefix and is incremented before use, so NewToken("lumora")
    // then NewToken("lumora_session") give "lumora1" and "lumora_session2".
    static unsigned counter = 0;
    return QLatin1String(prefix) + QString::number(++counter);
}

// The unique name ":1.42" becomes "1_42" in the portal's object paths.
QString PortalRequest::ObjectPath(const QDBusConnection& bus, const char* kind,
                                  const QString& token) {
    QString sender = bus.baseService();
    if (sender.startsWith(u':')) sender.remove(0, 1);
    sender.replace(u'.', u'_');
    return QStringLiteral("/org/freedesktop/portal/desktop/") + QLatin1String(kind) + u'/' +
           sender + u'/' + token;
}

void PortalRequest::Subscribe(const QString& path) {
    path_ = path;
    bus_.connect(kPortal, path_, kRequest, QStringLiteral("Response"), this,
                 SLOT(Response(uint, QVariantMap)));
}

void PortalRequest::Unsubscribe() {
    // An empty path_ means nothing is subscribed, so the destructor does nothing after Finish has
    // already unsubscribed.
    if (path_.isEmpty()) return;
    bus_.disconnect(kPortal, path_, kRequest, QStringLiteral("Response"), this,
                    SLOT(Response(uint, QVariantMap)));
    path_.clear();
}

void PortalRequest::Follow(const QDBusPendingCall& call) {
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                // The watcher is a child of this object, so it also goes when the request is
                // deleted before the reply arrives.
                finished->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                // The Response signal can arrive before the call's reply; once finished, the reply
                // is ignored.
                if (finished_) return;
                if (reply.isError()) {
                    Finish(kFailed, {{QStringLiteral("error"), reply.error().message()}});
                    return;
                }
                const QString path = reply.value().path();
                // An empty path or the path already subscribed keeps the current subscription.
                if (!path.isEmpty() && path != path_) {
                    Unsubscribe();
                    Subscribe(path);
                }
            });
}

void PortalRequest::Response(uint response, const QVariantMap& results) {
    Finish(response, results);
}

void PortalRequest::Finish(uint response, const QVariantMap& results) {
    if (finished_) return;
    // Set first so that a second Response, or a failed reply after the answer, cannot run the
    // callback again.
    finished_ = true;
    Unsubscribe();
    // Deletion is deferred to the event loop, so the object stays valid while the callback runs
    // below.
    deleteLater();
    // `done` may delete the object that owns this one: nothing of this runs after it.
    const Done done = std::move(done_);
    done(response, results);
}

}  // namespace lumora
