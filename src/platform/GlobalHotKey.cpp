/*
 * Turns hot key registrations into X11 key grabs or desktop portal shortcuts, and reports a press
 * from either as Pressed with the registration's id. Impl keeps the list of registrations. Outside
 * a Wayland session each registration holds an X11 grab. In a Wayland session the whole list is
 * handed to the portal in one Bind on the next turn of the event loop, and the portal's Bound or
 * Failed reply decides, registration by registration, whether an X11 grab stands in. The trigger
 * string is at once the duplicate check, the portal's shortcut id and the key that maps Activated
 * back to a registration.
 */
#include "platform/GlobalHotKey.h"

#include <QDBusConnection>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/PortalShortcuts.h"
#include "platform/X11KeyGrab.h"

namespace lumora {

namespace {

// The XKB keysym name of `key`, or empty for a key the hot key does not offer.
QString KeysymName(Qt::Key key) {
    // Qt's letter and digit keys are contiguous, so an offset gives the keysym name: Qt::Key_L
    // gives "l", Qt::Key_7 gives "7".
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QChar(u'a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return QChar(u'0' + (key - Qt::Key_0));
    // Key_F5 - Key_F1 + 1 = 5, giving "F5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("F") + QString::number(key - Qt::Key_F1 + 1);
    switch (key) {
        case Qt::Key_Home:
            return QStringLiteral("Home");
        case Qt::Key_End:
            return QStringLiteral("End");
        case Qt::Key_Insert:
            return QStringLiteral("Insert");
        case Qt::Key_Delete:
            return QStringLiteral("Delete");
        case Qt::Key_PageUp:
            return QStringLiteral("Page_Up");
        case Qt::Key_PageDown:
            return QStringLiteral("Page_Down");
        case Qt::Key_Pause:
            return QStringLiteral("Pause");
        default:
            return {};
    }
}

}  // namespace

// The modifiers always come in the order CTRL, ALT, SHIFT, LOGO, whatever order they were set in:
// Control+Alt+L gives "CTRL+ALT+l". So one key always gives one string, and Register can reject a
// duplicate by comparing strings. Other modifier flags, such as Keypad, are ignored.
QString PortalTrigger(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    const QString name = KeysymName(key);
    if (name.isEmpty()) return {};
    QString trigger;
    if (modifiers & Qt::ControlModifier) trigger += QStringLiteral("CTRL+");
    if (modifiers & Qt::AltModifier) trigger += QStringLiteral("ALT+");
    if (modifiers & Qt::ShiftModifier) trigger += QStringLiteral("SHIFT+");
    if (modifiers & Qt::MetaModifier) trigger += QStringLiteral("LOGO+");
    return trigger + name;
}

// True when WAYLAND_DISPLAY is set and non-empty, or when XDG_SESSION_TYPE is exactly "wayland".
bool GlobalHotKey::WaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qgetenv("XDG_SESSION_TYPE") == "wayland";
}

struct GlobalHotKey::Impl {
    struct Registration {
        int id = 0;
        Qt::Key key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers;
        QString description;
        QString trigger;  // also the portal's id of the shortcut
        int grabId = 0;   // the X11 grab standing in, 0 when none is held
    };

    GlobalHotKey* owner = nullptr;
    X11KeyGrab* grab = nullptr;         // owned by owner
    PortalShortcuts* portal = nullptr;  // owned by owner; null outside a Wayland session
    std::vector<Registration> registrations;
    int lastId = 0;
    // Set when there is no session bus or on Failed, and cleared on Bound. While it is set, new
    // registrations take a grab at once.
    bool portalFailed = false;  // the X11 grab stands in for the portal
    // Lets a burst of changes share one queued Bind; clearing it cancels a Bind already queued.
    bool rebindPending = false;
    // The reasons already printed by Say.
    QSet<QString> said;

    explicit Impl(GlobalHotKey* hotKey) : owner(hotKey) {
        grab = new X11KeyGrab(owner);
        // An X11 press maps back through grabId; a grabId that no registration holds is dropped.
        QObject::connect(grab, &X11KeyGrab::Pressed, owner, [this](int grabId) {
            for (const Registration& registration : registrations) {
                if (registration.grabId == grabId) {
                    emit owner->Pressed(registration.id);
                    return;
                }
            }
        });
        // Outside Wayland the portal stays null, and the grab alone carries each key.
        if (!WaylandSession()) return;
        const QDBusConnection bus = QDBusConnection::sessionBus();
        // Without a bus the portal also stays null, so Register treats this session like X11 and
        // rejects a refused grab.
        if (!bus.isConnected()) {
            portalFailed = true;
            Say(QStringLiteral("no session bus for the desktop portal"));
            return;
        }
        portal = new PortalShortcuts(bus, owner);
        QObject::connect(portal, &PortalShortcuts::Bound, owner,
                         [this](const QStringList& ids) { OnBound(ids); });
        QObject::connect(portal, &PortalShortcuts::Failed, owner,
                         [this](const QString& reason) { OnFailed(reason); });
        QObject::connect(portal, &PortalShortcuts::Activated, owner, [this](const QString& id) {
            for (const Registration& registration : registrations) {
                if (registration.trigger == id) {
                    emit owner->Pressed(registration.id);
                    return;
                }
            }
        });
    }

