#include "QtFileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace phonalyx {

namespace {

// "Excel Files (*.xl*)|*.xl*|" becomes Qt's "Excel Files (*.xl*)": the
// description of each pair, which already names its pattern, or the pattern
// in brackets when the description does not.
QString qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList qtParts;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        if (description.contains(QLatin1Char('(')))
            qtParts.append(description);
        else
            qtParts.append(description + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return qtParts.join(QStringLiteral(";;"));
}

} // namespace

QtFileDialogs::QtFileDialogs(QWidget* parent)
    : m_parent(parent)
{}

QString QtFileDialogs::openFiles(const OpenFilesRequest& request)
{
    if (request.multiple)
        return joinSelection(QFileDialog::getOpenFileNames(m_parent, request.title, QString(),
                                                           qtFilter(request.filter)));
    return QFileDialog::getOpenFileName(m_parent, request.title, QString(),
                                        qtFilter(request.filter));
}

QString QtFileDialogs::chooseFolder(const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(m_parent, title, startFolder);
}

QString QtFileDialogs::joinSelection(const QStringList& paths)
{
    if (paths.size() <= 1)
        return paths.value(0);
    QStringList pieces{QFileInfo(paths.first()).absolutePath()};
    for (const QString& path : paths)
        pieces.append(QFileInfo(path).fileName());
    return pieces.join(QChar(0));
}

} // namespace phonalyx
