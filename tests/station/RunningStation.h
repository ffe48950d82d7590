#pragma once
// The station on a free port of 127.0.0.1, serving a library in a thread of its own, with the
// request log kept for the test. Stops when destroyed. Also the reading of the files it serves.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "station/Library.h"
#include "station/Station.h"

namespace lumora::test {

class RunningStation {
public:
    // Loads `libraryDir`; problems() holds the loader's messages.
    explicit RunningStation(const QString& libraryDir)
        : library_(std::make_shared<station::Library>()) {
        loaded_ = library_->Load(libraryDir, &problems_);
    }
    ~RunningStation() { Stop(); }
    RunningStation(const RunningStation&) = delete;
    RunningStation& operator=(const RunningStation&) = delete;

    // Binds a free port and starts serving; false when the library did not load or no port
    // could be bound.
    bool Start() {
        if (!loaded_) return false;
        station_ = std::make_unique<station::Station>(library_);
        station_->SetRequestLog([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            log_.push_back(line);
        });
        port_ = station_->Bind("127.0.0.1", 0);
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { station_->Serve(); });
        // Bounded to about two seconds.
        for (int i = 0; i < 2000 && !station_->IsRunning(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return station_->IsRunning();
    }

    void Stop() {
        if (thread_.joinable()) {
            station_->Stop();
            thread_.join();
        }
    }

    const station::Library& library() const { return *library_; }
    const QStringList& problems() const { return problems_; }
    int port() const { return port_; }
    // "127.0.0.1:PORT", the service host the client is given.
    QByteArray HostPort() const { return "127.0.0.1:" + QByteArray::number(port_); }
    std::vector<std::string> Log() {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    std::shared_ptr<station::Library> library_;
    QStringList problems_;
    bool loaded_ = false;
    std::unique_ptr<station::Station> station_;
    std::thread thread_;
    int port_ = -1;
    std::mutex mutex_;
    std::vector<std::string> log_;
};

// The whole content of a file, or empty bytes when it cannot be read.
inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace lumora::test
