#pragma once
// Where the program keeps its own files (the lyrics style gcsz.ini, the favourites scgq.ini).

#include <QString>

namespace lumora {

// The folder of the program's executable when the program can create files there and is not an
// installed copy; otherwise the desktop's per-user configuration folder for the program, created
// when missing, so the user's settings are never silently lost nor written into a system folder
// (an installed program run by root could write into /usr/bin). A program is installed when its
// folder has the installed desktop entry at ../share/applications/org.lumora.lumora.desktop (the
// layout that `cmake --install` and the Debian package make; lumora.desktop, its earlier name,
// counts too). Needs the application object. Without a
// trailing slash.
QString ProgramDataDirectory();

// The same choice for a given program folder.
QString DataDirectoryFor(const QString& programDirectory);

}  // namespace lumora
