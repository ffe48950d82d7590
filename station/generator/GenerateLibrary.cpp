// lumora-station-generator DIR: writes the demo library into DIR (library.tsv, mp3/, lrc/,
// cover/). The same program gives the same bytes on every run.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "station/Catalogue.h"
#include "station/Manifest.h"
#include "station/generator/Composer.h"
#include "station/generator/CoverPainter.h"
#include "station/generator/DemoSongs.h"
#include "station/generator/LrcWriter.h"
#include "station/generator/Mp3Encoder.h"
#include "station/generator/Synth.h"

namespace {

using namespace lumora::station;

// Edge length in pixels, file suffix, and the format name handed to QImageWriter.
struct CoverFormat {
    int size;
    const char* suffix;
    const char* format;
};
// Covers come in three sizes and two formats, so the client meets each of them.
constexpr CoverFormat kCoverFormats[] = {
    {300, "jpg", "JPEG"}, {500, "png", "PNG"}, {90, "jpg", "JPEG"}};

uint64_t SeedOf(const DemoSong& song) {
    // A fixed constant plus the song id. Equal ids give the same seed for music and cover, and
    // distinct ids give distinct seeds.
    return 0x4C756D6F7261ULL * 1000 + song.id;
}

bool Write(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

bool WriteImage(const QString& path, const QImage& image, const char* format) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&file, format);
    // Quality 88 applies only to JPEG. commit runs only after the image has been written.
    if (QByteArray(format) == "JPEG") writer.setQuality(88);
    return writer.write(image) && file.commit();
}

// Guards edits of the song table: a channel with fewer songs would make a thin radio.
bool EveryChannelHasThreeSongs() {
    // Counts a song for a channel only on an exact id match after splitting on commas. Every short
    // channel is reported before the function returns.
    bool ok = true;
    for (const Channel& channel : Channels()) {
        int count = 0;
        for (const DemoSong& song : DemoSongs()) {
            if (QString::fromUtf8(song.channels).split(u',').contains(QLatin1String(channel.id))) {
                ++count;
            }
        }
        if (count < 3) {
            std::fprintf(stderr, "generator: channel %s has only %d songs\n", channel.id, count);
            ok = false;
        }
    }
    return ok;
}

