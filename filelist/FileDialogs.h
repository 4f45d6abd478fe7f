#pragma once
// The file-open dialog and the folder chooser, behind an interface so that
// tests can answer them; the window uses QtFileDialogs.

#include <QString>

class QWidget;

namespace phonalyx {

struct OpenFilesRequest {
    QString title;
    QString filter; // "Description (pattern)|pattern|" as the handler sets it
    bool multiple = true;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // Shows the file-open dialog. The result is the dialog's file name: empty
    // on Cancel, the full path for one file, and for several files the folder
    // followed by each name, every piece separated by one NUL character.
    // A dialog that cannot hold the selection throws Failure 20476.
    virtual QString openFiles(const OpenFilesRequest& request) = 0;

    // Shows the folder chooser opened at `startFolder` (nothing preselected
    // when empty); the chosen folder, or empty on Cancel.
    virtual QString chooseFolder(const QString& title, const QString& startFolder) = 0;
};

} // namespace phonalyx
