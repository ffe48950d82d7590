#pragma once
// The program on the session bus as a desktop media player, so media keys, panel widgets and
// lyric tools find and steer it: the name org.mpris.MediaPlayer2.lumora (another run already
// holding it: that name + ".instance" + process id), the object /org/mpris/MediaPlayer2 with the
// root and player interfaces, and PropertiesChanged for the playback status, volume and song
// whenever they differ from what was last announced, looked at every 500 ms and after each call.
// Without a session bus, or when the name cannot be had, it stays off the bus and does nothing.
// UI thread; owns the remote.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <memory>

#include "mpris/CoverFile.h"
#include "mpris/MediaRemote.h"

namespace lumora {

class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 500;

    // Registers on the session bus. `coverDirectory` empty: the user's cache folder.
    explicit MprisService(std::unique_ptr<MediaRemote> remote,
                          const QString& coverDirectory = QString(), QObject* parent = nullptr);
    ~MprisService() override;

    // The bus name held; empty when off the bus.
    QString ServiceName() const { return serviceName_; }

    // The properties as they are now (what a read of them answers).
    QString PlaybackStatus();  // "Playing", "Paused" or "Stopped"
    QVariantMap Metadata();
    double Volume() const;       // 0 (silenced) or 0.01 to 1.0
    qlonglong Position() const;  // microseconds

    // The requests of the bus; each announces what it changed.
    void Raise();
    void Quit();  // after the reply has gone
    void Next();
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    // `volume` 0.0 to 1.0 onto the slider's 1 to 100, rounded, kept within them; a volume that
    // rounds to 0 silences the player.
    void SetVolume(double volume);

    // Sends PropertiesChanged for what differs from the last announcement.
    void Refresh();

private:
    // What the metadata map is built from; the map is built afresh only when they change.
    struct MetadataInputs {
        int trackNumber = 0;
        Text title, artist, album, lyrics;
        double length = 0;
        QString cover;
        bool operator==(const MetadataInputs&) const = default;
    };

    QVariantMap PlayerProperties();

    std::unique_ptr<MediaRemote> remote_;
    CoverFile cover_;
    QString serviceName_;
    QTimer poll_;
    QVariantMap announced_;
    MetadataInputs metadataInputs_;
    QVariantMap metadata_;
    Text songLink_;         // the stream of the current track
    int trackNumber_ = 0;   // songs started since the program started
    bool stopped_ = false;  // stopped by request: the paused song reads as stopped until it plays
};

}  // namespace lumora
