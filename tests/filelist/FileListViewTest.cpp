#include "filelist/FileListView.h"

#include "filelist/WindowPointer.h"
#include "tests/support/ScriptedPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

class FileListViewTest : public testing::Test {
protected:
    WindowPointer pointer;
    test::ScriptedPrompts prompts;
    FileListView view{pointer, prompts};

    void SetUp() override
    {
        view.addColumn(kFileListColumnHeader);
        view.resize(520, 157);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void fill(const QStringList& texts)
    {
        for (const QString& text : texts)
            view.AddEntry(text);
    }
    QPoint centreOf(int position) const
    {
        return view.visualRect(view.entries().index(position - 1, 0)).center();
    }
    QPoint belowLastEntry() const { return QPoint(20, view.viewport()->height() - 3); }
    void press(const QPoint& at) { QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at); }
    void release(const QPoint& at) { QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at); }
    void move(const QPoint& at)
    {
        QMouseEvent event(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }
    void doubleClick(const QPoint& at)
    {
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    }
    void deleteKey() { QTest::keyClick(&view, Qt::Key_Delete); }
};

TEST_F(FileListViewTest, ColumnAndTooltipAreThoseOfTheLayout)
{
    EXPECT_EQ(view.entries().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Excel File(s)"));
    view.setColumnWidthTwips(1, kFileListColumnTwips);
    EXPECT_NEAR(view.columnWidth(0), 467, 1);
    EXPECT_EQ(view.toolTip(),
              QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                             "line to right and out of window to reveal full names."));
}

TEST_F(FileListViewTest, DraggingTheThirdOfFiveSlowlyToTheTopMovesItThere)
{
    fill({"1", "2", "3", "4", "5"});
    press(centreOf(3));
    EXPECT_EQ(view.listPointer(), PointerKind::Custom);
    move(centreOf(3));
    move(centreOf(2));
    move(centreOf(1));
    release(centreOf(1));
    EXPECT_EQ(view.entries().entries(), (QStringList{"3", "1", "2", "4", "5"}));
    EXPECT_EQ(view.selectedPosition(), 1);
    EXPECT_EQ(view.listPointer(), PointerKind::Arrow);
}

TEST_F(FileListViewTest, SwapsOnlyWithTheEntryUnderThePointer)
{
    struct Case {
        const char* name;
        QStringList entries;
        int from;
        int to;
        QStringList expected;
    };
    const Case cases[] = {
        {"skipped entries keep their places", {"a", "b", "c", "d"}, 1, 4, {"d", "b", "c", "a"}},
        {"no swap over an equal text", {"x", "b", "x"}, 3, 1, {"x", "b", "x"}},
        {"no swap over the entry itself", {"a", "b"}, 2, 2, {"a", "b"}},
    };
    for (const Case& c : cases) {
        view.ClearEntries();
        fill(c.entries);
        press(centreOf(c.from));
        move(centreOf(c.to));
        release(centreOf(c.to));
        EXPECT_EQ(view.entries().entries(), c.expected) << c.name;
    }
}

TEST_F(FileListViewTest, ListPointerShowsTheDragIconFromItemClickToRelease)
{
    QTemporaryDir folder;
    QPixmap icon(32, 32);
    icon.fill(Qt::red);
    const QString iconFile = folder.filePath(QStringLiteral("drag.ico"));
    ASSERT_TRUE(icon.save(iconFile, "ICO"));
    fill({"a", "b"});
    struct Case {
        const char* name;
        QString file;
        Qt::CursorShape whileDragging;
    };
    const Case cases[] = {
        {"drag.ico present", iconFile, Qt::BitmapCursor},
        {"drag.ico missing", folder.filePath(QStringLiteral("none.ico")), Qt::DragMoveCursor},
    };
    for (const Case& c : cases) {
        view.setDragIconFile(c.file);
        press(centreOf(1));
        EXPECT_EQ(view.viewport()->cursor().shape(), c.whileDragging) << c.name;
        release(centreOf(1));
        EXPECT_EQ(view.viewport()->cursor().shape(), Qt::ArrowCursor) << c.name;
    }
}

TEST_F(FileListViewTest, MovingWithoutAPressedButtonMovesNothing)
{
    fill({"a", "b"});
    press(centreOf(1));
    release(centreOf(1));
    move(centreOf(2));
    EXPECT_EQ(view.entries().entries(), (QStringList{"a", "b"}));
}

TEST_F(FileListViewTest, RemovedDraggedEntryIsForgotten)
{
    fill({"a", "b", "c"});
    press(centreOf(2));
    release(centreOf(2));
    ASSERT_EQ(view.draggedPosition(), 2);
    deleteKey();
    EXPECT_EQ(view.draggedPosition(), 0);
    // A press on empty space starts no drag of its own: nothing moves.
    press(belowLastEntry());
    move(centreOf(1));
    move(centreOf(2));
    release(centreOf(2));
    EXPECT_EQ(view.entries().entries(), (QStringList{"a", "c"}));
}

