/*
 * Serves a flat list of entries to Qt views and wraps each change of rows in the model's begin and
 * end calls, so that views stay in step. Ids come from one rising counter that removing, clearing
 * and reordering leave alone, so an id that is gone does not come back for another entry.
 */
#include "player/PlayListModel.h"

int PlayListModel::rowCount(const QModelIndex& parent) const
{
    // Rows of a list have no children, so a valid parent has none to report.
    return parent.isValid() ? 0 : count();
}

QVariant PlayListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Entry& e = m_entries[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return e.text;
    case Qt::ToolTipRole:
        return e.path;
    default:
        return {};
    }
}

Qt::ItemFlags PlayListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

int PlayListModel::rowOfId(quint64 id) const
{
    for (int i = 0; i < count(); ++i)
        if (m_entries[std::size_t(i)].id == id)
            return i;
    return -1;
}

QStringList PlayListModel::paths() const
{
    QStringList out;
    out.reserve(count());
    for (const Entry& e : m_entries)
        out << e.path;
    return out;
}

bool PlayListModel::append(const QString& path, const QString& text)
{
    if (isFull())
        return false;
    beginInsertRows(QModelIndex(), count(), count());
    m_entries.push_back(Entry{path, text, m_nextId++});
    endInsertRows();
    return true;
}

int PlayListModel::appendMany(const std::vector<std::pair<QString, QString>>& entries)
{
    // Cuts the batch to the room left: with 32,760 entries and 10 offered, the first 7 go in.
    const int n = std::min(int(entries.size()), MaxEntries - count());
    if (n <= 0)
        return 0;
    // The last row is inclusive: 3 new entries after 5 old ones are rows 5 to 7.
    beginInsertRows(QModelIndex(), count(), count() + n - 1);
    m_entries.reserve(m_entries.size() + std::size_t(n));
    for (int i = 0; i < n; ++i)
        m_entries.push_back(Entry{entries[std::size_t(i)].first, entries[std::size_t(i)].second, m_nextId++});
    endInsertRows();
    return n;
}

void PlayListModel::setText(int row, const QString& text)
{
    if (row < 0 || row >= count() || m_entries[std::size_t(row)].text == text)
        return;
    m_entries[std::size_t(row)].text = text;
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
}

void PlayListModel::remove(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_entries.erase(m_entries.begin() + row);
    endRemoveRows();
}

void PlayListModel::clear()
{
    if (m_entries.empty())
        return;
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

void PlayListModel::reorder(const std::vector<int>& order)
{
    beginResetModel();
    std::vector<Entry> next;
    next.reserve(order.size());
    for (int row : order)
        next.push_back(std::move(m_entries[std::size_t(row)]));
    // Entries were moved out one by one, so a row named twice would come back with moved-from
    // strings and a row left out would be lost. For A, B, C the order 2, 0, 1 gives C, A, B.
    m_entries = std::move(next);
    endResetModel();
}
