#include "FileListModel.h"

#include <stdexcept>

namespace phonalyx {

namespace {

void requirePosition(int position, int count)
{
    if (position < 1 || position > count)
        throw std::out_of_range("file list position " + std::to_string(position) +
                                " is outside 1 to " + std::to_string(count));
}

} // namespace

FileListModel::FileListModel(QObject* parent)
    : QAbstractItemModel(parent)
{}

void FileListModel::AddEntry(const QString& text)
{
    const int row = EntryCount();
    beginInsertRows({}, row, row);
    m_entries.append(text);
    endInsertRows();
}

QString FileListModel::EntryText(int position) const
{
    requirePosition(position, EntryCount());
    return m_entries.at(position - 1);
}

bool FileListModel::ContainsEntry(const QString& text) const
{
    return m_entries.contains(text, Qt::CaseSensitive);
}

void FileListModel::RemoveEntry(int position)
{
    requirePosition(position, EntryCount());
    beginRemoveRows({}, position - 1, position - 1);
    m_entries.removeAt(position - 1);
    endRemoveRows();
}

void FileListModel::ClearEntries()
{
    if (m_entries.isEmpty())
        return;
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

void FileListModel::SetEntryText(int position, const QString& text)
{
    requirePosition(position, EntryCount());
    m_entries[position - 1] = text;
    const QModelIndex changed = index(position - 1, 0);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void FileListModel::addColumn(const QString& header)
{
    const int column = static_cast<int>(m_headers.size());
    beginInsertColumns({}, column, column);
    m_headers.append(header);
    endInsertColumns();
}

QModelIndex FileListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= EntryCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex FileListModel::parent(const QModelIndex&) const
{
    return {};
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : EntryCount();
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0)
        return {};
    // The tooltip shows the whole path where the list shows it elided.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
        return m_entries.at(index.row());
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers.at(section);
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace phonalyx
