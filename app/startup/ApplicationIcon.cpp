#include "ApplicationIcon.h"

#include "base/Paths.h"

namespace phonalyx {

QIcon ApplicationIcon(const QString& programFolder)
{
    const QString file = CollapseBackslashes(programFolder + kSeparator + kApplicationIconFile);
    return PathExists(file) ? QIcon(file) : QIcon();
}

} // namespace phonalyx
