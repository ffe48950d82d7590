#pragma once
// One request of the desktop portal (org.freedesktop.portal.Request): a portal method that takes
// a handle_token answers at once with the request's object path and later with the Response
// signal of that object. The object's path is known before the call (from the bus's unique name
// and the token), so the signal is subscribed to before the call is made: a portal that answers
// quickly cannot send it before anyone listens. Deletes itself after its answer. UI thread.

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QObject>
#include <QVariantMap>
#include <functional>

namespace lumora {

class PortalRequest : public QObject {
    Q_OBJECT
public:
    // The response codes of the portals: granted, cancelled by the user, failed otherwise.
    static constexpr uint kGranted = 0;
    static constexpr uint kCancelled = 1;
    static constexpr uint kFailed = 2;

    using Done = std::function<void(uint response, const QVariantMap& results)>;

    // Subscribes to the Response of the request the portal makes for `token` (a valid object
    // path element) on `bus`. `done` runs once: with the portal's answer, or with kFailed when
    // the call fails (then results holds "error", the D-Bus error's message).
    PortalRequest(const QDBusConnection& bus, const QString& token, Done done,
                  QObject* parent = nullptr);
    ~PortalRequest() override;

    // The call that makes the request. Its reply names the request's object: a portal that
    // names another path than the documented one is followed there.
    void Follow(const QDBusPendingCall& call);

    // A token not used before in this process.
    static QString NewToken(const char* prefix);
    // Where the portal puts objects for `token` of the connection `bus`: `kind` is "request" or
    // "session".
    static QString ObjectPath(const QDBusConnection& bus, const char* kind, const QString& token);

public slots:
    void Response(uint response, const QVariantMap& results);

private:
    void Subscribe(const QString& path);
    void Unsubscribe();
    void Finish(uint response, const QVariantMap& results);

    QDBusConnection bus_;
    QString path_;  // the object subscribed to
    Done done_;
    bool finished_ = false;
};

}  // namespace lumora
