#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace phonalyx {

namespace {

// The share folder of an installation: <prefix>/bin/phonalyx looks in
// <prefix>/share/phonalyx.
const QString kInstalledShareFolder = QStringLiteral("../share/phonalyx");

bool holdsShippedFiles(const QDir& folder)
{
    return folder.exists(QStringLiteral("Samples")) || folder.exists(QStringLiteral("HAND-M.CUR"));
}

} // namespace

QString ProgramFolder(const QString& executableFolder)
{
    const QString own =
        executableFolder.isEmpty() ? QCoreApplication::applicationDirPath() : executableFolder;
    if (holdsShippedFiles(QDir(own)))
        return own;
    const QDir shared(QDir(own).filePath(kInstalledShareFolder));
    if (shared.exists() && holdsShippedFiles(shared))
        return QDir::cleanPath(shared.absolutePath());
    return own;
}

} // namespace phonalyx
