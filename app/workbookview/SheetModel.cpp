#include "SheetModel.h"

#include "spreadsheet/core/CellRef.h"
#include "spreadsheet/core/Worksheet.h"

#include <QRegularExpression>

namespace phonalyx {

using spreadsheet::kMaxColumns;
using spreadsheet::kMaxRows;

namespace {

// Numbers, dates and times sit at the right edge of their cells, as in a
// spreadsheet. Only the shown text is known here, so it is matched against
// the shapes numbers are shown in; "555-0142" or "1-800-FLOWERS" stay text.
bool looksNumeric(const QString& text)
{
    static const QRegularExpression shapes(
        QStringLiteral(
            R"(^(?:[-+(]?[$\x{20AC}\x{00A3}]?(?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d*)?(?:E[-+]?\d+)?%?\)?)"
            R"(|\d{1,4}[/.-]\d{1,2}[/.-]\d{1,4}(?: \d{1,2}:\d{2}(?::\d{2})?)?)"
            R"(|\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?: ?[AP]M)?)$)"),
        QRegularExpression::CaseInsensitiveOption);
    return shapes.match(text.trimmed()).hasMatch();
}

} // namespace

SheetModel::SheetModel(QObject* parent)
    : QAbstractTableModel(parent)
{}

void SheetModel::setSheet(spreadsheet::Worksheet* sheet)
{
    if (sheet == m_sheet)
        return;
    // Same shape for every sheet: only the texts change, so the views keep
    // their headers and scroll positions cheaply.
    m_sheet = sheet;
    allTextsChanged();
}

void SheetModel::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (!paused)
        allTextsChanged();
}

void SheetModel::allTextsChanged()
{
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int SheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kMaxRows;
}

int SheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kMaxColumns;
}

QString SheetModel::cellText(const QModelIndex& index) const
{
    if (!m_sheet || m_paused || !index.isValid())
        return {};
    try {
        return QString::fromStdString(m_sheet->text({index.row() + 1, index.column() + 1}));
    } catch (...) {
        // A view must not see exceptions; a cell that cannot be shown is blank.
        return {};
    }
}

QVariant SheetModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const QString text = cellText(index);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment horizontal =
            looksNumeric(cellText(index)) ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    return {};
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return QString::fromStdString(spreadsheet::columnLetters(section + 1));
    return section + 1;
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace phonalyx
