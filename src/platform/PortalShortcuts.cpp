/*
 * Keeps shortcuts bound through the desktop portal's GlobalShortcuts interface. Bind starts an
 * asynchronous chain: register the application id once per portal owner, probe the interface's
 * version, create a session, then bind the shortcuts in it. Each step carries the generation of
 * the Bind that started it, and a step whose generation is no longer current does nothing; a
 * session granted to such a stale chain is closed. A service watcher resets the registration and
 * probe flags when the portal's owner changes and binds again. Portal activations reach Activated
 * only when they name the current session.
 */
#include "platform/PortalShortcuts.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

#include "platform/PortalRequest.h"

namespace lumora {

// One element of the portal's shortcut lists, a(sa{sv}): the id and its properties.
struct PortalShortcutEntry {
    QString id;
    QVariantMap properties;
};

// The id is written before the properties, matching the (sa{sv}) element signature; operator>>
// reads them back in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcutEntry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcutEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

}  // namespace lumora

// Declared at global scope, outside the namespace, so that QVariant::fromValue and qdbus_cast
// accept the entry type and its list.
Q_DECLARE_METATYPE(lumora::PortalShortcutEntry)

namespace lumora {

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRegistry = QStringLiteral("org.freedesktop.host.portal.Registry");

// Runs `then` with the reply of `call`, on `context`'s thread, unless `context` has gone.
template <typename Then>
void OnReply(QObject* context, const QDBusPendingCall& call, Then then) {
    // Because the watcher is a child of `context` and `context` is the receiver, deleting
    // `context` removes the watcher and the callback never runs.
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [then](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         // A reply with no declared types accepts any answer; callers read the
                         // arguments from reply() themselves.
                         then(QDBusPendingReply<>(*finished));
                     });
}

// The session handle of CreateSession's results: documented as a string, though an object path.
QString SessionHandleOf(const QVariantMap& results) {
    const QVariant value = results.value(QStringLiteral("session_handle"));
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

QString ResponseReason(const char* step, uint response, const QVariantMap& results) {
    // A cancellation gets its own wording, and no error text is appended to it.
    if (response == PortalRequest::kCancelled) {
        return QStringLiteral("the desktop portal's %1 was cancelled").arg(QLatin1String(step));
    }
    QString reason = QStringLiteral("the desktop portal refused the %1 (response %2)")
                         .arg(QLatin1String(step))
                         .arg(response);
    // "error" is put there by PortalRequest when the D-Bus call itself failed.
    const QString error = results.value(QStringLiteral("error")).toString();
    if (!error.isEmpty()) reason += QStringLiteral(": ") + error;
    return reason;
}

}  // namespace

PortalShortcuts::PortalShortcuts(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
    // Both registrations are needed before BindShortcuts marshals the list and before qdbus_cast
    // reads it back.
    qDBusRegisterMetaType<PortalShortcutEntry>();
    qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
    // Works around QtDBus (6.4) looking the slot's parameter types up by name: QDBusObjectPath
    // is unknown by name until registered, and the connection would be refused.
    qRegisterMetaType<QDBusObjectPath>();
    // Connected once for the object's lifetime on the fixed portal path; OnActivated filters by
    // session.
    bus_.connect(kPortal, kPath, kInterface, QStringLiteral("Activated"), this,
                 SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    // Reports both a portal leaving (empty new owner) and one arriving or replacing it.
    watcher_ =
        new QDBusServiceWatcher(kPortal, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                OwnerChanged(newOwner);
            });
}

PortalShortcuts::~PortalShortcuts() {
    // Pending PortalRequests are children of this object and are deleted with it, so none of their
    // callbacks runs afterwards.
    CloseSession(session_);
}

void PortalShortcuts::Bind(const QList<Shortcut>& shortcuts) {
    wanted_ = shortcuts;
    // Every answer still due for an earlier Bind now carries an old generation and is dropped.
    ++generation_;
    CloseSession(session_);
    session_.clear();
    if (wanted_.isEmpty()) return;
    // A first Bind starts at registration; a later one on the same portal skips straight to
    // CreateSession once offered_ is true.
    if (!registered_) {
        RegisterApplication(generation_);
    } else if (!offered_) {
        Probe(generation_);
    } else {
        CreateSession(generation_);
    }
}

// The host registry takes the id once per connection, and only before any other portal call;
// a portal without it answers with an error, and the id then comes from the systemd scope.
void PortalShortcuts::RegisterApplication(unsigned generation) {
    // Set before the call, so a Bind made while the registration is pending does not register
    // again.
    registered_ = true;
    const QString id = QGuiApplication::desktopFileName();
    if (id.isEmpty()) {
        Probe(generation);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortal, kPath, kRegistry, QStringLiteral("Register"));
    call << id << QVariantMap();
    // The reply's outcome is ignored: success and error both continue to the probe.
    OnReply(this, bus_.asyncCall(call), [this, generation](const QDBusPendingReply<>&) {
        if (generation == generation_) Probe(generation);
    });
}

