/*
 * Presents files to a view as table rows seen through a list of row numbers: a model row is looked
 * up in m_order, and the number found there addresses the columns of the shared table. Renames are
 * kept by table row, while painted flags and hand-set cell texts are kept by model row, so changes
 * to the rows have to keep these in step. A fill through setTable() resets them together, and
 * truncate() and appendRow() adjust them one by one. The table is only read until a change needs
 * it, and then ownTable() supplies a private copy.
 */
#include "mainwindow/FileListModel.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <cmath>

namespace filelist {

QString lengthText(qint64 seconds)
{
    // Minutes are not split into hours: 3725 seconds give 62 and 5, so "62:05 min". The width of 2
    // is a minimum, so 6000 seconds show as "100:00 min".
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    return QStringLiteral("%1:%2 min")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(rest, 2, 10, QLatin1Char('0'));
}

QString sizeText(qint64 bytes, const QLocale& locale)
{
    return locale.toString(double(bytes) / 1024.0 / 1024.0, 'f', 2);
}

double shownMegabytes(qint64 bytes)
{
    // Rounds on whole hundredths: 1600000 bytes are about 1.5259 megabytes, times 100 is 152.59,
    // rounded 153, so 1.53.
    return std::round(double(bytes) / 1024.0 / 1024.0 * 100.0) / 100.0;
}

} // namespace filelist

namespace {
quint64 cellKey(int row, int column)
{
    // The column takes the low 8 bits and the row the bits above: row 3, column 2 gives 3 * 256 +
    // 2 = 770. truncate() shifts the key right by 8 to get the row back.
    return (quint64(quint32(row)) << 8) | quint64(quint32(column) & 0xff);
}
} // namespace

// The table pointer starts at an empty table instead of null, and setTable() keeps it so, which is
// why the other methods dereference it without a check.
FileListModel::FileListModel(QObject* parent)
    : QAbstractTableModel(parent), m_table(std::make_shared<const FileListTable>())
{
    // setFormatString() assigns captions by index, so one entry per column must exist beforehand.
    for (int c = 0; c < filelist::ColumnCount; ++c)
        m_headers << QString();
    forgetWidest();
}

FileListModel::~FileListModel() = default;

QString FileListModel::listedPath(int row) const
{
    return listedText(row, &FileListTable::paths, &std::pair<QString, QString>::first);
}

QString FileListModel::listedName(int row) const
{
    return listedText(row, &FileListTable::names, &std::pair<QString, QString>::second);
}

// The two member pointers choose between path and name, so both callers share one lookup. Rows
// count from 1 here: grid row 1 is model row 0, and the header row 0 becomes -1 and yields an
// empty string.
QString FileListModel::listedText(int row, Utf8Texts FileListTable::*stored,
                                  QString std::pair<QString, QString>::*renamed) const
{
    if (!validRow(row - 1))
        return {};
    const quint32 r = quint32(tableRow(row - 1));
    if (!m_renamed.isEmpty()) {
        const auto it = m_renamed.constFind(r);
        if (it != m_renamed.constEnd())
            return (*it).*renamed;
    }
    return ((*m_table).*stored).text(int(r));
}

void FileListModel::setRowFile(int modelRow, const QString& path, const QString& name)
{
    if (!validRow(modelRow))
        return;
    // Kept beside the table under the table row, so a rename needs no copy of a shared table. A
    // second rename of the same row replaces the first.
    m_renamed.insert(quint32(tableRow(modelRow)), {path, name});
}

FileListRow FileListModel::row(int modelRow) const
{
    if (!validRow(modelRow))
        return {};
    FileListRow r = m_table->row(int(tableRow(modelRow)));
    // The table still holds the path and name from before a rename, so both are replaced by the
    // listed ones. The + 1 turns the model row into the grid row those methods expect.
    r.path = listedPath(modelRow + 1);
    r.name = listedName(modelRow + 1);
    return r;
}

qint32 FileListModel::fileId(int modelRow) const
{
    return validRow(modelRow) ? m_table->fileId[tableRow(modelRow)] : 0;
}

void FileListModel::setFileId(int modelRow, qint32 fileId)
{
    if (validRow(modelRow))
        ownTable().fileId[tableRow(modelRow)] = fileId;
}

FileListTable& FileListModel::ownTable()
{
    // A table handed to setTable() may have been created const, and writing to it would be
    // undefined, so it is copied even when this model is its only holder. The copy keeps the row
    // numbers, so m_order and m_renamed stay valid.
    if (!m_tableOwned || m_table.use_count() > 1) {
        m_table = std::make_shared<FileListTable>(*m_table);
        m_tableOwned = true;
    }
    // Made here as a table that may change.
    return const_cast<FileListTable&>(*m_table);
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : filelist::ColumnCount;
}

