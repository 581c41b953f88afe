/*
 * Adapts a Qt table view to a grid interface in which row 0 is the header and data rows count from
 * 1, while the model counts data rows from 0; the methods shift by one on the way. Mouse and key
 * events update the grid's own current cell and selection end first and then go out as signals for
 * the program to act on. Qt's selection is switched off, and painted rows are kept in the model.
 * Requested column widths are held in twips, and fitColumns turns them into pixels again after
 * changes to the texts, the header, the font or the grid lines.
 */
#include "mainwindow/FlexGrid.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include "platform/Twips.h"

namespace flexgrid {

// Adds up one bit per button, so left and right together give 3.
int buttonCode(Qt::MouseButtons buttons)
{
    int code = 0;
    if (buttons & Qt::LeftButton)
        code |= 1;
    if (buttons & Qt::RightButton)
        code |= 2;
    if (buttons & Qt::MiddleButton)
        code |= 4;
    return code;
}

int shiftCode(Qt::KeyboardModifiers modifiers)
{
    int code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= 1;
    if (modifiers & Qt::ControlModifier)
        code |= 2;
    if (modifiers & Qt::AltModifier)
        code |= 4;
    return code;
}

} // namespace flexgrid

namespace {
// The digit that is widest in a font: numbers are measured with it, so that no value of
// the same length needs more room.
QString widestDigit(const QFontMetrics& metrics)
{
    QChar widest = QLatin1Char('0');
    int width = 0;
    for (char d = '0'; d <= '9'; ++d) {
        const int w = metrics.horizontalAdvance(QLatin1Char(d));
        if (w > width) {
            width = w;
            widest = QLatin1Char(d);
        }
    }
    return QString(widest);
}

QString withDigit(QString text, const QString& digit)
{
    // Only digits change, so "128 kbps" measures as "888 kbps" when 8 is the widest.
    for (QChar& c : text)
        if (c.isDigit())
            c = digit.front();
    return text;
}

// The program paints the selection itself; the view draws neither its own
// highlight nor a focus rectangle.
class PlainCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
    }
};
} // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), m_model(new FileListModel(this))
{
    setModel(m_model);
    setItemDelegate(new PlainCellDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // TopRow and setTopRow read the scroll bar as a row number, which holds only while it scrolls
    // by whole items.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(false);
    setDragEnabled(false); // drags out are started by the program (OLEDrag)
    setMouseTracking(true);
    verticalHeader()->hide();
    // Uniform row height: the view never measures rows one by one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // Only a double-click sorts: a clickable header would move its sort arrow on a single
    // click and tell an order the list does not have.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, &FlexGrid::headerDoubleClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int, int newSize) { sectionResizedByUser(col, newSize); });
    // -1 marks a column whose width was never set; fitColumns leaves it to the view.
    m_colTwips.assign(std::size_t(filelist::ColumnCount), -1);
    m_model->setSelectionColors(palette().color(QPalette::Active, QPalette::Highlight),
                                palette().color(QPalette::Active, QPalette::HighlightedText));
}

FlexGrid::~FlexGrid() = default;

int FlexGrid::Rows() const
{
    return m_model->rowCount() + 1;
}

// Shrinks or grows the list to `rows`, the header included, so 11 means 10 files; anything below 1
// counts as 1 and empties the list. Growing adds blank rows. Both selection ends are pulled back
// when they lie past the new end.
void FlexGrid::setRows(int rows)
{
    rows = std::max(rows, 1);
    const int dataRows = rows - 1;
    if (dataRows <= m_model->rowCount()) {
        m_model->truncate(dataRows);
    } else {
        while (m_model->rowCount() < dataRows)
            m_model->appendRow(FileListRow{});
    }
    m_row = std::min(m_row, rows - 1);
    m_rowSel = std::min(m_rowSel, rows - 1);
}

// Moves both ends of the selection to the new cell, as setCol does. To select a range, set row and
// column first and then setRowSel and setColSel, or the far end is lost.
void FlexGrid::setRow(int row)
{
    m_row = std::clamp(row, 0, Rows() - 1);
    m_rowSel = m_row;
    m_colSel = m_col;
    syncCurrentIndex();
}

void FlexGrid::setCol(int col)
{
    m_col = std::clamp(col, 0, Cols() - 1);
    m_colSel = m_col;
    m_rowSel = m_row;
    syncCurrentIndex();
}

void FlexGrid::setRowSel(int row)
{
    m_rowSel = std::clamp(row, 0, Rows() - 1);
}

void FlexGrid::setColSel(int col)
{
    m_colSel = std::clamp(col, 0, Cols() - 1);
}

int FlexGrid::TopRow() const
{
    return verticalScrollBar()->value() + 1;
}

void FlexGrid::setTopRow(int row)
{
    verticalScrollBar()->setValue(std::max(row, 1) - 1);
}

// Reads the rows from m_selectedRows, not from Qt's selection. Rows without a path are left out,
// so the result can be shorter than the number of selected rows.
QStringList FlexGrid::selectedPaths() const
{
    QStringList paths;
    paths.reserve(m_selectedRows.count());
    for (int row : m_selectedRows.rows()) {
        const QString path = rowPath(row);
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

QString FlexGrid::TextMatrix(int row, int col) const
{
    if (row == 0)
        return m_model->headerText(col);
    return m_model->text(row - 1, col);
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    if (row >= 1) {
        m_model->setText(row - 1, col, text);
        fitColumns();
    }
}

qint32 FlexGrid::RowData(int row) const
{
    if (row < 1 || row >= Rows())
        return 0;
    return m_model->fileId(row - 1);
}

void FlexGrid::setRowData(int row, qint32 value)
{
    if (row >= 1 && row < Rows())
        m_model->setFileId(row - 1, value);
}

// Missing fields become empty, and a quality that is no number becomes 0. The columns are refitted
// for each added row, while setFileRows and setFileTable fit them once.
void FlexGrid::AddItem(const QString& tabbedTexts)
{
    const QStringList texts = tabbedTexts.split(QLatin1Char('\t'));
    FileListRow row;
    row.artist = texts.value(filelist::ColArtist);
    row.title = texts.value(filelist::ColTitle);
    row.extension = texts.value(filelist::ColExtension);
    row.quality = texts.value(filelist::ColQuality).toInt();
    m_model->appendRow(row, texts);
    fitColumns();
}

// Returns the requested width even when fitColumns shows the column wider; a column never set is
// measured from the view.
int FlexGrid::ColWidth(int col) const
{
    if (col >= 0 && col < int(m_colTwips.size()) && m_colTwips[std::size_t(col)] >= 0)
        return m_colTwips[std::size_t(col)];
    return int(std::lround(platform::pixelsToTwipsX(columnWidth(col), this)));
}

void FlexGrid::setColWidth(int col, int twips)
{
    if (col < 0 || col >= int(m_colTwips.size()))
        return;
    m_colTwips[std::size_t(col)] = std::max(twips, 0);
    fitColumns();
}

// Finds the pixels the column needs: the larger of the header's size hint and the model's sample
// texts. Digits are swapped for the widest one, so a sample covers other numbers of the same
// length.
int FlexGrid::contentWidth(int col) const
{
    int widest = horizontalHeader()->sectionSizeHint(col);
    const QStringList samples = m_model->widestTexts(col);
    if (!samples.isEmpty()) {
        const QFontMetrics metrics(font());
        const QString digit = widestDigit(metrics);
        // The item view's text margin on both sides, and the grid line drawn inside the cell.
        const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1)
                            + (showGrid() ? 1 : 0) + 1;
        for (const QString& text : samples)
            widest = std::max(widest, metrics.horizontalAdvance(withDigit(text, digit)) + margins);
    }
    return widest;
}

// Shows a column at its requested width or, where the content needs more, at that. A request of 40
// pixels with content of 55 shows 55; when the content shrinks to 30, the column returns to 40,
// because the request in m_colTwips is not changed.
void FlexGrid::fitColumns()
{
    // Keeps sectionResizedByUser from storing a fitted width as the user's request.
    m_settingWidths = true;
    for (int c = 0; c < int(m_colTwips.size()); ++c) {
        const int twips = m_colTwips[std::size_t(c)];
        if (twips < 0)
            continue; // never set: the view's own width
        const int set = platform::twipsToPixelsX(twips, this);
        // A width of 0 stays 0 whatever the content needs, so a hidden column does not come back.
        const int shown = twips == 0 ? 0 : std::max(set, contentWidth(c));
        if (columnWidth(c) != shown)
            setColumnWidth(c, shown);
    }
    m_settingWidths = false;
}

void FlexGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitColumns();
}

// Records a dragged width as the new request. A column dragged narrower than its content stays so
// until the next fitColumns, which widens it again.
void FlexGrid::sectionResizedByUser(int col, int newSize)
{
    if (m_settingWidths || col < 0 || col >= int(m_colTwips.size()))
        return;
    m_colTwips[std::size_t(col)] = int(std::lround(platform::pixelsToTwipsX(newSize, this)));
}

void FlexGrid::setFormatString(const QString& format)
{
    m_model->setFormatString(format);
    fitColumns();
}

void FlexGrid::setColAlignment(int col, Qt::Alignment alignment)
{
    m_model->setColumnAlignment(col, alignment);
}

void FlexGrid::setGridLines(int style)
{
    setShowGrid(style != 0);
    fitColumns(); // a grid line takes a pixel of every cell
}

// Calls do not nest: the last one decides, however many came before.
void FlexGrid::setRedraw(bool on)
{
    m_redraw = on;
    viewport()->setUpdatesEnabled(on);
    horizontalHeader()->viewport()->setUpdatesEnabled(on);
    if (on)
        viewport()->update();
}

// Marks one column and clears the markers of the others; 0 only clears. It shows an order but
// moves no rows.
void FlexGrid::setSortMarker(int col, int marker)
{
    clearSortMarkers();
    m_model->setHeaderMarker(col, marker);
    if (marker == 0)
        return;
    // The header draws Qt's descending indicator as an upward arrow ("ArrowUp" for ascending).
    horizontalHeader()->setSortIndicator(col, marker == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    horizontalHeader()->setSortIndicatorShown(true);
    fitColumns(); // the arrow takes room in the header
}

void FlexGrid::clearSortMarkers()
{
    for (int c = 0; c < Cols(); ++c)
        m_model->setHeaderMarker(c, 0);
    horizontalHeader()->setSortIndicatorShown(false);
}

void FlexGrid::setScrollBarsShown(bool shown)
{
    setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

bool FlexGrid::IsRowPainted(int row) const
{
    return m_model->isPainted(row - 1);
}

void FlexGrid::PaintRows(int firstRow, int lastRow, bool selected)
{
    m_model->paintRows(firstRow - 1, lastRow - 1, selected);
}

void FlexGrid::PaintAllUnselected()
{
    m_model->clearPaint();
}

void FlexGrid::setFileRows(std::vector<FileListRow>&& rows)
{
    m_model->setRows(std::move(rows));
    afterFill();
}

void FlexGrid::setFileTable(std::shared_ptr<const FileListTable> table, std::vector<quint32>&& order)
{
    m_model->setTable(std::move(table), std::move(order));
    afterFill();
}

// Both ways of replacing the whole list end here. The first data row becomes current, or row 0
// when the list is empty. No SelChange is sent.
void FlexGrid::afterFill()
{
    fitColumns();
    m_row = m_rowSel = Rows() > 1 ? 1 : 0;
    m_col = m_colSel = 0;
    syncCurrentIndex();
}

// Runs the whole drag: exec returns only after the drop or a cancel. The drag object takes over
// `data`. Drawing and the scroll bars are still off when OLECompleteDrag goes out, so its receiver
// has to turn them on again.
void FlexGrid::OLEDrag(QMimeData* data)
{
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    m_dragging = true;
    setRedraw(false);
    setScrollBarsShown(false);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    m_dragging = false;
    Q_EMIT OLECompleteDrag();
}

int FlexGrid::rowAtPosition(const QPoint& pos) const
{
    return dataRowOf(pos);
}

// rowAt gives -1 below the last row, which becomes 0 here for "no data row".
int FlexGrid::dataRowOf(const QPoint& pos) const
{
    const int r = rowAt(pos.y());
    return r < 0 ? 0 : r + 1;
}

// Passes m_row and m_col to the view without touching its selection. Row 0 has no model index, so
// the view's current cell then stays where it was.
void FlexGrid::syncCurrentIndex()
{
    if (m_row < 1 || m_row >= Rows())
        return;
    // A new current column (a press makes the format column current) must not scroll the
    // list sideways: the user would lose sight of the columns being looked at.
    const int sideways = horizontalScrollBar()->value();
    selectionModel()->setCurrentIndex(m_model->index(m_row - 1, m_col), QItemSelectionModel::NoUpdate);
    horizontalScrollBar()->setValue(sideways);
}

// Mouse row 0 tells a DblClick handler that the header was hit; empty space gives -1, and data
// rows count from 1.
void FlexGrid::headerDoubleClicked(int section)
{
    m_mouseRow = 0;
    m_mouseCol = section;
    Q_EMIT DblClick();
}

// The base class is not called, so Qt starts no selection or drag of its own, and the focus has to
// be set here. The current cell moves before MouseDown goes out, so handlers see the new one.
// Buttons other than the left leave the current cell alone.
void FlexGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int row = dataRowOf(pos);
    const int col = columnAt(pos.x());
    m_mouseRow = row > 0 ? row : -1;
    m_mouseCol = col;
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = true;
        m_pressPos = pos;
        if (row > 0 && col >= 0) {
            // The old control: a press sets the current cell; with Shift it moves only
            // the far end of the selection.
            if (event->modifiers() & Qt::ShiftModifier) {
                m_rowSel = row;
                m_colSel = col;
            } else {
                m_row = m_rowSel = row;
                m_col = m_colSel = col;
            }
            syncCurrentIndex();
        }
    }
    setFocus(Qt::MouseFocusReason);
    Q_EMIT MouseDown(flexgrid::buttonCode(event->button()), flexgrid::shiftCode(event->modifiers()), pos);
    event->accept();
}

// MouseUp comes before Click. The second press of a double-click arrives in mouseDoubleClickEvent,
// which does not set m_leftPressed, so its release sends no second Click.
void FlexGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const bool click = m_leftPressed && event->button() == Qt::LeftButton;
    m_leftPressed = false;
    Q_EMIT MouseUp(flexgrid::buttonCode(event->button()), flexgrid::shiftCode(event->modifiers()), pos);
    if (click)
        Q_EMIT Click();
    event->accept();
}

void FlexGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int row = dataRowOf(pos);
    m_mouseRow = row > 0 ? row : -1;
    m_mouseCol = columnAt(pos.x());
    // A drag starts only once the pointer left the press point by the platform's distance.
    int buttons = flexgrid::buttonCode(event->buttons());
    // With a start distance of 10, a move of 3 across and 4 down adds up to 7 and is reported
    // without the left button.
    if ((buttons & 1) && (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        buttons &= ~1;
    // A left button whose press did not come through mousePressEvent, as in a double-click, starts
    // no drag.
    if (!m_leftPressed)
        buttons &= ~1;
    Q_EMIT MouseMove(buttons, flexgrid::shiftCode(event->modifiers()), pos);
    event->accept();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int row = dataRowOf(pos);
    m_mouseRow = row > 0 ? row : -1;
    m_mouseCol = columnAt(pos.x());
    if (event->button() == Qt::LeftButton && row > 0)
        Q_EMIT DblClick();
    event->accept();
}

// Needs at least one data row, since the clamp runs from 1 to Rows() - 1; keyPressEvent checks
// this. With `extend` only the far end moves and is scrolled into view, while the current cell
// stays. SelChange goes out even when the clamp leaves the cell unchanged.
void FlexGrid::moveCurrentTo(int row, int col, bool extend)
{
    row = std::clamp(row, 1, Rows() - 1);
    col = std::clamp(col, 0, Cols() - 1);
    if (extend) {
        m_rowSel = row;
        m_colSel = col;
        scrollTo(m_model->index(row - 1, col));
    } else {
        m_row = m_rowSel = row;
        m_col = m_colSel = col;
        syncCurrentIndex();
        scrollTo(m_model->index(row - 1, col));
    }
    Q_EMIT SelChange();
}

void FlexGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Handled before the row check, so Enter is reported for an empty list too.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Q_EMIT KeyPress(13);
        event->accept();
        return;
    }
    if (Rows() < 2) {
        QTableView::keyPressEvent(event);
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    // With Shift the keys go on from the far end, so repeated presses stretch the range.
    const int from = extend ? m_rowSel : m_row;
    const int fromCol = extend ? m_colSel : m_col;
    // One row less than fits, so pages overlap by a row: 400 pixels at 20 per row give 19. The
    // step is at least 1, even in a tiny window.
    const int page = std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()) - 1);
    switch (key) {
    case Qt::Key_Up:
        moveCurrentTo(from - 1, fromCol, extend);
        break;
    case Qt::Key_Down:
        moveCurrentTo(std::max(from, 0) + 1, fromCol, extend);
        break;
    case Qt::Key_Left:
        moveCurrentTo(std::max(from, 1), fromCol - 1, extend);
        break;
    case Qt::Key_Right:
        moveCurrentTo(std::max(from, 1), fromCol + 1, extend);
        break;
    case Qt::Key_PageUp:
        moveCurrentTo(from - page, fromCol, extend);
        break;
    case Qt::Key_PageDown:
        moveCurrentTo(from + page, fromCol, extend);
        break;
    case Qt::Key_Home:
        moveCurrentTo(1, fromCol, extend);
        break;
    case Qt::Key_End:
        moveCurrentTo(Rows() - 1, fromCol, extend);
        break;
    default:
        // No type-ahead search: it would move the current row behind the program's back.
        if (!event->text().isEmpty() && event->text().front().unicode() < 256)
            Q_EMIT KeyPress(event->text().front().unicode());
        // Ignoring the event lets a parent widget still use the key.
        event->ignore();
        return;
    }
    event->accept();
}

void FlexGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    Q_EMIT FocusEvent();
}

// The base class is not called, so Qt adds no scrolling of its own; accepting the event also keeps
// it from reaching the parent widget.
void FlexGrid::wheelEvent(QWheelEvent* event)
{
    // The main window's message hook moves the list one row per wheel message.
    event->accept();
}
