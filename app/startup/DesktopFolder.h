#pragma once
// The user's desktop folder, the results folder of a first start.

#include <QString>

namespace phonalyx {

// `desktopPath` with one trailing separator. Throws Failure when it is empty:
// the platform named no desktop folder.
QString DesktopFolderFrom(const QString& desktopPath);

// The platform's desktop location with one trailing separator.
QString DesktopFolder();

} // namespace phonalyx
