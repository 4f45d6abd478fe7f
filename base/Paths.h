#pragma once
// Small path routines shared by the conversion run, the file list and the
// sample files. "/" is the separator; paths are UTF-8 text held in QString.

#include <QString>

namespace phonalyx {

inline constexpr QChar kSeparator = QLatin1Char('/');

// Folds doubled separators in one left-to-right pass over non-overlapping
// pairs ("a///b" gives "a//b"). A path that starts with "/" is absolute and
// keeps exactly one leading "/".
QString CollapseBackslashes(const QString& path);

// The text after the last separator; the whole path when there is none.
QString FileNameOf(const QString& path);

// True when `path` names a folder. Never fails: anything unreadable is false.
bool FolderExists(const QString& path) noexcept;

// True when the last-change time of `path` (file or folder) can be read.
// Never fails.
bool PathExists(const QString& path) noexcept;

} // namespace phonalyx
