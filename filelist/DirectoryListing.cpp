#include "DirectoryListing.h"

#include "base/Failure.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace phonalyx {

namespace {

// "Path/File access error": what Windows reports for a folder that fails to
// list for any reason other than a missing path or a refused access.
constexpr long kPathFileAccessError = 75;

[[noreturn]] void failListing(const QString& folder, int error)
{
    long number = kPathFileAccessError;
    if (error == EACCES || error == EPERM)
        number = FailureNumber::PermissionDenied;
    else if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP)
        number = FailureNumber::PathNotFound;
    throw Failure(number, QStringLiteral("Cannot list the folder %1: %2")
                              .arg(folder, QString::fromLocal8Bit(std::strerror(error))));
}

bool matchFrom(QStringView name, QStringView pattern)
{
    // Iterative wildcard match with one backtracking point for the last "*".
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') ||
                                   pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

bool windowsNameLess(const QString& a, const QString& b)
{
    const int upper = QString::compare(a.toUpper(), b.toUpper(), Qt::CaseSensitive);
    if (upper != 0)
        return upper < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

bool matchesPattern(const QString& name, const QString& pattern)
{
    if (matchFrom(name, pattern))
        return true;
    return pattern.endsWith(QStringLiteral(".*")) && !name.contains(QLatin1Char('.')) &&
           matchFrom(name, QStringView(pattern).chopped(2));
}

QStringList listFolder(const QString& folder, EntryKind kind, std::vector<QByteArray>* unnamed)
{
    const QByteArray native = QFile::encodeName(folder);
    std::unique_ptr<DIR, DirCloser> dir(::opendir(native.constData()));
    if (!dir)
        failListing(folder, errno);
    const int dirFd = ::dirfd(dir.get());
    QStringList names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* raw = entry->d_name;
        if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = ::fstatat(dirFd, raw, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder == (kind == EntryKind::Folders)) {
            QString name = QFile::decodeName(raw);
            if (QFile::encodeName(name) == raw)
                names.append(std::move(name));
            else if (unnamed)
                unnamed->emplace_back(raw);
        }
        errno = 0;
    }
    if (errno != 0)
        failListing(folder, errno);
    std::sort(names.begin(), names.end(), windowsNameLess);
    return names;
}

} // namespace phonalyx
