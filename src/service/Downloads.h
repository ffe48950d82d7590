#pragma once
// Plain downloads of URLs named in the service's answers: lyric files and cover pictures.
// Synchronous; they block the calling thread until the body is complete. The song start runs them
// off the window's thread (RadioService); the favourites' lyric fetch uses FetchLyricText directly.

#include <atomic>

#include "text/Text.h"

namespace lumora {

class OneShotConnections;

// Bounds on bodies read into memory; a larger body counts as a failed download.
inline constexpr qint64 kMaxCoverBytes = 8 * 1024 * 1024;
inline constexpr qint64 kMaxLyricBytes = 1 * 1024 * 1024;

// The body of a one-shot HTTP GET of url whatever its status; empty bytes when url is empty,
// unsafe, unreachable or its body exceeds maxBytes, or when `stop` turned true (from any thread).
// With `connections` the connection is kept for the next download (OneShotGet).
Bytes DownloadBytes(const Text& url, qint64 maxBytes = kMaxCoverBytes,
                    const std::atomic<bool>* stop = nullptr,
                    OneShotConnections* connections = nullptr);

// A lyric file: its UTF-8 bytes as program text, ending before the first zero byte.
Text FetchLyricText(const Text& url);
// The same conversion of a lyric file's bytes already downloaded.
Text LyricTextFromBytes(const Bytes& bytes);

}  // namespace lumora