    // Each reason once a run: a portal that keeps failing the same way does not fill the log.
    void Say(const QString& reason) {
        if (said.contains(reason)) return;
        said.insert(reason);
        std::fprintf(stderr,
                     "lumora: the global hot key: %s; it works only while a window of the "
                     "program has the focus (a key of the desktop's own can run "
                     "`lumora --toggle-window`)\n",
                     qPrintable(reason));
    }

    // Does nothing when a grab is already held, so Bound and Failed may call it repeatedly. A
    // grabId of 0 is taken as a refused grab.
    void GrabStandIn(Registration& registration) {
        if (registration.grabId == 0)
            registration.grabId = grab->Register(registration.key, registration.modifiers);
    }

    void ReleaseStandIn(Registration& registration) {
        if (registration.grabId != 0) grab->Unregister(registration.grabId);
        registration.grabId = 0;
    }

    // Ids the portal bound give up their grab; the rest take one. With registrations "CTRL+l" and
    // "F9" and ids ["F9"], F9's grab is released and CTRL+l is grabbed.
    void OnBound(const QStringList& ids) {
        portalFailed = false;
        if (ids.isEmpty() && !registrations.empty()) {
            Say(QStringLiteral(
                "the desktop portal bound no key (a program it cannot tell the application id "
                "of gets none: start it from the desktop's menu, see the README)"));
        }
        for (Registration& registration : registrations) {
            if (ids.contains(registration.trigger)) {
                ReleaseStandIn(registration);
            } else {
                GrabStandIn(registration);
            }
        }
    }

    void OnFailed(const QString& reason) {
        portalFailed = true;
        Say(reason);
        for (Registration& registration : registrations)
            GrabStandIn(registration);
    }

    // Several changes in a row (a key moved: one let go, one registered) make one new session.
    void ScheduleRebind() {
        // An empty list is bound at once with no shortcuts. Clearing rebindPending makes any Bind
        // already queued return without acting.
        if (registrations.empty()) {
            rebindPending = false;
            portal->Bind({});
            return;
        }
        if (rebindPending) return;
        rebindPending = true;
        // A zero timer runs after the current event is handled, so an Unregister followed by a
        // Register in the same turn gives one Bind with the final list.
        QTimer::singleShot(0, owner, [this] {
            if (!rebindPending) return;
            rebindPending = false;
            QList<PortalShortcuts::Shortcut> shortcuts;
            for (const Registration& registration : registrations) {
                shortcuts.append(
                    {registration.trigger, registration.description, registration.trigger});
            }
            portal->Bind(shortcuts);
        });
    }

    int Register(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& description) {
        Registration registration;
        registration.key = key;
        registration.modifiers = modifiers;
        registration.description = description;
        registration.trigger = PortalTrigger(key, modifiers);
        if (registration.trigger.isEmpty()) return 0;
        for (const Registration& held : registrations) {
            if (held.trigger == registration.trigger) return 0;
        }
        // With a portal that failed, a refused grab does not reject the registration, since the
        // Bind that follows may still bind the key.
        if (!portal || portalFailed) {
            GrabStandIn(registration);
            // On X11 the grab is the key: a refused grab is a refused registration.
            if (!portal && registration.grabId == 0) return 0;
        }
        // lastId rises only on success, so ids are never reused and 0 stays free to mean failure.
        registration.id = ++lastId;
        registrations.push_back(registration);
        if (portal) ScheduleRebind();
        return lastId;
    }

    bool Unregister(int id) {
        const auto it = std::find_if(registrations.begin(), registrations.end(),
                                     [id](const Registration& r) { return r.id == id; });
        if (it == registrations.end()) return false;
        // The grab is released before the entry is erased; otherwise a grab would stay held with
        // no registration to report it.
        ReleaseStandIn(*it);
        registrations.erase(it);
        if (portal) ScheduleRebind();
        return true;
    }
};

GlobalHotKey::GlobalHotKey(QObject* parent) : QObject(parent) {
    impl_ = std::make_unique<Impl>(this);
}

// The grab and the portal are children of this object and go with it: the grab lets go of its
// keys, the portal closes its session.
GlobalHotKey::~GlobalHotKey() = default;

int GlobalHotKey::Register(Qt::Key key, Qt::KeyboardModifiers modifiers,
                           const QString& description) {
    return impl_->Register(key, modifiers, description);
}

bool GlobalHotKey::Unregister(int id) {
    return impl_->Unregister(id);
}

}  // namespace lumora
