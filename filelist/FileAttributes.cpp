#include "FileAttributes.h"

#include "base/Failure.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace phonalyx {

namespace {

[[noreturn]] void failFor(const QString& path, int error)
{
    const long number = error == EACCES || error == EPERM ? FailureNumber::PermissionDenied
                                                          : FailureNumber::PathNotFound;
    throw Failure(number,
                  QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

int FileAttributesOf(const QString& path)
{
    // Without its trailing separators, so that a link to a folder is seen as
    // the link it is.
    QString name = path;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    const QByteArray native = QFile::encodeName(name);
    struct stat link {};
    if (::lstat(native.constData(), &link) != 0)
        failFor(path, errno);
    int value = 0;
    struct stat target = link;
    if (S_ISLNK(link.st_mode)) {
        value |= FileAttribute::ReparsePoint;
        if (::stat(native.constData(), &target) != 0)
            target = link; // a dangling link is a link and nothing more
    }
    if (S_ISDIR(target.st_mode))
        value |= FileAttribute::Directory;
    else if (S_ISREG(target.st_mode))
        value |= FileAttribute::Archive;
    if (name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).startsWith(QLatin1Char('.')))
        value |= FileAttribute::Hidden;
    if (::access(native.constData(), W_OK) != 0 && errno != ENOENT)
        value |= FileAttribute::ReadOnly;
    return value;
}

bool IsRootFolder(const QString& path)
{
    for (const QChar c : path) {
        if (c != QLatin1Char('/'))
            return false;
    }
    return !path.isEmpty();
}

} // namespace phonalyx
