#pragma once
#include <QString>
#include <QtGlobal>
#include <vector>

class QWidget;

// What the renaming windows need of the main window's file list: the selected rows with
// their files, and the rows' new path and name after a rename.
class FileRowsHost {
public:
    virtual ~FileRowsHost() = default;
    virtual QWidget* ownerWindow() = 0;
    // Rows as the list counts them (data rows from 1), in the order they were selected.
    virtual std::vector<int> selectedRows() const = 0;
    virtual qint64 rowFileId(int row) const = 0;
    virtual QString rowPath(int row) const = 0;
    virtual QString rowName(int row) const = 0;
    // The row's file now has this path and name.
    virtual void setRowFile(int row, const QString& path, const QString& name) = 0;
    // Text of the status bar's first panel.
    virtual void setStatusText(const QString& text) = 0;
    // Rebuilds the category tree (its entries show file names).
    virtual void reloadTree() = 0;
};
