#pragma once
// The folder whose files ship with the program (Samples, cursors, icons, the
// optional skin): the executable's own folder, or, for an installed program
// that has nothing beside it, the share folder of its installation prefix.

#include <QString>

namespace phonalyx {

// Without a trailing separator. `executableFolder` defaults to the folder of
// the running executable.
QString ProgramFolder(const QString& executableFolder = QString());

} // namespace phonalyx
