#pragma once
// FileDialogs shown with QFileDialog.

#include "filelist/FileDialogs.h"

#include <QPointer>
#include <QWidget>

namespace phonalyx {

class QtFileDialogs final : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent = nullptr);

    void setParent(QWidget* parent) { m_parent = parent; }

    QString openFiles(const OpenFilesRequest& request) override;
    QString chooseFolder(const QString& title, const QString& startFolder) override;

    // The dialog's file name for a selection of full paths: the one path, or
    // the folder of the first and each name, joined by NUL characters.
    static QString joinSelection(const QStringList& paths);

private:
    QPointer<QWidget> m_parent;
};

} // namespace phonalyx
