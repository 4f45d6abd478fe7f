#pragma once
// One worksheet as a table model of displayed texts over the whole sheet
// (1,048,576 rows, 16,384 columns). Texts are asked from the worksheet only
// for the cells a view shows, so the size of the sheet costs nothing.

#include <QAbstractTableModel>

namespace phonalyx::spreadsheet {
class Worksheet;
}

namespace phonalyx {

class SheetModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SheetModel(QObject* parent = nullptr);

    // Shows `sheet` (not owned; null shows an empty sheet).
    void setSheet(spreadsheet::Worksheet* sheet);
    spreadsheet::Worksheet* sheet() const noexcept { return m_sheet; }

    // While paused, another thread works on the sheet: no text is read and
    // every cell shows blank. Resuming tells the views that every text may
    // have changed.
    void setPaused(bool paused);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString cellText(const QModelIndex& index) const;

    void allTextsChanged();

    spreadsheet::Worksheet* m_sheet = nullptr;
    bool m_paused = false;
};

} // namespace phonalyx
