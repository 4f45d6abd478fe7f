#include "ApplicationIcon.h"

#include "app/shell/Paths.h"

namespace phonalyx {

QIcon ApplicationIcon(const QString& programFolder)
{
    const QString file = CollapseBackslashes(programFolder + kSeparator + kApplicationIconFile);
    return PathExists(file) ? QIcon(file) : QIcon();
}

} // namespace phonalyx
