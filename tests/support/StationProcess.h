#pragma once
// The built local station, run as a child process on a free loopback port with its demo
// library. Needs a Qt application object; stopped on destruction.

#include <QByteArray>
#include <QProcess>

namespace lumora::test {

class StationProcess {
public:
    // `program`: the path of the built lumora-station.
    explicit StationProcess(const QString& program) : program_(program) {}
    ~StationProcess() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(3000);
    }
    StationProcess(const StationProcess&) = delete;
    StationProcess& operator=(const StationProcess&) = delete;

    // Starts the station with `arguments` after its listening address and reads the address it
    // prints first; false when it did not start.
    bool Start(const QStringList& arguments = {}) {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(
            program_,
            QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} + arguments);
        if (!process_.waitForStarted(5000)) return false;
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(10000)) return false;
        }
        host_ = process_.readLine().trimmed();
        return !host_.isEmpty();
    }

    // "127.0.0.1:PORT".
    QByteArray host() const { return host_; }

private:
    QString program_;
    QProcess process_;
    QByteArray host_;
};

}  // namespace lumora::test
