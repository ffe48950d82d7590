#include "player/MpvEngine.h"

#include <QtGlobal>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <initializer_list>

#include "player/MpvLibrary.h"
#include "player/PlayerComponent.h"
#include "player/PlayerUrl.h"

namespace lumora {

namespace {

// reply_userdata of the observed properties.
enum Observed : uint64_t {
    kObservedDuration = 1,
    kObservedMetadata,
    kObservedPausedForCache,
    kObservedAudioBitrate,
};

// The engine is a sound-only player inside the program: nothing of the user's mpv setup, no
// window, no video, no scripts, no keyboard, no terminal output, nothing remembered between runs.
const char* const kOptions[][2] = {
    {"config", "no"},
    {"load-scripts", "no"},
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    {"ytdl", "no"},
    {"osc", "no"},
    {"terminal", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"resume-playback", "no"},
    {"save-position-on-quit", "no"},
    // Sound only: no track that could open a video output, cover pictures included.
    {"vid", "no"},
    {"audio-display", "no"},
    {"vo", "null"},
    {"force-window", "no"},
    {"sub-auto", "no"},
    {"cover-art-auto", "no"},
    {"autoload-files", "no"},
    // Stay alive between songs instead of quitting when the stream ends.
    {"idle", "yes"},
    {"keep-open", "no"},
    // Playlists fetched from the network may not name local files or other protocols.
    {"load-unsafe-playlists", "no"},
    // A song needs a few MiB, not the 150 MiB ahead and 50 MiB behind meant for films.
    {"demuxer-max-bytes", "4MiB"},
    {"demuxer-max-back-bytes", "1MiB"},
    {"network-timeout", "10"},
    // A short network loss resumes the song; a stream that cannot be opened still fails fast.
    {"stream-lavf-o",
     "reconnect=1,reconnect_streamed=1,reconnect_on_network_error=1,reconnect_delay_max=2"},
    {"audio-client-name", "Lumora"},
    // Machines without a sound device still play (silently) and report their play states.
    {"audio-fallback-to-null", "yes"},
};

QByteArray NodeText(const mpv_node& node) {
    return node.format == MPV_FORMAT_STRING && node.u.string ? QByteArray(node.u.string)
                                                             : QByteArray();
}

// The value of the first of `keys` present in a metadata map, compared without case.
QByteArray MetadataValue(const mpv_node_list* map, std::initializer_list<const char*> keys) {
    if (!map) return {};
    for (const char* key : keys) {
        for (int i = 0; i < map->num; ++i) {
            if (qstricmp(map->keys[i], key) == 0) {
                const QByteArray value = NodeText(map->values[i]);
                if (!value.isEmpty()) return value;
            }
        }
    }
    return {};
}

}  // namespace

std::unique_ptr<MpvEngine> MpvEngine::Create(const QByteArray& audioOutput) {
    // libmpv refuses to start unless numbers are formatted the C way; a Qt application has
    // set the user's locale by now.
    std::setlocale(LC_NUMERIC, "C");
    const MpvLibrary* mpv = LoadMpvLibrary();
    if (!mpv) return nullptr;
    mpv_handle* handle = mpv->mpv_create();
    if (!handle) return nullptr;
    for (const auto& option : kOptions)
        mpv->mpv_set_option_string(handle, option[0], option[1]);
    if (!audioOutput.isEmpty()) mpv->mpv_set_option_string(handle, "ao", audioOutput.constData());
    if (mpv->mpv_initialize(handle) < 0) {
        mpv->mpv_terminate_destroy(handle);
        return nullptr;
    }
    mpv->mpv_observe_property(handle, kObservedDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv->mpv_observe_property(handle, kObservedMetadata, "metadata", MPV_FORMAT_NODE);
    mpv->mpv_observe_property(handle, kObservedPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv->mpv_observe_property(handle, kObservedAudioBitrate, "audio-bitrate", MPV_FORMAT_DOUBLE);
    return std::unique_ptr<MpvEngine>(new MpvEngine(mpv, handle));
}

MpvEngine::~MpvEngine() {
    mpv_->mpv_terminate_destroy(handle_);
}

void MpvEngine::Load(const QByteArray& url) {
    Drain();
    url_ = url;
    media_ = std::make_shared<MediaInfo>();
    bufferingCount_ = 0;
    Start();
}

// Starts url_ in place of whatever plays. A refused address stops playback and fails.
void MpvEngine::Start() {
    entryId_ = -1;
    lastPosition_ = 0;
    followRedirect_ = false;
    waitingForData_ = false;
    const std::optional<QByteArray> address = PlayableAddress(url_);
    if (!address) {
        const char* stop[] = {"stop", nullptr};
        mpv_->mpv_command(handle_, stop);
        phase_ = Phase::Failed;
        return;
    }
    // A new stream starts playing even when the one before was paused.
    int no = 0;
    mpv_->mpv_set_property(handle_, "pause", MPV_FORMAT_FLAG, &no);
    SetLoops();
    const char* load[] = {"loadfile", address->constData(), "replace", nullptr};
    mpv_node result;
    if (mpv_->mpv_command_ret(handle_, load, &result) < 0) {
        phase_ = Phase::Failed;
        return;
    }
    if (result.format == MPV_FORMAT_NODE_MAP) {
        const mpv_node_list* map = result.u.list;
        for (int i = 0; i < map->num; ++i) {
            if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 &&
                map->values[i].format == MPV_FORMAT_INT64) {
                entryId_ = map->values[i].u.int64;
            }
        }
    }
    mpv_->mpv_free_node_contents(&result);
    // Without the entry id the next stream libmpv starts is taken to be ours.
    followRedirect_ = entryId_ < 0;
    phase_ = Phase::Opening;
}

void MpvEngine::Drain() {
    for (;;) {
        const mpv_event* event = mpv_->mpv_wait_event(handle_, 0);
        if (!event || event->event_id == MPV_EVENT_NONE) return;
        Handle(*event);
    }
}

void MpvEngine::Handle(const mpv_event& event) {
    const bool ours = startedId_ >= 0 && startedId_ == entryId_;
    switch (event.event_id) {
        case MPV_EVENT_START_FILE: {
            const auto* start = static_cast<const mpv_event_start_file*>(event.data);
            startedId_ = start->playlist_entry_id;
            if (followRedirect_ && Active()) {
                entryId_ = startedId_;
                followRedirect_ = false;
            }
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            if (ours) ReadLoadedMedia();
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            // The first samples are out: the stream plays (or sits paused at its start).
            if (ours && phase_ == Phase::Opening) phase_ = Phase::Running;
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            if (end->playlist_entry_id != entryId_ || !Active()) break;
            waitingForData_ = false;
            switch (end->reason) {
                case MPV_END_FILE_REASON_EOF:
                    phase_ = Phase::Ended;
                    break;
                case MPV_END_FILE_REASON_STOP:
                    phase_ = Phase::Stopped;
                    break;
                case MPV_END_FILE_REASON_REDIRECT:
                    // A playlist: its entries follow under new ids.
                    followRedirect_ = true;
                    break;
                default:
                    phase_ = Phase::Failed;
                    break;
            }
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            if (!ours || !Active()) break;
            const auto* property = static_cast<const mpv_event_property*>(event.data);
            if (event.reply_userdata == kObservedDuration &&
                property->format == MPV_FORMAT_DOUBLE) {
                media_->duration = *static_cast<const double*>(property->data);
            } else if (event.reply_userdata == kObservedMetadata) {
                ReadTags();
            } else if (event.reply_userdata == kObservedPausedForCache &&
                       property->format == MPV_FORMAT_FLAG) {
                const bool waiting = *static_cast<const int*>(property->data) != 0;
                if (waiting && !waitingForData_) ++bufferingCount_;
                waitingForData_ = waiting;
            } else if (event.reply_userdata == kObservedAudioBitrate &&
                       property->format == MPV_FORMAT_DOUBLE && media_->bitrate <= 0) {
                media_->bitrate = *static_cast<const double*>(property->data);
            }
            break;
        }
        default:
            break;
    }
}

void MpvEngine::ReadLoadedMedia() {
    double number = 0;
    if (mpv_->mpv_get_property(handle_, "duration", MPV_FORMAT_DOUBLE, &number) >= 0) {
        media_->duration = number;
    }
    if (mpv_->mpv_get_property(handle_, "current-tracks/audio/demux-bitrate", MPV_FORMAT_DOUBLE,
                               &number) >= 0) {
        media_->bitrate = number;
    }
    if (char* format = mpv_->mpv_get_property_string(handle_, "file-format")) {
        media_->format = format;
        mpv_->mpv_free(format);
    }
    ReadTags();
}

void MpvEngine::ReadTags() {
    mpv_node metadata;
    if (mpv_->mpv_get_property(handle_, "metadata", MPV_FORMAT_NODE, &metadata) < 0) return;
    const mpv_node_list* map = metadata.format == MPV_FORMAT_NODE_MAP ? metadata.u.list : nullptr;
    media_->title = MetadataValue(map, {"title", "icy-title"});
    media_->author = MetadataValue(map, {"artist", "album_artist", "author"});
    media_->copyright = MetadataValue(map, {"copyright"});
    mpv_->mpv_free_node_contents(&metadata);
}

bool MpvEngine::Flag(const char* name) {
    int value = 0;
    return mpv_->mpv_get_property(handle_, name, MPV_FORMAT_FLAG, &value) >= 0 && value != 0;
}

int MpvEngine::PlayState() {
    Drain();
    const bool running = phase_ == Phase::Running;
    return PlayStateCode(phase_, running && Flag("pause"), running && Flag("paused-for-cache"));
}

QByteArray MpvEngine::Status() {
    const int state = PlayState();
    return PlayStatusText(state, phase_ == Phase::Ended, phase_ == Phase::Failed,
                          state == kStateBuffering ? BufferingProgress() : 0);
}

void MpvEngine::Play() {
    Drain();
    if (Active()) {
        int no = 0;
        mpv_->mpv_set_property(handle_, "pause", MPV_FORMAT_FLAG, &no);
    } else if (phase_ != Phase::Empty) {
        // From the beginning, as the same stream: what the media object says stays valid.
        Start();
    }
}

void MpvEngine::Pause() {
    Drain();
    if (!Active()) return;
    int yes = 1;
    mpv_->mpv_set_property(handle_, "pause", MPV_FORMAT_FLAG, &yes);
}

void MpvEngine::Stop() {
    Drain();
    if (!Active()) return;
    const char* stop[] = {"stop", nullptr};
    mpv_->mpv_command(handle_, stop);
    phase_ = Phase::Stopped;
    waitingForData_ = false;
}

double MpvEngine::Position() {
    Drain();
    if (!Active()) return 0;
    // libmpv has no position for a moment while a stream comes to its end (before the end
    // event), and reads a little below 0 while a repeated stream starts over.
    double seconds = 0;
    if (mpv_->mpv_get_property(handle_, "time-pos", MPV_FORMAT_DOUBLE, &seconds) >= 0 &&
        std::isfinite(seconds)) {
        lastPosition_ = std::max(seconds, 0.0);
    }
    return lastPosition_;
}

void MpvEngine::SetPosition(double seconds) {
    Drain();
    if (phase_ != Phase::Running || !std::isfinite(seconds)) return;
    const QByteArray target = QByteArray::number(std::max(seconds, 0.0), 'f', 3);
    const char* seek[] = {"seek", target.constData(), "absolute", nullptr};
    mpv_->mpv_command(handle_, seek);
}

int MpvEngine::Volume() {
    double volume = 0;
    if (mpv_->mpv_get_property(handle_, "volume", MPV_FORMAT_DOUBLE, &volume) < 0) return 0;
    return static_cast<int>(std::lround(std::clamp(volume, 0.0, 100.0)));
}

void MpvEngine::SetVolume(int volume) {
    double value = std::clamp(volume, 0, 100);
    mpv_->mpv_set_property(handle_, "volume", MPV_FORMAT_DOUBLE, &value);
}

bool MpvEngine::Mute() {
    return Flag("mute");
}

void MpvEngine::SetMute(bool mute) {
    int value = mute ? 1 : 0;
    mpv_->mpv_set_property(handle_, "mute", MPV_FORMAT_FLAG, &value);
}

void MpvEngine::SetPlayCount(int count) {
    if (count < 1) return;
    playCount_ = count;
    Drain();
    if (Active()) SetLoops();
}

// Each stream plays PlayCount times. libmpv counts the repeats down as it makes them, so the
// count is set afresh whenever a stream starts.
void MpvEngine::SetLoops() {
    const QByteArray loops = playCount_ > 1 ? QByteArray::number(playCount_ - 1) : QByteArray("no");
    mpv_->mpv_set_property_string(handle_, "loop-file", loops.constData());
}

int MpvEngine::BufferingCount() {
    Drain();
    return bufferingCount_;
}

int MpvEngine::BufferingProgress() {
    Drain();
    if (!Active()) return 0;
    int64_t percent = 0;
    if (mpv_->mpv_get_property(handle_, "cache-buffering-state", MPV_FORMAT_INT64, &percent) < 0) {
        return phase_ == Phase::Running ? 100 : 0;
    }
    return static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
}

}  // namespace lumora