void PortalShortcuts::Probe(unsigned generation) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kPortal, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    OnReply(this, bus_.asyncCall(get), [this, generation](const QDBusPendingReply<>& reply) {
        if (generation != generation_) return;
        const QDBusMessage message = reply.reply();
        uint version = 0;
        // The version stays 0 on an error, with no argument, or with a value that is not a number;
        // all of these count as no interface.
        if (!reply.isError() && !message.arguments().isEmpty())
            version = message.arguments().first().value<QDBusVariant>().variant().toUInt();
        if (version == 0) {
            // ServiceUnknown means that nothing owns the portal name at all.
            Fail(generation, reply.isError() && reply.error().type() == QDBusError::ServiceUnknown
                                 ? QStringLiteral("no desktop portal on the session bus")
                                 : QStringLiteral("the desktop portal has no global shortcuts"));
            return;
        }
        // Remembered until the owner changes, so later Binds skip the probe.
        offered_ = true;
        CreateSession(generation);
    });
}

void PortalShortcuts::CreateSession(unsigned generation) {
    const QString token = PortalRequest::NewToken("lumora");
    const QString sessionToken = PortalRequest::NewToken("lumora_session");
    auto* request = new PortalRequest(
        bus_, token,
        [this, generation](uint response, const QVariantMap& results) {
            const QString session = SessionHandleOf(results);
            // Nothing else holds a session granted to a stale chain, so it is closed here.
            if (generation != generation_) {
                if (response == PortalRequest::kGranted) CloseSession(session);
                return;
            }
            // A grant without a session handle also fails.
            if (response != PortalRequest::kGranted || session.isEmpty()) {
                Fail(generation, ResponseReason("session", response, results));
                return;
            }
            // Set before BindShortcuts, which sends session_ as the session path.
            session_ = session;
            BindShortcuts(generation);
        },
        this);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortal, kPath, kInterface, QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), sessionToken}};
    request->Follow(bus_.asyncCall(call));
}

void PortalShortcuts::BindShortcuts(unsigned generation) {
    QList<PortalShortcutEntry> entries;
    for (const Shortcut& shortcut : wanted_) {
        entries.append({shortcut.id,
                        {{QStringLiteral("description"), shortcut.description},
                         {QStringLiteral("preferred_trigger"), shortcut.trigger}}});
    }
    const QString token = PortalRequest::NewToken("lumora");
    auto* request = new PortalRequest(
        bus_, token,
        [this, generation](uint response, const QVariantMap& results) {
            // A later Bind has closed this session already.
            if (generation != generation_) return;
            if (response != PortalRequest::kGranted) {
                Fail(generation, ResponseReason("shortcuts", response, results));
                return;
            }
            QStringList ids;
            const auto bound =
                qdbus_cast<QList<PortalShortcutEntry>>(results.value(QStringLiteral("shortcuts")));
            for (const PortalShortcutEntry& entry : bound)
                ids << entry.id;
            emit Bound(ids);
        },
        this);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortal, kPath, kInterface, QStringLiteral("BindShortcuts"));
    // The arguments are the session path, the entries, an empty parent window and the options
    // carrying the handle token.
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(entries)
         << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    request->Follow(bus_.asyncCall(call));
}

void PortalShortcuts::CloseSession(const QString& session) {
    if (session.isEmpty()) return;
    // Sent without waiting for a reply.
    bus_.send(QDBusMessage::createMethodCall(kPortal, session,
                                             QStringLiteral("org.freedesktop.portal.Session"),
                                             QStringLiteral("Close")));
}

void PortalShortcuts::Fail(unsigned generation, const QString& reason) {
    // Failures of stale chains are dropped without closing the current session.
    if (generation != generation_) return;
    CloseSession(session_);
    session_.clear();
    emit Failed(reason);
}

// A portal that leaves the bus takes its sessions along; one that comes (back) gets the
// shortcuts anew, asked first whether it offers them.
void PortalShortcuts::OwnerChanged(const QString& newOwner) {
    // Reset even when nothing is wanted, so the next Bind starts from registration.
    offered_ = false;
    registered_ = false;  // the registry of a new portal has not heard of this connection
    if (wanted_.isEmpty()) return;
    // Cleared without Close: the old portal took the session along.
    session_.clear();
    if (newOwner.isEmpty()) {
        // The bump drops answers still due from the portal that left.
        ++generation_;
        emit Failed(QStringLiteral("the desktop portal left the session bus"));
    } else {
        // Starts again at RegisterApplication, since registered_ is now false.
        Bind(wanted_);
    }
}

void PortalShortcuts::OnActivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                  const QVariantMap&) {
    // Activations from any other session, or while no session is held, are dropped.
    if (!session_.isEmpty() && session.path() == session_) emit Activated(id);
}

}  // namespace lumora
