#pragma once
#include <QString>
#include <QtGlobal>
#include <memory>

class QWidget;
namespace brantag {
class ID3v2;
}

// What the details window needs of the main window's file list.
class DetailsHost {
public:
    virtual ~DetailsHost() = default;
    virtual QWidget* ownerWindow() = 0;
    // The tag object the details window reads and writes with (none: tags are neither read
    // nor written).
    virtual std::shared_ptr<brantag::ID3v2> tagObject() const = 0;
    // Rows counted as the list counts them: row 0 is the header, data rows from 1.
    virtual int currentRow() const = 0;
    virtual int topRow() const = 0;
    virtual int rowCount() const = 0; // with the header row
    virtual QString rowPath(int row) const = 0;
    virtual qint64 rowFileId(int row) const = 0;
    // Column 0 artist, 1 title.
    virtual QString rowText(int row, int column) const = 0;
    // Makes the row current (its selection shown) and scrolls so that `top` is the first visible row.
    virtual void showRow(int row, int top) = 0;
    // The first visible row the list recorded last (at its last click or selection change, or
    // at recordTopRow()); a reload scrolls back to it.
    virtual int savedTopRow() const = 0;
    // Records the list's first visible row now.
    virtual void recordTopRow() = 0;
    // Rebuilds the list with its search and filters; throws when that fails.
    virtual void reloadFileList() = 0;
    // Whether the program can play files, and playing the list's current row as a double-click does.
    virtual bool canPlay() const = 0;
    virtual void playCurrentRow() = 0;
};
