#include "DesktopFolder.h"

#include "app/shell/Failure.h"
#include "app/shell/Paths.h"

#include <QStandardPaths>

namespace phonalyx {

QString DesktopFolderFrom(const QString& desktopPath)
{
    if (desktopPath.isEmpty())
        throw Failure(FailureNumber::ApplicationDefined,
                      QStringLiteral("The system names no desktop folder for this user"));
    if (desktopPath.endsWith(kSeparator))
        return desktopPath;
    return desktopPath + kSeparator;
}

QString DesktopFolder()
{
    return DesktopFolderFrom(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

} // namespace phonalyx
