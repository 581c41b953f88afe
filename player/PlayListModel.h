#pragma once
#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <vector>

// The player's list: per entry the file's path and the text its row shows. Entries and rows
// change together, so the paths and the rows always have the same length and order. Each
// entry carries a number of its own that stays with it while rows are removed or moved.
class PlayListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The list counts its entries in 16-bit numbers: no more than this many.
    static constexpr int MaxEntries = 32767;

    struct Entry {
        QString path;
        QString text;
        quint64 id = 0;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int count() const { return int(m_entries.size()); }
    bool isFull() const { return count() >= MaxEntries; }
    // Rows counted from 0.
    const QString& path(int row) const { return m_entries.at(std::size_t(row)).path; }
    const QString& text(int row) const { return m_entries.at(std::size_t(row)).text; }
    quint64 id(int row) const { return m_entries.at(std::size_t(row)).id; }
    // The row of an entry by its number; -1 when it is gone.
    int rowOfId(quint64 id) const;
    QStringList paths() const;

    // False when the list is full.
    bool append(const QString& path, const QString& text);
    // Appends as many as fit, with one notice to the view; how many were added.
    int appendMany(const std::vector<std::pair<QString, QString>>& entries);
    void setText(int row, const QString& text);
    void remove(int row);
    void clear();
    // Rebuilds the list in a new order of its current rows (a permutation of 0..count-1).
    void reorder(const std::vector<int>& order);

private:
    std::vector<Entry> m_entries;
    quint64 m_nextId = 1;
};
