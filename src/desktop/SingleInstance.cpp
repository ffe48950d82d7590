/*
 * Keeps one copy per session by taking the well-known name on the session bus, or by calling the
 * HandOver slot of the copy that already holds it. Claim exports this object first and then loops
 * over taking the name and handing over the command line. In the copy that holds the name,
 * HandOver defers each command line to the event loop. There it goes to the receiver, or waits in
 * pending_ until SetReceiver delivers it in arrival order. registered_ records whether the name
 * was taken, so Release and the destructor drop the name only then.
 */
#include "desktop/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <utility>

namespace lumora {

namespace {

constexpr char kObjectPath[] = "/org/lumora/lumora";
constexpr char kInterface[] = "org.lumora.lumora.Instance";

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    Release();
}

void SingleInstance::Release() {
    // The flag is cleared before the bus calls, so a destructor running after an explicit Release
    // does nothing.
    if (!registered_) return;
    registered_ = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QString::fromLatin1(kInstanceBusName));
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
}

SingleInstance::Role SingleInstance::Claim(const QList<QByteArray>& arguments, QByteArray* error,
                                           int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no bus, or no bus daemon interface, the result is Alone: this copy runs the window and
    // later starts cannot find it.
    if (!bus.isConnected() || !bus.interface()) return Role::Alone;
    const QString name = QString::fromLatin1(kInstanceBusName);
    const QString path = QString::fromLatin1(kObjectPath);
    // The object answers before the name is taken, so a start that finds the name finds it too.
    if (!bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots)) return Role::Alone;
    QStringList words;
    for (const QByteArray& argument : arguments)
        words << QFile::decodeName(argument);
    // The copy holding the name may end between our attempt and our call: then try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto reply =
            bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        // Only ServiceRegistered means the name is ours; any other valid answer means another copy
        // holds it, so the arguments are handed over.
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            registered_ = true;
            return Role::First;
        }
        if (!reply.isValid()) break;  // the bus refused to say: run on our own
        QDBusMessage call = QDBusMessage::createMethodCall(
            name, path, QString::fromLatin1(kInterface), QStringLiteral("HandOver"));
        call << words;
        const QDBusMessage answer = bus.call(call, QDBus::Block, timeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage) {
            // This copy will not run the window, so its exported object is withdrawn before it
            // ends.
            bus.unregisterObject(path);
            return Role::HandedOver;
        }
        // These two errors mean the owner went away between the registration attempt and the call,
        // so the loop tries to take the name again; any other error, such as a timeout, means a
        // copy exists but did not take the arguments.
        if (answer.errorName() != QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") &&
            answer.errorName() != QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            if (error) {
                *error = "the copy already running did not answer (" +
                         answer.errorMessage().toLocal8Bit() + ")";
            }
            bus.unregisterObject(path);
            return Role::Failed;
        }
    }
    // Reached after three attempts, each lost to an owner that vanished, or after the bus gave no
    // valid answer: the copy runs without the name.
    bus.unregisterObject(path);
    return Role::Alone;
}

void SingleInstance::SetReceiver(Receiver receiver) {
    receiver_ = std::move(receiver);
    // The queued lines are moved out and pending_ is emptied, then delivered in order; an empty
    // receiver discards them.
    const QList<QList<QByteArray>> pending = std::exchange(pending_, {});
    for (const QList<QByteArray>& arguments : pending) {
        if (receiver_) receiver_(arguments);
    }
}

void SingleInstance::HandOver(const QStringList& arguments) {
    QList<QByteArray> words;
    for (const QString& argument : arguments)
        words << QFile::encodeName(argument);
    // The later start has its answer before the actions run: the next song may take a while.
    QTimer::singleShot(0, this, [this, words] {
        if (receiver_) {
            receiver_(words);
        } else {
            pending_ << words;
        }
    });
}

}  // namespace lumora
