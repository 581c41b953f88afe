/*
 * Turns the grid's mouse, keyboard and selection signals into the program's own multi-row
 * selection, and from there into sorting, playing, a context menu, playlists and drags out. A left
 * press records the modifier flags, then grdMp3_SelChange uses them to repaint the rows and
 * SelectRowRange updates the grid's selected rows to match. Playlists and drag data are built from
 * that row list, in its order, while playing one file uses the current row. The press flags last
 * until the button is released or the drag ends, so both of those handlers clear them.
 */
#include "mainwindow/GridInteraction.h"
#include "mainwindow/PlayCommands.h"
#include "ui/FileListDragData.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <exception>

#include "core/ErrorReport.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "core/MainModule.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "mainwindow/FlexGrid.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/Opener.h"
#include "platform/UiGuards.h"
#include "platform/SpecialFolders.h"
#include "core/M3u.h"
#include "store/PlayCounts.h"

namespace {

// Sort flag of a header column; a column past the sixth changes no flag.
bool setSortFlag(int col)
{
    Globals& g = G();
    bool* flags[] = {&g.SortByInterpret, &g.SortByTitle, &g.SortByLength,
                     &g.SortBySize,      &g.SortByQuality, &g.SortByExtension};
    // Columns outside 0 to 5 return before the loop, so the flag set earlier stays in force.
    if (col < 0 || col >= 6)
        return false;
    // Exactly one flag ends up true: column 2 sets SortByLength and clears the other five.
    for (int i = 0; i < 6; ++i)
        *flags[i] = i == col;
    return true;
}

} // namespace

// The host is copied, so callbacks put into the caller's struct afterwards are not seen here. The
// grid is used without a null check and must be set; most of the other members may stay empty.
GridInteraction::GridInteraction(const Host& host, QObject* parent) : QObject(parent), m_h(host)
{
    FlexGrid* grid = m_h.grid;
    connect(grid, &FlexGrid::SelChange, this, &GridInteraction::grdMp3_SelChange);
    connect(grid, &FlexGrid::DblClick, this, &GridInteraction::grdMp3_DblClick);
    connect(grid, &FlexGrid::MouseDown, this, &GridInteraction::grdMp3_MouseDown);
    connect(grid, &FlexGrid::MouseUp, this, &GridInteraction::grdMp3_MouseUp);
    connect(grid, &FlexGrid::MouseMove, this, &GridInteraction::grdMp3_MouseMove);
    connect(grid, &FlexGrid::Click, this, &GridInteraction::grdMp3_Click);
    connect(grid, &FlexGrid::KeyPress, this, &GridInteraction::grdMp3_KeyPress);
    connect(grid, &FlexGrid::FocusEvent, this, &GridInteraction::grdMp3_FocusEvent);
    connect(grid, &FlexGrid::OLECompleteDrag, this, &GridInteraction::grdMp3_OLECompleteDrag);
    setHelpTopic(grid, HelpTopic::FileWindow);
}

void GridInteraction::resetSelectionBounds()
{
    // Only the far ends, last column and last row, are reset; the first column and first row keep
    // their values.
    m_lastSelection[1] = 0;
    m_lastSelection[3] = 0;
}

void GridInteraction::grdMp3_SelChange()
{
    FlexGrid* grid = m_h.grid;
    // Cleared on each change, or an earlier Ctrl deselection would keep SelectRowRange from adding
    // the rows of this one.
    m_justDeselected = false;
    if (grid->Rows() >= 2) {
        int row, col, rowSel, colSel;
        {
            // The lock covers unpainting and repainting together, so the viewport does not show
            // the moment in between; it ends with this block.
            const platform::UpdatesLock noPaint(grid->viewport());
            // A plain left drag moves a one-row selection instead of widening it.
            if (m_leftButtonDown && !m_ctrlDown && !m_shiftDown) {
                // Both ends are read before either is set, because setting the current cell
                // collapses the selection. With the press on row 3 and the pointer on row 5, the
                // current row becomes 5 and the range below is 5 to 5.
                const int endRow = grid->RowSel();
                const int endCol = grid->ColSel();
                grid->setCol(endCol);
                grid->setRow(endRow);
            }
            col = grid->Col();
            colSel = grid->ColSel();
            row = grid->Row();
            rowSel = grid->RowSel();
            if (!m_ctrlDown)
                grid->PaintAllUnselected();
            // The painted state decides the toggle: Ctrl on a painted row takes it out of the
            // selection, on an unpainted row it adds to what is there.
            if (m_ctrlDown && grid->IsRowPainted(row)) {
                grid->PaintRows(row, rowSel, false);
                grid->selectedRows().remove(row);
                // Tells SelectRowRange below not to add the row straight back.
                m_justDeselected = true;
            } else {
                grid->PaintRows(row, rowSel, true);
            }
            m_lastSelection[0] = col;
            m_lastSelection[1] = colSel;
            m_lastSelection[2] = row;
            m_lastSelection[3] = rowSel;
        }
        if (!m_ctrlDown)
            grid->selectedRows().clear();
        SelectRowRange(row, rowSel);
        if (m_h.setPanelText)
            m_h.setPanelText(QStringLiteral("Scanning"), grid->rowPath(row));
    }
    m_savedTopRow = grid->TopRow();
    // A current row out of sight brings the list one row towards it.
    const int row = grid->Row();
    // This is 0 when the rows end above the bottom edge. Nothing can then lie below the view, so
    // only the upper bound is tested.
    const int lastVisible = grid->rowAtPosition(QPoint(0, grid->viewport()->height() - 1));
    // With rows 10 to 30 in view, current row 31 makes 11 the top row and current row 9 makes it
    // 9. Row 0, the header, never scrolls.
    if (row >= 1 && (row < m_savedTopRow || (lastVisible > 0 && row > lastVisible)))
        grid->setTopRow(row > m_savedTopRow ? m_savedTopRow + 1 : m_savedTopRow - 1);
}