QString FileListModel::text(int modelRow, int column) const
{
    if (!validRow(modelRow) || column < 0 || column >= filelist::ColumnCount)
        return {};
    // A text set by hand wins over the table, even when it is empty.
    if (!m_overrides.isEmpty()) {
        const auto it = m_overrides.constFind(cellKey(modelRow, column));
        if (it != m_overrides.constEnd())
            return *it;
    }
    const FileListTable& t = *m_table;
    const std::size_t r = tableRow(modelRow);
    switch (column) {
    case filelist::ColArtist:
        return t.artistNames.text(t.artist[r]);
    case filelist::ColTitle:
        return t.titleNames.text(t.title[r]);
    case filelist::ColLength:
        return filelist::lengthText(t.length[r]);
    case filelist::ColSize:
        return filelist::sizeText(t.sizeInBytes[r], m_locale) + QStringLiteral(" MB");
    case filelist::ColQuality:
        return QString::number(t.quality[r]);
    case filelist::ColExtension:
        return t.extensions.value(t.extension[r]);
    default:
        return {};
    }
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(index.column()) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // An unpainted row returns an invalid variant, which leaves the view its usual colours.
        return isPainted(index.row()) ? m_selBack : QVariant();
    case Qt::ForegroundRole:
        return isPainted(index.row()) ? m_selFore : QVariant();
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= filelist::ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_headers.value(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnAlignment(section) | Qt::AlignVCenter);
    return {};
}

void FileListModel::setRows(std::vector<FileListRow>&& rows)
{
    auto table = std::make_shared<FileListTable>();
    table->reserve(rows.size());
    for (const FileListRow& r : rows)
        table->append(r);
    // The values are in the table now; the caller's vector comes back empty.
    rows = {};
    std::vector<quint32> order(std::size_t(table->rowCount()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(i);
    setTable(std::move(table), std::move(order));
}

// Each entry of order must be a row of table, because it indexes the columns without a check. A
// null table is accepted and replaced by an empty one.
void FileListModel::setTable(std::shared_ptr<const FileListTable> table, std::vector<quint32>&& order)
{
    beginResetModel();
    m_table = table ? std::move(table) : std::make_shared<const FileListTable>();
    m_tableOwned = false;
    m_order = std::move(order);
    m_renamed.clear();
    m_painted.assign(m_order.size(), 0);
    m_overrides.clear();
    // Picks up the current default locale, so a change of it reaches the size column with the next
    // fill.
    m_locale = QLocale();
    forgetWidest();
    for (quint32 r : m_order)
        noteWidest(r);
    endResetModel();
}

void FileListModel::forgetWidest()
{
    // -1 stands for nothing noted yet; widestTexts() raises it to 0 before making a text.
    m_maxLength = -1;
    m_maxSize = -1;
    m_maxQuality = -1;
    m_extensions.clear();
    m_longestSet.clear();
    for (int c = 0; c < filelist::ColumnCount; ++c)
        m_longestSet << QString();
}

void FileListModel::noteWidest(std::size_t r)
{
    const FileListTable& t = *m_table;
    m_maxLength = std::max(m_maxLength, t.length[r]);
    m_maxSize = std::max(m_maxSize, t.sizeInBytes[r]);
    m_maxQuality = std::max(m_maxQuality, t.quality[r]);
    // A list holds a handful of extensions; most rows repeat the last one seen.
    const QString& extension = t.extensions[t.extension[r]];
    // The comparison with the last entry spares the search for repeated values. For mp3, wav, mp3
    // the third differs from the last entry but is found by contains(), so the list stays mp3,
    // wav.
    if (!extension.isEmpty() && (m_extensions.isEmpty() || m_extensions.constLast() != extension)
        && !m_extensions.contains(extension))
        m_extensions << extension;
}

void FileListModel::noteWidestText(int column, const QString& text)
{
    if (m_longestSet.size() != filelist::ColumnCount)
        forgetWidest();
    // Compares the number of characters, not their drawn width. A longer text stays noted even
    // after its cell gets a shorter one.
    if (text.size() > m_longestSet[column].size())
        m_longestSet[column] = text;
}

// Works from the noted figures without going through the rows. Cutting off part of the list does
// not lower them, so they may stem from rows already gone.
QStringList FileListModel::widestTexts(int column) const
{
    QStringList out;
    if (m_order.empty())
        return out;
    switch (column) {
    case filelist::ColLength:
        out << filelist::lengthText(std::max(m_maxLength, 0));
        break;
    case filelist::ColSize:
        out << filelist::sizeText(std::max<qint64>(m_maxSize, 0), m_locale) + QStringLiteral(" MB");
        break;
    case filelist::ColQuality:
        out << QString::number(std::max(m_maxQuality, 0));
        break;
    case filelist::ColExtension:
        out << m_extensions;
        break;
    default:
        return out; // names may be cut
    }
    if (column < m_longestSet.size() && !m_longestSet[column].isEmpty())
        out << m_longestSet[column];
    return out;
}

void FileListModel::truncate(int rowCount)
{
    rowCount = std::max(0, rowCount);
    if (rowCount >= int(m_order.size()))
        return;
    // Emptying the list takes the full reset, which also drops the table and the noted widths.
    if (rowCount == 0) {
        setRows({});
        return;
    }
    beginRemoveRows({}, rowCount, int(m_order.size()) - 1);
    // Must run before m_order shrinks, since the renames are found through the table rows of the
    // model rows being cut.
    for (std::size_t i = std::size_t(rowCount); i < m_order.size(); ++i)
        m_renamed.remove(m_order[i]);
    m_order.resize(std::size_t(rowCount));
    m_painted.resize(std::size_t(rowCount));
    for (auto it = m_overrides.begin(); it != m_overrides.end();) {
        // Cut to 7 rows, the key 1794 (row 7, column 2) gives 1794 >> 8 = 7 and is erased;
        // otherwise its text would appear in a row appended later.
        if (int(it.key() >> 8) >= rowCount)
            it = m_overrides.erase(it);
        else
            ++it;
    }
    endRemoveRows();
}

void FileListModel::appendRow(const FileListRow& row, const QStringList& texts)
{
    const int r = int(m_order.size());
    beginInsertRows({}, r, r);
    // The first append after a fill copies the whole table; later ones reuse that copy while
    // nobody else holds it.
    FileListTable& table = ownTable();
    table.append(row);
    // The new table row can differ from the model row: the order may list only some table rows,
    // and truncate() leaves cut rows in the table.
    m_order.push_back(quint32(table.rowCount() - 1));
    m_painted.push_back(0);
    noteWidest(m_order.back());
    for (int c = 0; c < texts.size() && c < filelist::ColumnCount; ++c) {
        m_overrides.insert(cellKey(r, c), texts[c]);
        noteWidestText(c, texts[c]);
    }
    endInsertRows();
}

void FileListModel::setText(int modelRow, int column, const QString& text)
{
    if (!validRow(modelRow) || column < 0 || column >= filelist::ColumnCount)
        return;
    // Changes only the shown text; row() still returns the table's values.
    m_overrides.insert(cellKey(modelRow, column), text);
    noteWidestText(column, text);
    const QModelIndex i = index(modelRow, column);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
}

void FileListModel::setFormatString(const QString& format)
{
    const QStringList parts = format.split(QLatin1Char('|'));
    for (int c = 0; c < filelist::ColumnCount; ++c) {
        // Missing parts blank their captions: "<A|>B" gives a left-aligned A, a right-aligned B
        // and empty headers after that. A caption without a mark leaves the column's alignment as
        // it was.
        QString caption = parts.value(c);
        if (!caption.isEmpty()) {
            const QChar mark = caption.front();
            if (mark == QLatin1Char('<')) {
                m_alignments.insert(c, Qt::AlignLeft);
                caption.remove(0, 1);
            } else if (mark == QLatin1Char('>')) {
                m_alignments.insert(c, Qt::AlignRight);
                caption.remove(0, 1);
            } else if (mark == QLatin1Char('^')) {
                m_alignments.insert(c, Qt::AlignHCenter);
                caption.remove(0, 1);
            }
        }
        m_headers[c] = caption;
    }
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, filelist::ColumnCount - 1);
}

void FileListModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    // Only the horizontal part is kept, because data() and headerData() add the vertical centring
    // themselves.
    m_alignments.insert(column, alignment & Qt::AlignHorizontal_Mask);
    if (!m_order.empty())
        Q_EMIT dataChanged(index(0, column), index(int(m_order.size()) - 1, column), {Qt::TextAlignmentRole});
}

