#pragma once
// The font faces the window and the lyrics strip name ("微软雅黑", "黑体", "楷体", "宋体",
// "Tahoma") mapped to families installed on a Debian desktop (WenQuanYi, AR PL, DejaVu). One
// table for the whole program. Needs a QGuiApplication; UI thread only.

#include <QFont>
#include <QString>
#include <QStringList>

namespace lumora {

// The installed families that stand in for `face`, best first; empty for a face not in the table.
QStringList FontSubstitutes(const QString& face);

// Registers the table with QFont::insertSubstitutions, so a QFont asking for "微软雅黑" draws
// with its stand-in. Safe to call more than once.
void InstallFontSubstitutes();

// `face` itself when it is installed, else its first installed stand-in, else empty text
// (a face that cannot be made into a font).
QString InstalledFamily(const QString& face);

// A font of `face` at a character height of `pixelSize` pixels, normal weight.
QFont DesignFont(const QString& face, int pixelSize);

}  // namespace lumora
