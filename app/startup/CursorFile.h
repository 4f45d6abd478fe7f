#pragma once
// Mouse cursors from Windows cursor files (.cur): the picture of the first
// image in the file and the hot spot that the file records for it.

#include <QCursor>
#include <QString>

namespace phonalyx {

// Throws Failure naming the file when it cannot be read or holds no cursor.
QCursor LoadCursorFile(const QString& path);

} // namespace phonalyx
