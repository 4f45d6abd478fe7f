#include "CommandLineFiles.h"

#include "app/window/Form1.h"
#include "filelist/FileDrop.h"

#include <QDir>
#include <QUrl>

namespace phonalyx {

QStringList CommandLinePaths(const QStringList& arguments, const QString& workingFolder)
{
    QStringList paths;
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        const QUrl url(argument, QUrl::StrictMode);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        paths.append(QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path)));
    }
    return paths;
}

void AddCommandLineFiles(Form1& form, const QStringList& paths)
{
    addDroppedPaths(form.ListView1()->entries(), paths, form.prompts());
}

} // namespace phonalyx