std::vector<LyricLine> LyricLines(const DemoSong& song, const Score& score) {
    std::vector<LyricLine> lines;
    for (size_t phrase = 0; phrase < score.phraseStarts.size(); ++phrase) {
        // The last phrase repeats the last line, as a refrain.
        const size_t index = std::min(phrase, song.lines.size() - 1);
        lines.push_back({score.phraseStarts[phrase], QString::fromUtf8(song.lines[index])});
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    // Rendering is offscreen unless the caller chose a platform, so no display is needed. The
    // application is created before the argument check because covers need it for fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumora-station-generator DIR\n");
        return 2;
    }
    if (!EveryChannelHasThreeSongs()) return 1;
    QElapsedTimer clock;
    clock.start();

    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const char* folder : {"mp3", "lrc", "cover"}) {
        // Old folders are removed first so files of songs no longer in the table do not linger;
        // the manifest is rewritten at the end.
        QDir(root.filePath(QLatin1String(folder))).removeRecursively();
        if (!root.mkpath(QLatin1String(folder))) {
            std::fprintf(stderr, "generator: cannot create %s\n",
                         qUtf8Printable(root.filePath(QLatin1String(folder))));
            return 1;
        }
    }

    const auto songs = DemoSongs();
    const int phrases = 5;  // four lines and a refrain
    // All scores are composed up front on this thread. Afterwards the workers and the main loop
    // only read them.
    std::vector<Score> scores;
    for (const DemoSong& song : songs)
        scores.push_back(Compose(SeedOf(song), song.mood, phrases));

    // Rendering and encoding take nearly all the time: one song per core at a time.
    std::vector<qint64> sizes(songs.size(), -1);
    std::atomic<size_t> nextSong{0};
    auto work = [&] {
        // Each fetch of the atomic counter hands out the next index exactly once, and a worker
        // stops once the index reaches the song count.
        for (size_t i = nextSong++; i < songs.size(); i = nextSong++) {
            const DemoSong& song = songs[i];
            const Audio audio = Render(scores[i], SeedOf(song));
            const Mp3Tags tags{QString::fromUtf8(song.title), QString::fromUtf8(song.artist),
                               QString::fromUtf8(song.album), QStringLiteral("2024")};
            const QByteArray mp3 = EncodeMp3(audio, song.bitrate, tags);
            if (!mp3.isEmpty() &&
                Write(root.filePath(QStringLiteral("mp3/%1.mp3").arg(song.id)), mp3)) {
                sizes[i] = mp3.size();
            }
        }
    };
    std::vector<std::thread> workers;
    // Between one and four workers. hardware_concurrency may return 0, which the max turns into 1.
    const unsigned cores = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < cores; ++i)
        workers.emplace_back(work);

    // While the workers encode MP3s, this thread writes lyrics, covers and the manifest text, in
    // song order.
    QByteArray manifest = "# The demo library of lumora-station, written by its generator.\n";
    manifest += ManifestHeader();
    bool ok = true;
    for (size_t i = 0; i < songs.size(); ++i) {
        const DemoSong& song = songs[i];
        const QString title = QString::fromUtf8(song.title);
        const QString artist = QString::fromUtf8(song.artist);
        const QString album = QString::fromUtf8(song.album);
        ManifestRow row;
        row.id = song.id;
        row.title = title;
        row.artist = artist;
        row.album = album;
        row.channels = QString::fromUtf8(song.channels).split(u',');
        row.mp3 = QStringLiteral("mp3/%1.mp3").arg(song.id);
        row.duration = scores[i].durationSeconds;
        row.bitrate = song.bitrate;

        const std::vector<LyricLine> lines = LyricLines(song, scores[i]);
        // Only songs with lyrics get an lrc entry. Plain lyrics are also written under the .lrc
        // name.
        if (song.lyrics != LyricKind::None) {
            row.lrc = QStringLiteral("lrc/%1.lrc").arg(song.id);
            const QByteArray text = song.lyrics == LyricKind::Timed
                                        ? WriteLrc(title, artist, album, lines, song.crlf)
                                        : WritePlainLyrics(lines);
            // The write comes before && so it still runs after an earlier failure.
            ok = Write(root.filePath(row.lrc), text) && ok;
        }
        // Formats rotate by position in the table: 300 JPEG, 500 PNG, 90 JPEG, then again.
        const CoverFormat& format = kCoverFormats[i % std::size(kCoverFormats)];
        row.cover = QStringLiteral("cover/%1.%2").arg(song.id).arg(QLatin1String(format.suffix));
        ok = WriteImage(root.filePath(row.cover),
                        PaintCover(format.size, SeedOf(song), title, artist), format.format) &&
             ok;
        manifest += FormatManifestLine(row);
    }
    // The workers are joined before sizes is read.
    for (std::thread& worker : workers)
        worker.join();

    qint64 bytes = 0;
    int seconds = 0;
    for (size_t i = 0; i < songs.size(); ++i) {
        if (sizes[i] < 0) {
            std::fprintf(stderr, "generator: song %d could not be encoded or written\n",
                         songs[i].id);
            ok = false;
        }
        bytes += sizes[i];
        seconds += scores[i].durationSeconds;
    }
    // The manifest is written only if every lyric, cover and MP3 was written.
    if (!ok || !Write(root.filePath(QLatin1String(kManifestName)), manifest)) {
        std::fprintf(stderr, "generator: writing the library failed\n");
        return 1;
    }
    std::printf("generator: %zu songs, %d s of music, %lld bytes of MP3 in %.1f s\n", songs.size(),
                seconds, static_cast<long long>(bytes), clock.elapsed() / 1000.0);
    return 0;
}