void GridInteraction::SelectRowRange(int first, int last)
{
    // A range dragged upwards arrives reversed: 7 to 4 is stored as 4, 5, 6, 7.
    if (first > last)
        std::swap(first, last);
    SelectedRowList& selected = m_h.grid->selectedRows();
    if (!m_ctrlDown) {
        selected.clear();
        for (int r = first; r <= last; ++r)
            selected.add(r);
    } else if (!m_justDeselected) {
        for (int r = first; r <= last; ++r)
            selected.add(r);
    }
}

void GridInteraction::EnableContextMenu(int mode)
{
    // Mode 1 stands for a single row and mode 2 for several; any other value leaves the menu as it
    // is.
    if (mode != 1 && mode != 2)
        return;
    const auto enable = [this](QAction* item, bool on) {
        if (!item)
            return;
        if (m_h.enableCommand)
            m_h.enableCommand(item, on);
        else
            item->setEnabled(on);
    };
    // Details is the one item that depends on the mode; the others are enabled for both.
    enable(m_h.mnuKontextDetails, mode == 1);
    for (QAction* item : m_h.singleRowItems)
        enable(item, true);
}

void GridInteraction::grdMp3_MouseDown(int button, int shift, QPoint pos)
{
    FlexGrid* grid = m_h.grid;
    // Raising the window and reporting the press come before the row check, so they also happen
    // when the list is empty.
    if (m_h.window) {
        m_h.window->raise();
        m_h.window->activateWindow();
    }
    if (m_h.pressed)
        m_h.pressed();
    if (grid->Rows() < 2)
        return;
    const int rowUnder = grid->rowAtPosition(pos);
    if (button == 2) {
        m_rightButtonDown = true;
        // A right press keeps a selection of several rows so that the menu can act on it. With one
        // row or none, the row under the pointer is selected first.
        if (grid->selectedRows().count() > 1) {
            EnableContextMenu(2);
        } else {
            // Over the header or the empty area the result is 0, and the current row stays.
            if (rowUnder >= 1)
                grid->setRow(rowUnder);
            grdMp3_SelChange();
            G().ContextRow = grid->Row();
            // Lets the new selection be painted before the menu covers it. Other pending events
            // run here too, so the grid's state may change during this call.
            QCoreApplication::processEvents();
            EnableContextMenu(1);
        }
        // popup returns at once, so the handler ends while the menu is still open.
        if (m_h.mnuKontext)
            m_h.mnuKontext->popup(grid->viewport()->mapToGlobal(pos));
        return;
    }
    m_rightButtonDown = false;
    if (button & 1) {
        m_leftButtonDown = true;
        // Ctrl and Shift together count as a plain press.
        m_shiftDown = shift == 1;
        // The modifier codes add up, so Ctrl with Alt gives 2 + 4 = 6 and is a plain press as
        // well.
        m_ctrlDown = shift == 2;
        // The control changed its cell before this event; the selection follows it here.
        if (rowUnder >= 1)
            grdMp3_SelChange();
    }
}

void GridInteraction::grdMp3_MouseUp(int, int, QPoint)
{
    m_ctrlDown = false;
    m_shiftDown = false;
    m_leftButtonDown = false;
    if (m_h.released)
        m_h.released();
}