Qt::Alignment FileListModel::columnAlignment(int column) const
{
    const auto it = m_alignments.constFind(column);
    if (it != m_alignments.constEnd())
        return *it;
    // General alignment: numbers to the right, texts to the left.
    return column == filelist::ColQuality ? Qt::AlignRight : Qt::AlignLeft;
}

void FileListModel::setHeaderMarker(int column, int marker)
{
    if (marker == 0)
        m_markers.remove(column);
    else
        m_markers.insert(column, marker);
}

bool FileListModel::isPainted(int modelRow) const
{
    return modelRow >= 0 && modelRow < int(m_painted.size()) && m_painted[std::size_t(modelRow)];
}

void FileListModel::paintRows(int first, int last, bool selected)
{
    if (m_painted.empty())
        return;
    // The bounds may come in either order and reach past the list: with 10 rows, 12 and 7 become 7
    // to 12, then 7 to 9. A range wholly outside ends up with first above last and paints nothing.
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, int(m_painted.size()) - 1);
    if (first > last)
        return;
    std::fill(m_painted.begin() + first, m_painted.begin() + last + 1, selected ? 1 : 0);
    emitRowsChanged(first, last);
}

void FileListModel::clearPaint()
{
    if (m_painted.empty())
        return;
    std::fill(m_painted.begin(), m_painted.end(), 0);
    emitRowsChanged(0, int(m_painted.size()) - 1);
}

void FileListModel::setSelectionColors(const QColor& back, const QColor& fore)
{
    m_selBack = back;
    m_selFore = fore;
}

void FileListModel::emitRowsChanged(int first, int last)
{
    // Naming just the colour roles tells views that texts and alignment are unchanged.
    Q_EMIT dataChanged(index(first, 0), index(last, filelist::ColumnCount - 1),
                       {Qt::BackgroundRole, Qt::ForegroundRole});
}
