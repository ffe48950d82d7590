#pragma once
// Plain downloads of URLs named in the service's answers: lyric files and cover pictures.
// Synchronous; they block the calling (window) thread until the body is complete.

#include "text/Text.h"

namespace lumora {

// Bounds on bodies read into memory; a larger body counts as a failed download.
inline constexpr qint64 kMaxCoverBytes = 8 * 1024 * 1024;
inline constexpr qint64 kMaxLyricBytes = 1 * 1024 * 1024;

// The body of a one-shot HTTP GET of url whatever its status; empty bytes when url is empty,
// unsafe, unreachable or its body exceeds maxBytes.
Bytes DownloadBytes(const Text& url, qint64 maxBytes = kMaxCoverBytes);

// A lyric file: its UTF-8 bytes as program text, ending before the first zero byte.
Text FetchLyricText(const Text& url);

}  // namespace lumora