void GridInteraction::grdMp3_MouseMove(int button, int, QPoint pos)
{
    FlexGrid* grid = m_h.grid;
    const int rowUnder = grid->rowAtPosition(pos);
    if (rowUnder >= 1) {
        const QString name = grid->rowName(rowUnder);
        if (!name.isEmpty())
            grid->setToolTip(name);
    }
    // Only the left button alone starts a drag, and not with Ctrl, which is picking rows. The
    // dragging check keeps a second drag from starting inside a running one.
    if (button == 1 && !m_ctrlDown && m_dragOutEnabled && !grid->dragging())
        grdMp3_OLEStartDrag();
    if (m_h.resetLetterColors)
        m_h.resetLetterColors();
}

void GridInteraction::grdMp3_Click()
{
    if (m_h.grid->Rows() >= 2)
        m_savedTopRow = m_h.grid->TopRow();
}

void GridInteraction::grdMp3_FocusEvent()
{
    resetSelectionBounds();
}

QMimeData* GridInteraction::dragData() const
{
    // The object has no parent; whoever calls this takes it over, as grdMp3_OLEStartDrag does by
    // passing it to OLEDrag.
    auto* data = new QMimeData;
    QList<QUrl> urls;
    std::vector<qint64> fileIds;
    for (int row : m_h.grid->selectedRows().rows()) {
        const QString path = m_h.grid->rowPath(row);
        // Rows without a path are left out of both lists, so each URL keeps the same position as
        // its file id.
        if (!path.isEmpty()) {
            urls << QUrl::fromLocalFile(path);
            fileIds.push_back(m_h.grid->RowData(row));
        }
    }
    data->setUrls(urls);
    FileListDragData::write(*data, fileIds);
    return data;
}

void GridInteraction::grdMp3_OLEStartDrag()
{
    FlexGrid* grid = m_h.grid;
    if (grid->Row() < 1)
        return;
    // Takes a single selection afresh from the current cell, so the file dragged is the current
    // row's. A selection of several rows is left untouched.
    if (grid->selectedRows().count() == 1)
        grdMp3_SelChange();
    QCoreApplication::processEvents();
    // Blocks until the drop or cancel; grdMp3_OLECompleteDrag has run by the time it returns.
    grid->OLEDrag(dragData());
}

void GridInteraction::grdMp3_OLECompleteDrag()
{
    FlexGrid* grid = m_h.grid;
    grid->setScrollBarsShown(true);
    grid->setRedraw(true);
    // The release ended inside the drag; the press is over.
    m_leftButtonDown = false;
    m_ctrlDown = false;
    m_shiftDown = false;
    if (m_h.released)
        m_h.released();
}

void GridInteraction::sortByColumn(int col)
{
    FlexGrid* grid = m_h.grid;
    grid->setRedraw(false);
    Globals& g = G();
    // The direction flips on every call, whichever column is chosen: after Title ascending, a
    // first double-click on Length sorts descending. Any value other than ASC, an empty one
    // included, becomes ASC.
    g.SortOrder = g.SortOrder == QLatin1String("ASC") ? QStringLiteral("DESC") : QStringLiteral("ASC");
    grid->clearSortMarkers();
    grid->setSortMarker(col, g.SortOrder == QLatin1String("ASC") ? 1 : 2);
    setSortFlag(col);
    // The reload may throw and skip the last line here; the handler in grdMp3_DblClick then
    // switches redrawing back on.
    if (m_h.reload)
        m_h.reload();
    grid->setRedraw(true);
}

void GridInteraction::grdMp3_DblClick()
{
    FlexGrid* grid = m_h.grid;
    const int row = grid->MouseRow();
    const int col = grid->MouseCol();
    const platform::WaitCursor hourglass;
    try {
        if (row == 0) {
            sortByColumn(col);
        } else if (!m_rightButtonDown) {
            playRow();
        }
    } catch (const std::exception&) {
        // The notice says the file cannot be opened; the log keeps why.
        platform::msgBox(GetResString(TextId::FileCannotBeOpened), platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(TextId::CannotPlay), m_h.window);
        grid->setRedraw(true);
        logCurrentError("file list");
    }
}

// Shared by double-click, Enter and playCurrentRow. Exceptions pass through to those callers,
// which show the message.
void GridInteraction::playRow()
{
    FlexGrid* grid = m_h.grid;
    if (grid->Rows() < 2)
        return;
    const int row = grid->Row();
    const QString path = grid->rowPath(row);
    if (G().ExternalPlayer || !m_h.playInPlayer) {
        // A file no program took was not played.
        if (!PlayCommands::handToDesktop(path, m_h.window))
            return;
    } else {
        m_h.playInPlayer();
    }
    // Counted last, so a file that was refused or whose start threw adds no hit. The row data
    // holds the file's id.
    PlayCounts::addHitById(Db(), grid->RowData(row));
}

