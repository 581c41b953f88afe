#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "store/FileListTable.h"

namespace filelist {
enum Column { ColArtist = 0, ColTitle, ColLength, ColSize, ColQuality, ColExtension, ColumnCount };

// "04:05 min": whole minutes with at least two digits, seconds with two.
QString lengthText(qint64 seconds);
// Megabytes in the locale's number form with two decimals ("1,00" in German).
QString sizeText(qint64 bytes, const QLocale& locale);
// The megabytes as the size column shows them, rounded to two decimals.
double shownMegabytes(qint64 bytes);
} // namespace filelist

// The rows of the file list. Row 0 of the grid is the header, so grid row r is
// model row r - 1. A fill hands over all rows at once (one reset): a table read from the
// store, shared with whoever else keeps it, and the table rows in the order shown; texts
// become strings only when a view asks for them.
class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FileListModel(QObject* parent = nullptr);
    ~FileListModel() override;

    // The files of the grid rows, from 1: a renamed row's new path and name, else the stored.
    QString listedPath(int row) const;
    QString listedName(int row) const;
    // The model row's file now has this path and name (after a rename).
    void setRowFile(int modelRow, const QString& path, const QString& name);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setRows(std::vector<FileListRow>&& rows);
    // The rows `order` of `table`, in that order.
    void setTable(std::shared_ptr<const FileListTable> table, std::vector<quint32>&& order);
    void truncate(int rowCount);
    void appendRow(const FileListRow& row, const QStringList& texts = {});
    FileListRow row(int modelRow) const;
    qint32 fileId(int modelRow) const;
    void setFileId(int modelRow, qint32 fileId);

    QString text(int modelRow, int column) const;
    void setText(int modelRow, int column, const QString& text);

    // Header captions and alignments from a format text ("<Interpret|Titel|...").
    void setFormatString(const QString& format);
    QString headerText(int column) const { return m_headers.value(column); }
    void setColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int column) const;
    // Sort picture in a header cell: 0 none, 1 arrow up, 2 arrow down.
    void setHeaderMarker(int column, int marker);
    int headerMarker(int column) const { return m_markers.value(column, 0); }

    // Texts that stand for the widest cells of a column (the longest length, size and
    // quality, every extension, the longest text set cell by cell), with the digits as they
    // are: a view measures them with its widest digit. Empty for the name columns, whose
    // texts may be cut.
    QStringList widestTexts(int column) const;

    // The program's own selection display: painted rows take the selection colours.
    bool isPainted(int modelRow) const;
    void paintRows(int first, int last, bool selected);
    void clearPaint();
    void setSelectionColors(const QColor& back, const QColor& fore);

private:
    void emitRowsChanged(int first, int last);

    // The table for changes of its own (a copy when others share it).
    FileListTable& ownTable();
    std::size_t tableRow(int modelRow) const { return m_order[std::size_t(modelRow)]; }
    bool validRow(int modelRow) const { return modelRow >= 0 && modelRow < int(m_order.size()); }
    // One text of a grid row's file: the rename's when it was renamed, else the table's.
    QString listedText(int row, Utf8Texts FileListTable::*stored, QString std::pair<QString, QString>::*renamed) const;

    std::shared_ptr<const FileListTable> m_table;
    bool m_tableOwned = false;
    std::vector<quint32> m_order;
    QHash<quint32, std::pair<QString, QString>> m_renamed; // table row -> path, name after a rename
    std::vector<char> m_painted;
    QHash<quint64, QString> m_overrides; // texts set cell by cell
    // What widestTexts() is made from, kept up to date as rows come and go.
    void noteWidest(std::size_t tableRow);
    void noteWidestText(int column, const QString& text);
    void forgetWidest();
    qint32 m_maxLength = -1;
    qint64 m_maxSize = -1;
    qint32 m_maxQuality = -1;
    QStringList m_extensions;
    QStringList m_longestSet; // per column, the longest text set cell by cell
    QStringList m_headers;
    QHash<int, Qt::Alignment> m_alignments;
    QHash<int, int> m_markers;
    QLocale m_locale;
    QVariant m_selBack;
    QVariant m_selFore;
};
