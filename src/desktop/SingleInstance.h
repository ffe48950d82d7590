#pragma once
// One copy of the program per desktop session. The first start takes the well-known name
// kInstanceBusName on the session bus and answers there; a later start hands its command line
// (the arguments after the program's name) to that copy and ends, without a window. Without a
// session bus every start runs on its own, as the program always has. UI thread; needs a
// QCoreApplication. The name is held until the object goes.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <functional>

namespace lumora {

// The name on the bus: the program's application id, as in its AppStream metainfo.
inline constexpr char kInstanceBusName[] = "org.lumora.lumora";

// How long a later start waits for the running copy to take its command line: that copy may be
// in the middle of a request to the service, which is bounded by 20 s.
inline constexpr int kHandOverTimeoutMs = 30000;

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.lumora.lumora.Instance")
public:
    enum class Role {
        First,       // this copy holds the name: it runs the window
        Alone,       // no session bus: it runs the window, unknown to later starts
        HandedOver,  // another copy had the name and has taken the arguments
        Failed,      // another copy had the name and did not take them; see `error`
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the name, or hands `arguments` to the copy that holds it, waiting at most
    // `timeoutMs` for its answer.
    Role Claim(const QList<QByteArray>& arguments, QByteArray* error = nullptr,
               int timeoutMs = kHandOverTimeoutMs);

    // Where the command lines of later starts go, in the order they came. Those that came before
    // a receiver was set are handed to it at once.
    using Receiver = std::function<void(const QList<QByteArray>& arguments)>;
    void SetReceiver(Receiver receiver);

    // Lets go of the name, so that a start from now on runs a copy of its own instead of handing
    // its command line to one that is ending. Idempotent.
    void Release();

public slots:
    // Called over the bus by a later start.
    Q_SCRIPTABLE void HandOver(const QStringList& arguments);

private:
    Receiver receiver_;
    QList<QList<QByteArray>> pending_;
    bool registered_ = false;
};

}  // namespace lumora
