#pragma once
// The local station that comes with the program (lumora-station), started by the program itself
// when the service it asks is the built-in local address and nothing answers there: the case of
// a machine where no station runs as a service of its own (or socket activation is not set up),
// and of the build tree. It is stopped when the object goes, and by the system if the program
// dies first. UI thread, before the window exists; every wait is bounded.

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace lumora {

// True when `host` ("HOST[:PORT]", the form the service requests use) names this machine by a
// loopback address: 127.x.x.x, [::1] or localhost.
bool IsLoopbackHost(const QByteArray& host);

// True when something accepts a TCP connection at loopback `host` within `timeoutMs`. A refused
// connection on this machine is answered at once; the bound is for a port whose listener hangs.
bool LoopbackAnswers(const QByteArray& host, int timeoutMs);

// lumora-station in the folder of the running program (installed bin/, or the build tree's
// bin/); empty when there is none.
QString StationBesideProgram();

class BundledStation {
public:
    BundledStation() = default;
    ~BundledStation();  // stops the station, if it was started
    BundledStation(const BundledStation&) = delete;
    BundledStation& operator=(const BundledStation&) = delete;

    // Starts `program` listening on `host` and waits at most `readyMs` until it says it
    // listens; false, with nothing left running, when it did not start or stopped at once (the
    // port taken, its library missing: its reasons go to our standard error).
    bool Start(const QString& program, const QByteArray& host, int readyMs = 5000);
    // The program's start: when `host` is a loopback address where nothing answers, starts the
    // station found beside the program there. False when it was not needed or not possible.
    bool StartWhenNoneAnswers(const QByteArray& host);

    bool Running() const { return process_.state() != QProcess::NotRunning; }
    void Stop();

private:
    QProcess process_;
};

}  // namespace lumora
