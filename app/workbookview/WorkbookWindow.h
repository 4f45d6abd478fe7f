#pragma once
// The window of a visible spreadsheet application: the sheets of a workbook
// as tabs under a grid of the cells' displayed texts, with column letters and
// row numbers. A block dragged out with the mouse is reported as it changes.

#include "spreadsheet/core/CellRef.h"

#include <QWidget>
#include <optional>

class QTabBar;
class QTableView;

namespace phonalyx::spreadsheet {
class Workbook;
class Worksheet;
} // namespace phonalyx::spreadsheet

namespace phonalyx {

class SheetModel;

class WorkbookWindow final : public QWidget {
    Q_OBJECT
public:
    // Shows `workbook` (not owned; it must outlive the window) with its
    // active sheet in front.
    explicit WorkbookWindow(spreadsheet::Workbook& workbook, QWidget* parent = nullptr);
    ~WorkbookWindow() override;

    spreadsheet::Workbook& workbook() const noexcept { return m_workbook; }
    spreadsheet::Worksheet& shownSheet() const;
    void showSheet(int index);

    // The selected block of the shown sheet (the bounding rectangle of the
    // selection), or nullopt when nothing is selected.
    std::optional<spreadsheet::CellRect> selectedBlock() const;
    // Selects `rect` on the shown sheet and scrolls to its first cell.
    void selectBlock(const spreadsheet::CellRect& rect);

    QTableView* grid() const noexcept { return m_grid; }

    // While busy, another thread works on the workbook: the window takes no
    // input, does not repaint and reads no cell. When it ends, the grid shows
    // the texts as they now are.
    void setWorkbookBusy(bool busy);

signals:
    void blockSelected(spreadsheet::Worksheet* sheet, spreadsheet::CellRect rect);
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onSelectionChanged();
    void fitColumns();

    spreadsheet::Workbook& m_workbook;
    std::vector<spreadsheet::Worksheet*> m_sheets;
    SheetModel* m_model;
    QTableView* m_grid;
    QTabBar* m_tabs;
    int m_fittedColumns = 0;
    bool m_fittedOnce = false;
};

} // namespace phonalyx
