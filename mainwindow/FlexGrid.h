#pragma once
#include <QPoint>
#include <QTableView>
#include <vector>

#include "mainwindow/FileListModel.h"
#include "mainwindow/SelectedRowList.h"

class QMimeData;

// The file list control: a table view over FileListModel with the members the
// main window's code was written against. Rows are counted as in the old grid:
// row 0 is the header, data rows are 1 .. Rows() - 1. The control keeps its own
// cell selection (Row/Col as the anchor, RowSel/ColSel as the other end) and
// does not highlight it; the program paints selected rows itself (PaintRows).
//
// Events come as signals named after the old control's events. Mouse buttons and
// modifiers use the old numbering: button 1 left, 2 right, 4 middle; shift state
// 1 Shift, 2 Ctrl, 4 Alt, added up.
class FlexGrid : public QTableView {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    FileListModel* fileModel() const { return m_model; }

    // Rows including the header row; setting 1 leaves the header alone.
    int Rows() const;
    void setRows(int rows);
    int Cols() const { return filelist::ColumnCount; }
    int FixedRows() const { return 1; }
    int FixedCols() const { return 0; }

    // Current cell (the selection's anchor); setting it collapses the selection to it.
    int Row() const { return m_row; }
    void setRow(int row);
    int Col() const { return m_col; }
    void setCol(int col);
    // The other end of the selection.
    int RowSel() const { return m_rowSel; }
    void setRowSel(int row);
    int ColSel() const { return m_colSel; }
    void setColSel(int col);

    // First visible data row.
    int TopRow() const;
    void setTopRow(int row);
    // Cell under the pointer at the last mouse event (row 0 = header, -1 = none).
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // Text of the current cell.
    QString Text() const { return TextMatrix(m_row, m_col); }
    qint32 RowData(int row) const;
    void setRowData(int row, qint32 value);
    // The file of a data row (from 1): its path and file name, as the model holds them.
    QString rowPath(int row) const { return m_model->listedPath(row); }
    QString rowName(int row) const { return m_model->listedName(row); }
    void setRowFile(int row, const QString& path, const QString& name) { m_model->setRowFile(row - 1, path, name); }
    // The rows the user selected, in the order selected (the selection handling keeps them;
    // a fill empties them).
    SelectedRowList& selectedRows() { return m_selectedRows; }
    const SelectedRowList& selectedRows() const { return m_selectedRows; }
    // The files of the selected rows that hold one, in the order selected.
    QStringList selectedPaths() const;
    // Appends one row from tab-separated texts (artist, title, length, size, quality, extension).
    void AddItem(const QString& tabbedTexts);

    // Width in twips; a new width is applied at the screen's DPI. The width set is what is
    // read back until the user drags the column (no drift through whole pixels).
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    // Header captions and alignments ("<Interpret|Titel|...").
    void setFormatString(const QString& format);
    void setColAlignment(int col, Qt::Alignment alignment);
    // 0 no grid lines, 1 flat lines.
    int GridLines() const { return showGrid() ? 1 : 0; }
    void setGridLines(int style);
    // Painting switched off while many changes are made.
    bool Redraw() const { return m_redraw; }
    void setRedraw(bool on);
    // Sort picture of a header cell: 0 none, 1 "ArrowUp", 2 "ArrowDown".
    void setSortMarker(int col, int marker);
    void clearSortMarkers();
    int SortMarker(int col) const { return m_model->headerMarker(col); }
    // Vertical scroll bar shown (true) or removed while a drag runs.
    void setScrollBarsShown(bool shown);

    // The program's selection display.
    bool IsRowPainted(int row) const;
    void PaintRows(int firstRow, int lastRow, bool selected);
    void PaintAllUnselected();

    // Bulk fill: replaces all data rows in one reset and sets the selection to row 1 (or 0).
    void setFileRows(std::vector<FileListRow>&& rows);
    // The same for rows of a table read from the store, in the order given.
    void setFileTable(std::shared_ptr<const FileListTable> table, std::vector<quint32>&& order);

    // Starts a drag out with the data offered (copy only); blocks until it ends, then
    // raises OLECompleteDrag.
    void OLEDrag(QMimeData* data);
    // Whether a drag out is running (the control neither redraws nor scrolls then).
    bool dragging() const { return m_dragging; }

    // Data row at a position in the viewport (0 when over no data row).
    int rowAtPosition(const QPoint& pos) const;

    // The narrowest a column may be shown so that its header and its length, size, quality
    // and format texts are not cut, in the view's font and with its grid lines (pixels).
    int contentWidth(int col) const;

Q_SIGNALS:
    void SelChange();
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, QPoint pos);
    void MouseUp(int button, int shift, QPoint pos);
    void MouseMove(int button, int shift, QPoint pos);
    void KeyPress(int ascii);
    void FocusEvent();
    void OLEStartDragRequested();
    void OLECompleteDrag();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void headerDoubleClicked(int section);
    void afterFill();
    void moveCurrentTo(int row, int col, bool extend);
    void syncCurrentIndex();
    int dataRowOf(const QPoint& pos) const;

    void sectionResizedByUser(int col, int newSize);
    // Every column as wide as set, and at least as wide as its content (a column set to 0
    // stays hidden).
    void fitColumns();

    FileListModel* m_model;
    SelectedRowList m_selectedRows;
    std::vector<int> m_colTwips; // the widths as set (twips)
    bool m_settingWidths = false;
    int m_row = 0;
    int m_col = 0;
    int m_rowSel = 0;
    int m_colSel = 0;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    bool m_redraw = true;
    bool m_dragging = false;
    QPoint m_pressPos;
    bool m_leftPressed = false;
};

namespace flexgrid {
int buttonCode(Qt::MouseButtons buttons);
int shiftCode(Qt::KeyboardModifiers modifiers);
} // namespace flexgrid
