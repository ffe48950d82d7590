/*
 * Implements MediaPlayer by passing each call to the player component or to one of the four parts
 * that OpenUrl fetches again after it sets the URL. Until then, only the calls that go through
 * playerRef reach anything. Text arguments go through TextNumber and are clamped to whole numbers
 * before they reach the settings, so unreadable text leaves a setting unchanged. The bit rate,
 * time formatting and time parsing are plain text arithmetic with no player state.
 */
#include "player/MediaPlayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "platform/CodePage.h"

namespace lumora {

namespace {

// A text argument read as the number it spells ("50", " 37.5 "); nullopt for anything else.
std::optional<double> TextNumber(const Text& text) {
    bool ok = false;
    // Blanks around the number are accepted; isfinite turns away infinities and NaN, so later
    // clamps and casts only ever see ordinary values.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// `value` rounded to the nearest whole number within [low, high].
int WholeNumber(double value, int low, int high) {
    // Clamping first keeps the int cast in range: 1e20 with high INT_MAX gives INT_MAX. Under the
    // default round-half-even mode, 36.5 gives 36 and 37.5 gives 38.
    return static_cast<int>(std::nearbyint(std::clamp(value, double(low), double(high))));
}

// Leading blanks, an optional sign, the leading decimal digits; 0 when there are none.
int LeadingInteger(const Text& text) {
    qsizetype i = 0;
    // Blanks are the space and the characters tab through carriage return.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capping at INT_MAX at every digit keeps the long long from overflowing and the final
        // cast in range, so "-99999999999" gives -INT_MAX.
        value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
    }
    return static_cast<int>(negative ? -value : value);
}

Text TwoDigits(long long value) {
    // Single digits get a leading zero: 7 gives "07" and 125 stays "125".
    return (value < 10 ? Text("0") : Text()) + Text::number(value);
}

}  // namespace

Text BitrateText(const Text& bitsPerSecond) {
    // "128000" gives 128, "127999" gives 127.999 and then 127, and text that is no number gives 0.
    const double quotient = TextNumber(bitsPerSecond).value_or(0) / 1000;
    double whole = std::floor(quotient);
    // A quotient a hair below a whole number (from the division) counts as that number.
    if (quotient > whole && (whole + 1) - quotient < 1e-12 * std::max(1.0, std::fabs(whole + 1))) {
        whole += 1;
    }
    return Text::number(whole + 0.0, 'f', 0) + " kbit/sec";  // + 0.0: no "-0"
}

// Create may give null, and then every member's null check keeps the player silent.
MediaPlayer::MediaPlayer() : MediaPlayer(PlayerComponent::Create()) {}

MediaPlayer::MediaPlayer(std::shared_ptr<PlayerComponent> player) : playerRef(std::move(player)) {}

MediaPlayer::~MediaPlayer() = default;

std::unique_ptr<MediaPlayer> MediaPlayer::Copy() const {
    // The protected default copy constructor shares all five references with the new object.
    return std::unique_ptr<MediaPlayer>(new MediaPlayer(*this));
}

void MediaPlayer::InitHosting() {
    // Nothing to prepare: the player here never has a window to be hosted in.
}

bool MediaPlayer::SoundOutputMissing() const {
    return playerRef && playerRef->OutputMissing();
}

void MediaPlayer::PrepareOutput() {
    if (playerRef) playerRef->PrepareOutput();
}

void MediaPlayer::OpenUrl(const Text& url) {
    if (!playerRef) return;
    // The URL is set first so that the parts read next belong to the newly loaded stream.
    playerRef->SetUrl(TextToUtf8(url));
    controlsRef = playerRef->Controls();
    mediaRef = playerRef->CurrentMedia();
    settingsRef = playerRef->Settings();
    networkRef = playerRef->Network();
}

void MediaPlayer::Play() {
    if (controlsRef) controlsRef->Play();
}

void MediaPlayer::SetPlayCount(const Text& count) {
    const std::optional<double> value = TextNumber(count);
    // "-3" becomes 0 and "2.5" becomes 2; text that is no number leaves the count unchanged.
    if (settingsRef && value) settingsRef->SetPlayCount(WholeNumber(*value, 0, INT_MAX));
}

void MediaPlayer::ToggleMute() {
    if (settingsRef) settingsRef->SetMute(!settingsRef->Mute());
}

void MediaPlayer::SetVolume(const Text& volume) {
    const std::optional<double> value = TextNumber(volume);
    // "150" becomes 100 and "-5" becomes 0.
    if (settingsRef && value) settingsRef->SetVolume(WholeNumber(*value, 0, 100));
}

void MediaPlayer::Pause() {
    if (controlsRef) controlsRef->Pause();
}

void MediaPlayer::Stop() {
    if (controlsRef) controlsRef->Stop();
}

Text MediaPlayer::GetPlayerStatus() const {
    return playerRef ? Utf8ToText(playerRef->Status()) : Text();
}

int MediaPlayer::GetPlayState() const {
    return playerRef ? playerRef->PlayStateCode() : 0;
}

double MediaPlayer::GetPosition() const {
    return controlsRef ? controlsRef->CurrentPosition() : 0;
}

double MediaPlayer::GetDuration() const {
    return mediaRef ? mediaRef->Duration() : 0;
}

Text MediaPlayer::ItemInfo(const char* attribute, const char* fallback) const {
    // An empty value, whether from a missing media part or an unset attribute, falls back to the
    // given text.
    const Text value = mediaRef ? Utf8ToText(mediaRef->GetItemInfo(attribute)) : Text();
    return value.isEmpty() ? Utf8ToText(fallback) : value;
}

Text MediaPlayer::GetTitle() const {
    return ItemInfo("title", "未知标题");
}
Text MediaPlayer::GetAuthor() const {
    return ItemInfo("Author", "未知作者");
}
Text MediaPlayer::GetCopyright() const {
    return ItemInfo("Copyright", "未知版权");
}
Text MediaPlayer::GetMediaType() const {
    return ItemInfo("strType", "未知类型");
}

Text MediaPlayer::GetBitrate() const {
    // Without a media part the empty text comes out as "0 kbit/sec".
    return BitrateText(mediaRef ? mediaRef->GetItemInfo("Bitrate") : Text());
}

Text MediaPlayer::GetBufferingCount() const {
    return networkRef ? Text::number(networkRef->BufferingCount()) : Text();
}

Text MediaPlayer::GetBufferingProgress() const {
    return networkRef ? Text::number(networkRef->BufferingProgress()) : Text();
}

void MediaPlayer::SetPosition(const Text& seconds) {
    const std::optional<double> value = TextNumber(seconds);
    // The seconds are not clamped here; the controls receive them as they are.
    if (controlsRef && value) controlsRef->SetCurrentPosition(*value);
}

Text MediaPlayer::FormatTime(int seconds) const {
    // Whole minutes out of the seconds; below a minute (or below zero) everything stays seconds.
    long long s = seconds;
    long long m = 0;
    if (s >= 60) {
        m = s / 60;
        s %= 60;
    }
    return TwoDigits(m) + ":" + TwoDigits(s);
}

int MediaPlayer::ParseTime(const Text& time) const {
    // Only five characters are read: "123:45" becomes "123:4", which gives 123*60+4 = 7384, and
    // "1:30" gives 90.
    const TextList pieces = SplitText(LeftCharacters(time, 5), ":");
    if (pieces.size() < 2) return 0;
    return LeadingInteger(pieces[0]) * 60 + LeadingInteger(pieces[1]);
}

}  // namespace lumora
