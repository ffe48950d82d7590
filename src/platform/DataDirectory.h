#pragma once
// Where the program keeps its own files (the lyrics style gcsz.ini, the favourites scgq.ini).

#include <QString>

namespace lumora {

// The folder of the program's executable when the program can create files there; otherwise
// (installed under /usr, say) the desktop's per-user configuration folder for the program,
// created when missing, so the user's settings are never silently lost. Needs the application
// object. Without a trailing slash.
QString ProgramDataDirectory();

// The same choice for a given program folder.
QString DataDirectoryFor(const QString& programDirectory);

}  // namespace lumora
