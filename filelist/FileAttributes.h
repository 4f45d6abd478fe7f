#pragma once
// File and folder attribute values as the walk compares them, derived from
// the file system: directory 16; hidden 2 for a name starting with "."; read-
// only 1 when the user may not write it; archive 32 for every regular file;
// reparse point 1024 for a symbolic link; system 4 never.

#include <QString>

namespace phonalyx {

namespace FileAttribute {
constexpr int ReadOnly = 1;
constexpr int Hidden = 2;
constexpr int System = 4;
constexpr int Directory = 16;
constexpr int Archive = 32;
constexpr int ReparsePoint = 1024;
// Hidden system folders, links or not, are neither entered nor listed.
constexpr int HiddenSystemFolder = Directory | System | Hidden;
constexpr int HiddenSystemReparseFolder = HiddenSystemFolder | ReparsePoint;
// A file with exactly this value is not added by the folder walk.
constexpr int HiddenArchiveFile = Hidden | Archive;
} // namespace FileAttribute

// The summed attribute value of `path`. Throws Failure (76 path not found, 70
// access denied) naming the path when it cannot be examined.
int FileAttributesOf(const QString& path);

// True for the root of the file system.
bool IsRootFolder(const QString& path);

} // namespace phonalyx
