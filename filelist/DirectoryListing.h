#pragma once
// Listing one folder the way the walk needs it: its files or its subfolders,
// in the order Windows' own file system lists them (names compared without
// regard to case, character by character on their upper-case forms), so a
// scan adds files in the same order on every platform.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace phonalyx {

// The listing order: upper-case forms compared code unit by code unit; names
// that differ only in case keep a fixed order by their own code units.
bool windowsNameLess(const QString& a, const QString& b);

// Wildcard match of a file name against a pattern such as "*.*", "*.xls" or
// "*.xl*", without regard to case. As on Windows, a pattern ending in ".*"
// also matches names without a dot, so "*.*" matches every name.
bool matchesPattern(const QString& name, const QString& pattern);

enum class EntryKind { Files, Folders };

// The names (without folder) of the entries of `folder` of one kind, hidden
// ones included, "." and ".." left out, in the listing order. Files are all
// entries that are not folders (links are followed). A name that the file-name
// encoding cannot carry into text and back (bytes that are not UTF-8) could
// not be opened by its text: it is left out, and its bytes go to `unnamed`
// when given. Throws Failure naming the folder: 70 access denied, 76 path not
// found, 1004 anything else.
QStringList listFolder(const QString& folder, EntryKind kind,
                       std::vector<QByteArray>* unnamed = nullptr);

} // namespace phonalyx
