#include "Paths.h"

#include <QFileInfo>

namespace phonalyx {

namespace {

QString collapsePairs(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        result.append(text[i]);
        if (text[i] == kSeparator && i + 1 < text.size() && text[i + 1] == kSeparator)
            ++i; // the second of the pair is dropped; the pass goes on after it
    }
    return result;
}

} // namespace

QString CollapseBackslashes(const QString& path)
{
    if (!path.startsWith(kSeparator))
        return collapsePairs(path);
    qsizetype k = 1;
    while (k < path.size() && path[k] == kSeparator)
        ++k;
    return QString(kSeparator) + collapsePairs(QStringView(path).mid(k));
}

QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(kSeparator) + 1);
}

bool FolderExists(const QString& path) noexcept
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    return QFileInfo(path).isDir();
}

bool PathExists(const QString& path) noexcept
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    return QFileInfo(path).lastModified().isValid();
}

} // namespace phonalyx
