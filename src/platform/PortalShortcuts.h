#pragma once
// One session of the desktop portal's GlobalShortcuts interface (org.freedesktop.portal.Desktop
// on the session bus): the shortcuts bound in it and their activations. Every step is
// asynchronous; the answers come as signals. Before its first call on the portal the program
// registers its application id (QGuiApplication::desktopFileName) where the portal has the host
// registry (xdg-desktop-portal 1.19 and later); older portals take the id from the systemd scope
// the desktop's launcher started the program in. UI thread.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QDBusObjectPath;
class QDBusServiceWatcher;

namespace lumora {

class PortalShortcuts : public QObject {
    Q_OBJECT
public:
    struct Shortcut {
        QString id;
        QString description;
        QString trigger;  // the preferred one, as PortalTrigger writes it
    };

    explicit PortalShortcuts(const QDBusConnection& bus, QObject* parent = nullptr);
    // Closes the session held.
    ~PortalShortcuts() override;

    // Closes the session held, if any, and binds `shortcuts` in a new one; with none, only
    // closes. An answer still due for an earlier Bind is dropped (its session closed).
    void Bind(const QList<Shortcut>& shortcuts);

    // The session's object path; empty while there is none.
    QString session() const { return session_; }

signals:
    // The portal's answer to Bind: the ids of the shortcuts it bound, possibly none (a portal
    // that cannot tell which application asks binds none).
    void Bound(const QStringList& ids);
    // Nothing is bound: `reason` says why (no portal with the interface, a refusal, the portal
    // left the bus). When a portal comes back on the bus, the shortcuts are bound again there.
    void Failed(const QString& reason);
    // The shortcut `id` of the session was pressed.
    void Activated(const QString& id);

public slots:
    // The portal's Activated signal.
    void OnActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);

private:
    void RegisterApplication(unsigned generation);
    void Probe(unsigned generation);
    void CreateSession(unsigned generation);
    void BindShortcuts(unsigned generation);
    void CloseSession(const QString& session);
    void Fail(unsigned generation, const QString& reason);
    void OwnerChanged(const QString& newOwner);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;  // owned by this
    QList<Shortcut> wanted_;
    QString session_;
    unsigned generation_ = 0;  // of the latest Bind; answers of others are stale
    bool offered_ = false;     // the portal on the bus has the interface
    bool registered_ = false;  // the application id was offered to the host registry
};

}  // namespace lumora
