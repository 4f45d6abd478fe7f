#pragma once
// ListView1: the thin view over FileListModel that carries the list's own
// gestures: Delete and double-click remove the selected entry, a mouse drag
// moves an entry by swapping texts, files and folders dropped from the file
// manager are added. Removal does nothing while the window pointer is busy.

#include "filelist/FileListModel.h"

#include <QPersistentModelIndex>
#include <QTreeView>

namespace phonalyx {

class Prompts;
class WindowPointer;

inline const QString kFileListToolTip =
    QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line to "
                   "right and out of window to reveal full names.");
inline const QString kFileListColumnHeader = QStringLiteral("Excel File(s)");
inline constexpr int kFileListColumnTwips = 7000;

class FileListView final : public QTreeView {
    Q_OBJECT
public:
    FileListView(WindowPointer& windowPointer, Prompts& prompts, QWidget* parent = nullptr);

    FileListModel& entries() noexcept { return m_model; }
    const FileListModel& entries() const noexcept { return m_model; }

    void AddEntry(const QString& text) { m_model.AddEntry(text); }
    int EntryCount() const noexcept { return m_model.EntryCount(); }
    QString EntryText(int position) const { return m_model.EntryText(position); }
    bool ContainsEntry(const QString& text) const { return m_model.ContainsEntry(text); }
    // Removes the selected entry (the current one when none is selected);
    // nothing on an empty list. Does not look at the busy pointer.
    void RemoveSelectedEntry();
    void ClearEntries() { m_model.ClearEntries(); }

    // Adds the list's column; `column` below counts from 1.
    void addColumn(const QString& header) { m_model.addColumn(header); }
    void setColumnWidthTwips(int column, int twips);

    // Position (1 to EntryCount) of the selected entry, 0 when none.
    int selectedPosition() const;
    void selectPosition(int position);

    // The entry that a mouse drag moves: its position, 0 when none.
    int draggedPosition() const;
    bool isDragging() const noexcept { return m_dragging; }

    // The list's own pointer: custom (99, the drag icon) from an item click
    // until the next mouse release, arrow (1) after it.
    int listPointer() const noexcept { return m_listPointer; }
    // The icon file of the custom list pointer ("drag.ico" beside the program).
    void setDragIconFile(const QString& path) { m_dragIconFile = path; }
    const QString& dragIconFile() const noexcept { return m_dragIconFile; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answerDrag(QDropEvent* event);
    void removeSelectedUnlessBusy();
    void startEntryDrag();
    void dragStep(const QPoint& position);
    void scrollAfterSwap(int targetRow, int pointerY);
    void setListPointer(int value);
    void applyCursor();

    FileListModel m_model;
    WindowPointer& m_windowPointer;
    Prompts& m_prompts;
    bool m_dragging = false;
    QPersistentModelIndex m_dragged;
    int m_listPointer = 0;
    QString m_dragIconFile;
};

} // namespace phonalyx
