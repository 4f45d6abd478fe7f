#pragma once
// Files named on the command line, as a desktop launcher or a file manager's
// "Open with" passes them: they join the list as if dropped on it, after the
// entries the load put there.

#include <QStringList>

namespace phonalyx {

class Form1;

// The arguments after the program's name as absolute local paths; file://
// addresses are taken as their paths.
QStringList CommandLinePaths(const QStringList& arguments, const QString& workingFolder);

// Appends `paths` to the list of `form`: files as they are, folders with
// every file below them.
void AddCommandLineFiles(Form1& form, const QStringList& paths);

} // namespace phonalyx