TEST_F(FileListViewTest, DeleteAndDoubleClickRemoveTheSelectedEntryUnlessBusy)
{
    struct Case {
        const char* name;
        bool busy;
        bool useDoubleClick;
        QStringList expected;
    };
    const Case cases[] = {
        {"Delete", false, false, {"a", "c"}},
        {"Delete while busy", true, false, {"a", "b", "c"}},
        {"double-click on empty space", false, true, {"a", "c"}},
        {"double-click while busy", true, true, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        pointer.set(PointerKind::Default);
        view.ClearEntries();
        fill({"a", "b", "c"});
        view.selectPosition(2);
        pointer.set(c.busy ? PointerKind::Busy : PointerKind::Default);
        c.useDoubleClick ? doubleClick(belowLastEntry()) : deleteKey();
        EXPECT_EQ(view.entries().entries(), c.expected) << c.name;
    }
}

TEST_F(FileListViewTest, RemovalOnAnEmptyListDoesNothing)
{
    deleteKey();
    doubleClick(belowLastEntry());
    EXPECT_EQ(view.EntryCount(), 0);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(FileListViewTest, DuplicatesAreKeptAndRemovingOneLeavesTheOther)
{
    fill({"/a.xls", "/a.xls"});
    EXPECT_TRUE(view.ContainsEntry(QStringLiteral("/a.xls")));
    EXPECT_FALSE(view.ContainsEntry(QStringLiteral("/A.xls")));
    view.selectPosition(1);
    view.RemoveSelectedEntry();
    EXPECT_EQ(view.entries().entries(), QStringList{"/a.xls"});
}

TEST_F(FileListViewTest, MouseOverTheListResetsTheWindowPointerUnlessBusy)
{
    pointer.set(PointerKind::Custom);
    move(QPoint(5, 5));
    EXPECT_EQ(pointer.value(), PointerKind::Default);
    pointer.set(PointerKind::Custom);
    QMouseEvent overHeader(QEvent::MouseMove, QPointF(5, 5),
                           view.header()->mapToGlobal(QPoint(5, 5)), Qt::NoButton, Qt::NoButton,
                           Qt::NoModifier);
    QApplication::sendEvent(view.header()->viewport(), &overHeader);
    EXPECT_EQ(pointer.value(), PointerKind::Default);
    pointer.set(PointerKind::Busy);
    move(QPoint(6, 6));
    EXPECT_EQ(pointer.value(), PointerKind::Busy);
}

TEST_F(FileListViewTest, DragNearAnEdgeBringsTheNextEntryIntoView)
{
    QStringList many;
    for (int i = 1; i <= 30; ++i)
        many.append(QStringLiteral("entry %1").arg(i));
    fill(many);
    const int rowHeight = view.visualRect(view.entries().index(0, 0)).height();
    const int lastVisible = view.indexAt(QPoint(5, view.viewport()->height() - 2)).row() + 1;
    ASSERT_GT(lastVisible, 2);

    // Down to the last visible entry, with the pointer within a row of the bottom edge.
    press(centreOf(lastVisible - 1));
    move(centreOf(lastVisible));
    release(centreOf(lastVisible));
    EXPECT_EQ(view.entries().EntryText(lastVisible),
              QStringLiteral("entry %1").arg(lastVisible - 1));
    const QRect next = view.visualRect(view.entries().index(lastVisible, 0));
    EXPECT_TRUE(view.viewport()->rect().contains(next))
        << "the next entry was not brought into view";

    // A move that swaps nothing never scrolls.
    const int before = view.verticalScrollBar()->value();
    const int firstVisible = view.indexAt(QPoint(5, 2)).row() + 1;
    press(centreOf(firstVisible));
    move(QPoint(5, rowHeight / 2));
    release(QPoint(5, rowHeight / 2));
    EXPECT_EQ(view.verticalScrollBar()->value(), before);

    // Up to the first visible entry, within a row of the top edge.
    press(centreOf(firstVisible + 1));
    move(centreOf(firstVisible));
    release(centreOf(firstVisible));
    EXPECT_LT(view.verticalScrollBar()->value(), before);
}

class FileListDropTest : public FileListViewTest {
protected:
    QTemporaryDir temp;

    QString makeFile(const QString& relative) const
    {
        const QString path = temp.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    void drop(const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        // A drop reaches the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        // Shift held in the file manager proposes a move.
        QDropEvent event(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton,
                         Qt::ShiftModifier);
        ASSERT_EQ(event.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(view.viewport(), &event);
        // Never a move: the file manager must not remove what was dropped.
        EXPECT_EQ(event.dropAction(), Qt::CopyAction);
    }
};

TEST_F(FileListDropTest, DropAddsFilesAsDroppedAndFoldersThroughTheWalk)
{
    const QString workbook = makeFile(QStringLiteral("w/book.xlsx"));
    const QString text = makeFile(QStringLiteral("w/~$notes.txt"));
    makeFile(QStringLiteral("f1/~$book.xlsx"));
    const QString inF1 = makeFile(QStringLiteral("f1/book.xlsx"));
    const QString inF2 = makeFile(QStringLiteral("f2/sub/c.xls"));
    drop(
        {workbook, text, temp.filePath(QStringLiteral("f1")), temp.filePath(QStringLiteral("f2"))});
    EXPECT_EQ(view.entries().entries(), (QStringList{workbook, text, inF1, inF2}));
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(FileListDropTest, OnlyDragsCarryingLocalFilesCanBeDropped)
{
    const QString file = makeFile(QStringLiteral("a.xls"));
    struct Case {
        const char* name;
        bool withFile;
        bool accepted;
    };
    for (const Case& c : {Case{"text only", false, false}, Case{"a file", true, true}}) {
        QMimeData data;
        if (c.withFile)
            data.setUrls({QUrl::fromLocalFile(file)});
        else
            data.setText(QStringLiteral("just text"));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction) << c.name;
            continue;
        }
        QDragMoveEvent over(QPoint(12, 12), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &over);
        EXPECT_TRUE(over.isAccepted()) << c.name;
        QDragLeaveEvent leave;
        QApplication::sendEvent(view.viewport(), &leave);
    }
}

} // namespace
} // namespace phonalyx
