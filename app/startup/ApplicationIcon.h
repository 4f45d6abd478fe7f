#pragma once
// The program's icon, shipped beside the program.

#include <QIcon>
#include <QString>

namespace phonalyx {

inline const QString kApplicationIconFile = QStringLiteral("phonalyx.ico");

// The icon file beside the program; an empty icon (the platform's default)
// when it is missing.
QIcon ApplicationIcon(const QString& programFolder);

} // namespace phonalyx
