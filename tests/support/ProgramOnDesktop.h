#pragma once
// For tests of the built program on a private X server and session bus: running it (to its end,
// or a copy of it that stays), and what the X server and the bus then say about it.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace lumora::test {

// The name the running copy holds on the session bus.
inline const QString kInstanceName = QStringLiteral("org.lumora.lumora");

struct Run {
    int exitCode = -1;  // -1: did not start, crashed or hung
    QByteArray output;
    QByteArray errors;
};

inline Run RunToEnd(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment, int ms = 30000) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return {};
    QSignalSpy finished(&process, &QProcess::finished);
    if (process.state() != QProcess::NotRunning && !finished.wait(ms)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit) return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Waits until `process` has ended (it may have already, its end seen by an earlier wait).
inline bool Ended(QProcess& process) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(15000);
}

inline bool XDoTool(const QStringList& arguments, QString* output = nullptr) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    const bool done = xdotool.waitForFinished(10000) &&
                      xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
    if (output) *output = QString::fromLocal8Bit(xdotool.readAllStandardOutput()).trimmed();
    return done;
}

// The mapped windows of `pid` whose X class is `windowClass`. xdotool's own class match also
// takes windows of other classes, so each window's class is read with xprop.
inline QString VisibleWindows(qint64 pid, const QString& windowClass) {
    QString ids;
    XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
             QString::number(pid), QStringLiteral("--name"), QStringLiteral(".*")},
            &ids);
    QStringList matching;
    for (const QString& id : ids.split(u'\n', Qt::SkipEmptyParts)) {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), id, QStringLiteral("WM_CLASS")});
        if (!xprop.waitForFinished(10000)) continue;
        const QString line = QString::fromLocal8Bit(xprop.readAllStandardOutput());
        if (line.contains(QStringLiteral("\", \"") + windowClass + u'"')) matching << id;
    }
    return matching.join(u'\n');
}

inline bool MainWindowShown(qint64 pid) {
    return !VisibleWindows(pid, QStringLiteral("lumora")).isEmpty();
}

inline bool NameOwned(const QString& name) {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

inline uint OwnerPid(const QString& name) {
    return QDBusConnection::sessionBus().interface()->servicePid(name).value();
}

// Starts a copy of `builtProgram` in `folder` (the program keeps its files beside itself) and
// waits until it holds the instance name. The process's channels are as the caller set them.
inline bool StartCopy(const QString& builtProgram, QProcess& process, QTemporaryDir& folder,
                      const QStringList& arguments, const QProcessEnvironment& environment) {
    const QString program = folder.filePath(QStringLiteral("lumora"));
    if (!QFile::exists(program) && !QFile::copy(builtProgram, program)) return false;
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000 && process.state() == QProcess::Running) {
        if (NameOwned(kInstanceName) && OwnerPid(kInstanceName) == process.processId()) return true;
        QTest::qWait(50);
    }
    return false;
}

}  // namespace lumora::test
