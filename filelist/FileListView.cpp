#include "FileListView.h"

#include "filelist/FileDrop.h"
#include "filelist/Twips.h"
#include "filelist/WindowPointer.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

namespace phonalyx {

FileListView::FileListView(WindowPointer& windowPointer, Prompts& prompts, QWidget* parent)
    : QTreeView(parent)
    , m_windowPointer(windowPointer)
    , m_prompts(prompts)
{
    setModel(&m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A path too long for the column loses its middle, so that the file name
    // at its end stays in sight.
    setTextElideMode(Qt::ElideMiddle);
    // Entries move by this view's own mouse handling, never as a system drag.
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setMouseTracking(true);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    setToolTip(kFileListToolTip);
    // The column header is part of the list for the window pointer as well.
    header()->viewport()->setMouseTracking(true);
    header()->viewport()->installEventFilter(this);
    connect(&m_windowPointer, &WindowPointer::changed, this, [this] { applyCursor(); });
    connect(&m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                if (m_dragged.isValid() && m_dragged.row() >= first && m_dragged.row() <= last)
                    m_dragged = QPersistentModelIndex();
            });
    connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_dragged = QPersistentModelIndex(); });
}

bool FileListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header()->viewport() && event->type() == QEvent::MouseMove)
        m_windowPointer.setUnlessBusy(PointerKind::Default);
    return QTreeView::eventFilter(watched, event);
}

void FileListView::setColumnWidthTwips(int column, int twips)
{
    header()->resizeSection(column - 1, twipsToPixels(twips, this));
}

int FileListView::selectedPosition() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void FileListView::selectPosition(int position)
{
    const QModelIndex target = m_model.index(position - 1, 0);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
}

int FileListView::draggedPosition() const
{
    return m_dragged.isValid() ? m_dragged.row() + 1 : 0;
}

void FileListView::RemoveSelectedEntry()
{
    if (EntryCount() == 0)
        return;
    int position = selectedPosition();
    if (position == 0 && currentIndex().isValid())
        position = currentIndex().row() + 1;
    if (position == 0)
        return;
    m_model.RemoveEntry(position);
    // Keep an entry selected so that the next Delete goes on removing.
    if (EntryCount() > 0)
        selectPosition(std::min(position, EntryCount()));
}

void FileListView::removeSelectedUnlessBusy()
{
    if (m_windowPointer.isBusy())
        return;
    RemoveSelectedEntry();
}

void FileListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        removeSelectedUnlessBusy();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Anywhere on the list, also below the last entry.
    removeSelectedUnlessBusy();
    event->accept();
}

void FileListView::mousePressEvent(QMouseEvent* event)
{
    m_dragging = true;
    QTreeView::mousePressEvent(event);
    if (indexAt(event->position().toPoint()).isValid())
        startEntryDrag();
}

void FileListView::startEntryDrag()
{
    setListPointer(PointerKind::Custom);
    const int selected = selectedPosition();
    m_dragged = selected > 0 ? QPersistentModelIndex(m_model.index(selected - 1, 0))
                             : QPersistentModelIndex();
}

void FileListView::mouseMoveEvent(QMouseEvent* event)
{
    // Leaving a push button for the list takes the hand pointer away.
    m_windowPointer.setUnlessBusy(PointerKind::Default);
    if (!m_dragging) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    dragStep(event->position().toPoint());
    event->accept();
}

void FileListView::dragStep(const QPoint& position)
{
    const QModelIndex target = indexAt(position);
    if (!target.isValid() || !m_dragged.isValid())
        return;
    const int targetPosition = target.row() + 1;
    const int draggedPosition = m_dragged.row() + 1;
    const QString draggedText = m_model.EntryText(draggedPosition);
    const QString targetText = m_model.EntryText(targetPosition);
    if (targetText == draggedText)
        return;
    m_model.SetEntryText(draggedPosition, targetText);
    m_model.SetEntryText(targetPosition, draggedText);
    selectPosition(targetPosition);
    m_dragged = QPersistentModelIndex(m_model.index(target.row(), 0));
    scrollAfterSwap(target.row(), position.y());
}

// Near the list's top or bottom edge, within one row, the neighbour beyond the
// moved entry is brought into view so the drag can go on past the visible part.
void FileListView::scrollAfterSwap(int targetRow, int pointerY)
{
    const int rowHeight = std::max(1, visualRect(m_model.index(targetRow, 0)).height());
    if (pointerY < rowHeight) {
        if (targetRow - 1 >= 0)
            scrollTo(m_model.index(targetRow - 1, 0));
    } else if (pointerY >= viewport()->height() - rowHeight) {
        if (targetRow + 1 < EntryCount())
            scrollTo(m_model.index(targetRow + 1, 0));
    }
}

void FileListView::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    setListPointer(PointerKind::Arrow);
    QTreeView::mouseReleaseEvent(event);
}

void FileListView::setListPointer(int value)
{
    m_listPointer = value;
    applyCursor();
}

void FileListView::applyCursor()
{
    // A window pointer other than the default shows over every control.
    if (m_windowPointer.value() != PointerKind::Default) {
        viewport()->setCursor(m_windowPointer.cursor());
        return;
    }
    if (m_listPointer == PointerKind::Custom) {
        const QPixmap icon(m_dragIconFile);
        viewport()->setCursor(icon.isNull() ? QCursor(Qt::DragMoveCursor) : QCursor(icon));
    } else {
        viewport()->setCursor(Qt::ArrowCursor);
    }
}

void FileListView::dragEnterEvent(QDragEnterEvent* event)
{
    answerDrag(event);
}

void FileListView::dragMoveEvent(QDragMoveEvent* event)
{
    answerDrag(event);
}

// The list only reads the paths. Answering a proposed move with "moved" could
// let the file manager remove the dropped files, so a drop is a copy whenever
// the source allows one.
void FileListView::answerDrag(QDropEvent* event)
{
    if (!carriesLocalFiles(event->mimeData())) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    if (event->possibleActions().testFlag(Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

void FileListView::dropEvent(QDropEvent* event)
{
    const QStringList paths = droppedLocalPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    answerDrag(event);
    addDroppedPaths(m_model, paths, m_prompts);
}

} // namespace phonalyx
