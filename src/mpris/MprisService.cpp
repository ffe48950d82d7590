/*
 * Puts the program on the session bus as a media player. The constructor attaches both adaptors,
 * registers the object, then takes a bus name, and starts the polling timer only if all of that
 * succeeds. Property reads come straight from the remote. Each control request acts on the remote
 * and then calls Refresh, which signals only the properties that differ from the last
 * announcement. The metadata map is cached against its inputs, and a counter gives each new song
 * its own track id.
 */
#include "mpris/MprisService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <cmath>

#include "mpris/MprisAdaptors.h"
#include "mpris/TrackMetadata.h"

namespace lumora {

namespace {

const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.lumora");
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

constexpr int kSliderMinimum = 1;
constexpr int kSliderMaximum = 100;

// Takes the well-known name, or the name of this instance when another run holds it; empty when
// neither can be had.
QString TakeName(QDBusConnection& bus) {
    QDBusConnectionInterface* names = bus.interface();
    if (names == nullptr) return {};
    const QString instance =
        kServiceName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    // DontQueueService makes a name that is already held fail at once instead of waiting in the
    // queue. The second try differs per run, e.g. process 4242 asks for the name ending in
    // ".instance4242".
    for (const QString& name : {kServiceName, instance}) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            names->registerService(name, QDBusConnectionInterface::DontQueueService,
                                   QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            return name;
        }
    }
    return {};
}

}  // namespace

MprisService::MprisService(std::unique_ptr<MediaRemote> remote, const QString& coverDirectory,
                           QObject* parent)
    : QObject(parent), remote_(std::move(remote)), cover_(coverDirectory) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The adaptors must exist before registerObject, since ExportAdaptors exports the adaptors the
    // object has when it is registered.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) return;
    serviceName_ = TakeName(bus);
    // Without a name the object is withdrawn, and the empty serviceName_ later makes Refresh and
    // the destructor do nothing.
    if (serviceName_.isEmpty()) {
        bus.unregisterObject(kObjectPath);
        return;
    }
    // Seeding announced_ keeps the first poll from signalling values nobody changed.
    announced_ = PlayerProperties();
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &MprisService::Refresh);
    poll_.start();
}

MprisService::~MprisService() {
    if (serviceName_.isEmpty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kObjectPath);
    bus.unregisterService(serviceName_);
}

QString MprisService::PlaybackStatus() {
    switch (remote_->PlaybackState()) {
        case MediaRemote::Playback::Playing:
            // A playing state clears a requested stop, so a later pause reads as Paused again.
            stopped_ = false;
            return QStringLiteral("Playing");
        case MediaRemote::Playback::Paused:
            return stopped_ ? QStringLiteral("Stopped") : QStringLiteral("Paused");
        case MediaRemote::Playback::Stopped:
            break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap MprisService::Metadata() {
    const CurrentSong& song = remote_->Song();
    // An empty link keeps the current track; each new non-empty link starts the next one, so songs
    // get ids 1, 2, 3 in the order they appear.
    if (!song.songLink.isEmpty() && song.songLink != songLink_) {
        songLink_ = song.songLink;
        ++trackNumber_;
    }
    if (trackNumber_ == 0) return {};
    const MetadataInputs inputs{trackNumber_,
                                song.title,
                                song.artist,
                                song.album,
                                song.lyricText,
                                remote_->Duration(),
                                cover_.PathFor(remote_->Cover())};
    // The map, lyric stripping included, is rebuilt only when an input changed, so the 500 ms poll
    // stays cheap and returns the same map between changes.
    if (!(inputs == metadataInputs_)) {
        metadata_ = TrackMetadata(song, inputs.trackNumber, inputs.length, inputs.cover);
        metadataInputs_ = inputs;
    }
    return metadata_;
}

double MprisService::Volume() const {
    return remote_->Volume() / double(kSliderMaximum);
}

qlonglong MprisService::Position() const {
    return Microseconds(remote_->Position());
}

void MprisService::Raise() {
    remote_->Raise();
}

void MprisService::Quit() {
    // Queued, so the caller has its reply before the event loop ends.
    QMetaObject::invokeMethod(
        this, [this] { remote_->Quit(); }, Qt::QueuedConnection);
}

void MprisService::Next() {
    stopped_ = false;
    remote_->Next();
    Refresh();
}

void MprisService::Play() {
    // The remote is asked to play only when the status is not already Playing.
    if (PlaybackStatus() != QLatin1String("Playing")) remote_->Play();
    stopped_ = false;
    Refresh();
}

void MprisService::Pause() {
    if (PlaybackStatus() == QLatin1String("Playing")) remote_->Pause();
    Refresh();
}

void MprisService::PlayPause() {
    if (PlaybackStatus() == QLatin1String("Playing")) {
        Pause();
    } else {
        Play();
    }
}

void MprisService::Stop() {
    // stopped_ is set so that, if the remote then reports Paused, the status still reads Stopped
    // until playback resumes.
    if (PlaybackStatus() != QLatin1String("Stopped")) {
        remote_->Stop();
        stopped_ = true;
    }
    Refresh();
}

void MprisService::SetVolume(double volume) {
    if (std::isnan(volume)) return;
    // 0 is silence; any other volume moves the slider, kept within its 1 to 100.
    const double position = std::round(volume * kSliderMaximum);
    // Worked: 0.004 rounds to 0 and silences; 0.006 rounds to 1; 0.5 gives 50; 1.5 gives 150, kept
    // at 100; a negative volume gives 0.
    remote_->SetVolume(position <= 0               ? 0
                       : position < kSliderMinimum ? kSliderMinimum
                       : position > kSliderMaximum ? kSliderMaximum
                                                   : int(position));
    Refresh();
}

QVariantMap MprisService::PlayerProperties() {
    return {{QStringLiteral("PlaybackStatus"), PlaybackStatus()},
            {QStringLiteral("Volume"), Volume()},
            {QStringLiteral("Metadata"), Metadata()}};
}

void MprisService::Refresh() {
    if (serviceName_.isEmpty()) return;
    const QVariantMap now = PlayerProperties();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it) {
        // A key missing from announced_ yields an invalid QVariant, which differs from any value.
        // Example: if only the volume moves from 0.37 to 0.5, the signal carries just Volume.
        if (announced_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    }
    announced_ = now;
    if (changed.isEmpty()) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The arguments follow the PropertiesChanged signature: interface name, changed properties,
    // then an empty list of invalidated ones.
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

}  // namespace lumora
