#pragma once
// Which addresses the player opens, and how it reads them. Stream links from the service come
// with their slashes escaped ("http:\/\/host\/mp3\/101.mp3"); the player reads a backslash in
// an http or https address as a slash, as browsers do. Only http, https and local files are
// opened, so that an address from the network cannot make the audio engine open anything else.

#include <QByteArray>
#include <optional>

namespace lumora {

// The address the audio engine is given for `url` (UTF-8), or nullopt when it is refused:
// "scheme://rest" for http and https, the file URL as it stands, an absolute path for a local
// path (relative paths are taken from the working directory).
std::optional<QByteArray> PlayableAddress(const QByteArray& url);

// True when a song link from the service or the favourites file may go to the player: only an
// http or https address that PlayableAddress accepts. A local path, a file URL (/dev/urandom, a
// FIFO) or any other scheme would have the player read whatever the link names.
bool IsStreamLink(const QByteArray& url);

}  // namespace lumora
