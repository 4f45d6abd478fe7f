#pragma once
// The file list's entries: texts of paths, numbered from 1, in the order they
// were added, duplicates allowed, never sorted. One column whose header is
// added when the window loads.

#include <QAbstractItemModel>
#include <QStringList>

namespace phonalyx {

class FileListModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit FileListModel(QObject* parent = nullptr);

    void AddEntry(const QString& text);
    int EntryCount() const noexcept { return static_cast<int>(m_entries.size()); }
    // The text at `position` (1 to EntryCount).
    QString EntryText(int position) const;
    // True when some entry equals `text` exactly (case-sensitive).
    bool ContainsEntry(const QString& text) const;
    // Removes the entry at `position` (1 to EntryCount); the rest move up.
    void RemoveEntry(int position);
    void ClearEntries();
    // Replaces the text at `position` (1 to EntryCount) in place.
    void SetEntryText(int position, const QString& text);
    const QStringList& entries() const noexcept { return m_entries; }

    // Adds a column with this header text (the list has one).
    void addColumn(const QString& header);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList m_entries;
    QStringList m_headers;
};

} // namespace phonalyx