void GridInteraction::playCurrentRow()
{
    const platform::WaitCursor hourglass;
    try {
        playRow();
    } catch (const std::exception&) {
        platform::msgBox(GetResString(TextId::FileCannotBeOpened), platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(TextId::CannotPlay), m_h.window);
        logCurrentError("file list");
    }
}

void GridInteraction::grdMp3_KeyPress(int ascii)
{
    if (ascii != 13)
        return;
    // With nothing selected, Enter does nothing.
    const int selected = m_h.grid->selectedRows().count();
    if (selected == 1) {
        // Enter plays the current row, wherever the pointer happens to be.
        const platform::WaitCursor hourglass;
        try {
            if (!m_rightButtonDown)
                playRow();
        } catch (const std::exception&) {
            platform::msgBox(GetResString(TextId::FileCannotBeOpened), platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                             GetResString(TextId::CannotPlay), m_h.window);
        }
    } else if (selected > 1) {
        PlaySelectedFiles();
    }
}

std::vector<m3u::Entry> GridInteraction::selectedEntries() const
{
    std::vector<m3u::Entry> entries;
    const SelectedRowList& selected = m_h.grid->selectedRows();
    entries.reserve(std::size_t(selected.count()));
    const int modelRows = m_h.grid->fileModel()->rowCount();
    for (int row : selected.rows()) {
        // Grid rows start at 1 and model rows at 0, so grid row 5 takes its length from model row
        // 4. A row outside the model still gives an entry, just without a length.
        const int modelRow = row - 1;
        std::optional<qint64> length;
        if (modelRow >= 0 && modelRow < modelRows)
            length = m_h.grid->fileModel()->row(modelRow).length;
        entries.push_back({m_h.grid->rowPath(row), m_h.grid->rowName(row), length});
    }
    return entries;
}

bool GridInteraction::PlaySelectedFiles()
{
    const QString list = m3u::temporaryPlaylist(QStringLiteral("Playlist"));
    if (list.isEmpty()) {
        // Never a fixed name in a shared or the current folder instead: nothing is written.
        platform::msgBox(GetResString(TextId::TempFolderUnusable) + QStringLiteral("\r\n")
                             + platform::privateTempFolderPath() + QStringLiteral("\r\n")
                             + GetResString(TextId::TempFolderWhatToDo),
                         platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(TextId::TempFolderUnusableTitle), m_h.window);
        return false;
    }
    if (!m3u::write(list, selectedEntries()).ok) {
        platform::msgBox(GetResString(TextId::FileCannotBeOpened), platform::MsgIcon::Exclamation,
                         platform::MsgButtons::OK, GetResString(TextId::CannotPlay), m_h.window);
        return false;
    }
    // A failed open is reported to the user but still returns true, since the result only tells
    // whether the playlist was written.
    if (!platform::opener().open(list))
        platform::msgBox(GetResString(TextId::NoProgramToOpen), platform::MsgIcon::Exclamation,
                         platform::MsgButtons::OK, GetResString(TextId::CannotOpen), m_h.window);
    return true;
}

void GridInteraction::Msg_Before(int& uMsg, qintptr& wParam, qintptr&, qintptr&)
{
    if (uMsg != 522)
        return;
    FlexGrid* grid = m_h.grid;
    // The upper 16 bits of wParam are a signed distance: 0xFF88 is 65416 unsigned and becomes
    // -120, a turn downwards. Without the cast to qint16 no turn would count as down.
    const auto distance = qint16(quint16((quint64(wParam) >> 16) & 0xffff));
    const int top = grid->TopRow();
    if (distance >= 0) {
        // Stops at row 1, the first data row. Only the sign of the distance counts, not its size.
        if (top >= 2)
            grid->setTopRow(top - 1);
    } else if (top < grid->Rows() - 1) {
        grid->setTopRow(top + 1);
    }
}

void GridInteraction::ScrollUp()
{
    // Steps a counter of its own, kept apart from the grid's TopRow, and stops at 1.
    if (m_scrollPosition > 1) {
        --m_scrollPosition;
        m_h.grid->setTopRow(m_scrollPosition);
    }
}

void GridInteraction::ScrollDown()
{
    // Rows() includes the header, so with 10 rows the counter stops at 9, the last data row.
    if (m_scrollPosition < m_h.grid->Rows() - 1) {
        ++m_scrollPosition;
        m_h.grid->setTopRow(m_scrollPosition);
    }
}
