#include "FolderWalk.h"

#include "base/GuardedHandler.h"
#include "base/Paths.h"
#include "filelist/DirectoryListing.h"
#include "filelist/FileAttributes.h"
#include "filelist/FileTests.h"

#include <QCoreApplication>
#include <QFile>
#include <climits>
#include <cstdlib>

namespace phonalyx {

namespace {

const QString kSlash = QStringLiteral("/");

bool fitsPathLimit(const QString& text)
{
    return text.toUtf8().size() < kPathLimitBytes;
}

// Step 158: drive roots are always entered; otherwise hidden system folders,
// links or not, are skipped.
bool entersFolder(const QString& folder)
{
    if (IsRootFolder(folder))
        return true;
    const int value = FileAttributesOf(folder);
    return value != FileAttribute::HiddenSystemFolder &&
           value != FileAttribute::HiddenSystemReparseFolder;
}

// Only a dot-file can be hidden, so the attributes of every other file need
// not be read: this keeps a large scan to the probes it must make.
bool isHiddenArchiveFile(const QString& path, const QString& name)
{
    return name.startsWith(QLatin1Char('.')) &&
           FileAttributesOf(path) == FileAttribute::HiddenArchiveFile;
}

bool isMissingOrRefused(const Failure& failure)
{
    return failure.number() == FailureNumber::PermissionDenied ||
           failure.number() == FailureNumber::PathNotFound;
}

bool acceptsSubfolderName(const QString& name)
{
    return fitsPathLimit(name) && !HasUnsafeNameChars(name) && !name.contains(QLatin1Char('?')) &&
           name != QStringLiteral(".") && name != QStringLiteral("..");
}

// A link back up the tree would be followed round and round up to the path
// limit: each real folder is entered once per walk.
bool firstVisit(const QString& folder, const FolderWalk& walk)
{
    const QByteArray native = QFile::encodeName(folder);
    char resolved[PATH_MAX];
    if (!::realpath(native.constData(), resolved))
        return true; // FolderExists and the listing decide about this one
    return walk.enteredFolders.insert(QByteArray(resolved)).second;
}

// Steps 108 to 148 (the numbers a failure is reported with) for one folder F:
// its accepted direct subfolders are appended to `level`. Returns false when F is missing or
// refused and is to be dropped from the folder list.
bool collectSubfolders(GuardedHandler& guard, const QString& folder, QStringList& level,
                       const FolderWalk& walk)
{
    if (!guard.test(108, [&] { return FolderExists(folder); }))
        return true;
    if (!guard.test(110, [&] { return fitsPathLimit(folder); }))
        return true;

    bool gone = false;
    // Steps of the enumeration: a missing or refused folder ends it quietly,
    // any other failure is reported and the routine goes on.
    const auto enumerating = [&](int line, const std::function<void()>& body) {
        if (gone)
            return false;
        return guard.step(line, [&] {
            try {
                body();
            } catch (const Failure& failure) {
                if (!isMissingOrRefused(failure))
                    throw;
                gone = true;
            }
        });
    };

    int attributes = 0;
    enumerating(112, [&] { attributes = FileAttributesOf(folder); });
    enumerating(114, [&] { walk.yieldToEvents(); });
    bool enter = true; // a failing test enters its block
    enumerating(116, [&] {
        enter = IsRootFolder(folder) || (attributes != FileAttribute::HiddenSystemFolder &&
                                         attributes != FileAttribute::HiddenSystemReparseFolder);
    });
    QStringList names;
    if (enter)
        enumerating(118, [&] { names = walk.subfoldersOf(folder); });
    for (const QString& name : names) {
        if (gone)
            break;
        guard.step(120, [&] { walk.yieldToEvents(); });
        if (!guard.test(124, [&] { return acceptsSubfolderName(name); }))
            continue;
        guard.step(132, [&] {
            const QString subfolder = folder + name + kSlash;
            if (firstVisit(subfolder, walk))
                level.append(subfolder);
        });
    }
    return !gone;
}

} // namespace

void FolderWalk::yieldToEvents() const
{
    if (letEventsRun)
        letEventsRun();
    else
        QCoreApplication::processEvents();
}

namespace {

// The whole paths of the names a listing of `folder` left out.
void addUnnamedPaths(const QString& folder, const std::vector<QByteArray>& names,
                     std::vector<QByteArray>& paths)
{
    QByteArray prefix = QFile::encodeName(folder);
    if (!prefix.endsWith('/'))
        prefix += '/';
    for (const QByteArray& name : names)
        paths.push_back(prefix + name);
}

} // namespace

QStringList FolderWalk::subfoldersOf(const QString& folder) const
{
    if (listSubfolders)
        return listSubfolders(folder);
    std::vector<QByteArray> unnamed;
    QStringList names = listFolder(folder, EntryKind::Folders, &unnamed);
    addUnnamedPaths(folder, unnamed, unnamedPaths);
    return names;
}

QStringList ListFilesInFolder(const QString& folder, const QString& pattern,
                              std::vector<QByteArray>* unnamed)
{
    const QString path = folder.endsWith(kSlash) ? folder : folder + kSlash;
    QStringList kept;
    try {
        std::vector<QByteArray> unnamedNames;
        const QStringList names = listFolder(path, EntryKind::Files, &unnamedNames);
        if (unnamed)
            addUnnamedPaths(path, unnamedNames, *unnamed);
        for (const QString& name : names) {
            if (matchesPattern(name, pattern) && IsExistingFile(path + name))
                kept.append(name);
        }
    } catch (const Failure&) {
        return {};
    }
    return kept;
}

namespace {

void getSubDirectories(QStringList& folders, bool recurse, const FolderWalk& walk,
                       std::vector<StepFailure>& failures)
{
    GuardedHandler guard(failures, kGetSubDirectoriesLocation);
    QStringList level;
    const QStringList current = folders; // entries may be dropped from `folders` on the way
    for (const QString& folder : current) {
        if (!collectSubfolders(guard, folder, level, walk))
            folders.removeAt(folders.indexOf(folder));
    }
    if (recurse && !level.isEmpty())
        guard.step(150, [&] { getSubDirectories(level, true, walk, failures); });
    for (const QString& entry : std::as_const(level)) {
        if (!guard.test(154, [&] { return FolderExists(entry); }))
            continue;
        guard.step(156, [&] { walk.yieldToEvents(); });
        if (!guard.test(158, [&] { return entersFolder(entry); }))
            continue;
        guard.step(160, [&] { folders.append(entry); });
    }
}

} // namespace

std::vector<StepFailure> GetSubDirectories2016(QStringList& folders, bool recurse,
                                               const FolderWalk& walk)
{
    std::vector<StepFailure> failures;
    getSubDirectories(folders, recurse, walk, failures);
    return failures;
}

std::vector<StepFailure> AddFolderTreeFiles(const QString& location, const QString& folder,
                                            const QString& pattern, const FolderWalk& walk)
{
    std::vector<StepFailure> failures;
    GuardedHandler guard(failures, location);
    QStringList folders;
    guard.step(112, [&] { folders = QStringList{folder + kSlash}; });
    guard.step(114, [&] {
        walk.enteredFolders.clear();
        firstVisit(folders.value(0), walk);
        getSubDirectories(folders, true, walk, failures);
    });
    for (QString current : std::as_const(folders)) {
        guard.step(118, [&] { current.chop(1); });
        QStringList names;
        guard.step(120, [&] { names = ListFilesInFolder(current, pattern, &walk.unnamedPaths); });
        for (const QString& name : std::as_const(names)) {
            if (!guard.test(124, [&] { return !name.startsWith(QLatin1Char('~')); }))
                continue;
            QString path;
            guard.step(126, [&] { path = current + kSlash + name; });
            guard.step(128, [&] {
                if (IsExistingFile(path) && !isHiddenArchiveFile(path, name))
                    walk.addEntry(CollapseBackslashes(path));
            });
        }
        // Between folders the window repaints, also while files are added.
        walk.yieldToEvents();
    }
    return failures;
}

FolderTree folderTreeFiles(const QString& folder, const QString& pattern, const QString& location,
                           std::function<void()> letEventsRun,
                           std::function<QStringList(const QString&)> listSubfolders)
{
    FolderTree tree;
    const FolderWalk walk{std::move(letEventsRun),
                          [&tree](const QString& path) { tree.files.append(path); },
                          std::move(listSubfolders),
                          {},
                          {}};
    tree.failures = AddFolderTreeFiles(location, folder, pattern, walk);
    tree.unnamedPaths = std::move(walk.unnamedPaths);
    return tree;
}

} // namespace phonalyx
