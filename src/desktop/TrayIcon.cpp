#include "desktop/TrayIcon.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#if LUMORA_TRAY_XCB
#include <xcb/xcb.h>
#endif

namespace lumora {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
// While there is no tray, how often the X tray is looked for (it announces itself only to
// clients that already watch the root window).
constexpr int kTrayLookMs = 2000;

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

bool StatusNotifierHostPresent() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (!bus.interface()->isServiceRegistered(kWatcherService).value()) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher answers at once; one that hangs must not hold the window for long.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool XEmbedTrayPresent() {
#if LUMORA_TRAY_XCB
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 =
        application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection)) return false;
    // The tray of the first screen: the program's windows live there.
    static constexpr char kSelection[] = "_NET_SYSTEM_TRAY_S0";
    const QByteArray name(kSelection);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool present = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return present;
#else
    return false;
#endif
}

TrayIcon::TrayIcon(const QIcon& icon, const QString& toolTip, QObject* parent)
    : QObject(parent),
      menu_(std::make_unique<QMenu>()),
      image_(std::make_unique<QIcon>(icon)),
      toolTip_(toolTip) {
    toggleWindow = menu_->addAction(Utf8("显示/隐藏窗口"));
    next = menu_->addAction(Utf8("下一曲"));
    playPause = menu_->addAction(Utf8("暂停/继续播放"));
    lyrics = menu_->addAction(Utf8("显示/隐藏桌面歌词"));
    menu_->addSeparator();
    quit = menu_->addAction(Utf8("退出"));

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // A panel that starts later registers its watcher, then its host.
        auto* services = new QDBusServiceWatcher(kWatcherService, bus,
                                                 QDBusServiceWatcher::WatchForRegistration, this);
        connect(services, &QDBusServiceWatcher::serviceRegistered, this, &TrayIcon::LookForTray);
        bus.connect(kWatcherService, kWatcherPath, kWatcherService,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(LookForTray()));
    }
    watch_ = new QTimer(this);
    watch_->setInterval(kTrayLookMs);
    connect(watch_, &QTimer::timeout, this, &TrayIcon::LookForTray);
    LookForTray();
    if (!Shown()) watch_->start();
}

TrayIcon::~TrayIcon() {
    delete icon_;  // before the menu it shows
}

void TrayIcon::SetToolTip(const QString& toolTip) {
    toolTip_ = toolTip;
    if (icon_) icon_->setToolTip(toolTip);
}

// Qt decides once per run whether its tray goes over the bus, when its first tray icon is made:
// making one before a host exists would tie the icon to the X tray for good. So the icon waits
// until one of the two trays is there.
void TrayIcon::LookForTray() {
    if (Shown()) return;
    if (StatusNotifierHostPresent() || XEmbedTrayPresent()) Create();
}

void TrayIcon::Create() {
    icon_ = new QSystemTrayIcon(*image_);
    icon_->setToolTip(toolTip_);
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) emit iconClicked();
            });
    icon_->show();
    watch_->stop();
    emit shown();
}

}  // namespace lumora
