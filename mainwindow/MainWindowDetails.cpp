/*
 * Connects the details, cover manager and cover search commands to their windows and gives the
 * details window access to the file list. That access goes through a host object that is a child
 * of the main window and is deleted with it. The slot for the details window sits inside the host,
 * so repeated commands reach the same slot. Row 0 of the grid is no data row, which is why the row
 * checks start at 1.
 */
#include "mainwindow/MainWindowDetails.h"
#include "core/Globals.h"
#include "details/DetailsHost.h"
#include "details/frmCoverSearchOptions.h"
#include "details/frmCovers.h"
#include "details/frmDetails.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/GridInteraction.h"
#include "mainwindow/frmMain.h"
#include "platform/UiGuards.h"

#include <QAction>
#include <QPointer>
#include <QToolButton>

namespace {
// The details window's view of the main window's file list.
class MainWindowDetailsHost final : public QObject, public DetailsHost {
public:
    MainWindowDetailsHost(frmMain& window, const DetailsCommandParts& parts)
        : QObject(&window), m_window(window), m_grid(*parts.grid), m_gridEvents(parts.gridEvents),
          m_cmdPlay(parts.cmdPlay)
    {
    }

    QWidget* ownerWindow() override { return &m_window; }
    std::shared_ptr<brantag::ID3v2> tagObject() const override { return m_window.tagObject(); }
    int currentRow() const override { return m_grid.Row(); }
    int topRow() const override { return m_grid.TopRow(); }
    int rowCount() const override { return m_grid.Rows(); }
    QString rowPath(int row) const override { return m_grid.rowPath(row); }
    qint64 rowFileId(int row) const override
    {
        // A row outside the data gives 0, and rowText gives an empty string, so a caller may step
        // past either end of the list: with Rows() at 10, the valid rows are 1 to 9.
        return row >= 1 && row < m_grid.Rows() ? m_grid.RowData(row) : 0;
    }
    QString rowText(int row, int column) const override
    {
        return row >= 1 && row < m_grid.Rows() ? m_grid.TextMatrix(row, column) : QString();
    }
    void showRow(int row, int top) override
    {
        if (row < 1 || row >= m_grid.Rows())
            return;
        m_grid.setRow(row);
        // The selection handler is called by hand, before the scroll position is set; a top value
        // out of range leaves the scrolling as it is.
        if (m_gridEvents)
            m_gridEvents->grdMp3_SelChange();
        if (top >= 1 && top < m_grid.Rows())
            m_grid.setTopRow(top);
    }
    int savedTopRow() const override { return m_gridEvents ? m_gridEvents->savedTopRow() : m_grid.TopRow(); }
    void recordTopRow() override
    {
        if (m_gridEvents)
            m_gridEvents->setSavedTopRow(m_grid.TopRow());
    }
    void reloadFileList() override { m_window.LoadDatabase(QString()); }
    bool canPlay() const override { return m_window.isBuilt(m_cmdPlay) && m_gridEvents; }
    void playCurrentRow() override
    {
        if (m_gridEvents)
            m_gridEvents->playCurrentRow();
    }

    DetailsWindowSlot& detailsWindow() { return m_detailsWindow; }

private:
    frmMain& m_window;
    DetailsWindowSlot m_detailsWindow;
    FlexGrid& m_grid;
    // Turns null when the grid's event object is deleted, so its users test it first; the grid and
    // the window are plain references and must outlive the host's calls.
    QPointer<GridInteraction> m_gridEvents;
    const QToolButton* m_cmdPlay;
};

void openDetails(const FlexGrid& grid, MainWindowDetailsHost& host)
{
    // A list without data rows has no file to show.
    if (grid.Rows() < 2 || grid.Row() < 1)
        return;
    host.detailsWindow().show(host);
}
} // namespace

void connectDetailsCommands(frmMain& window, const DetailsCommandParts& parts)
{
    auto* host = new MainWindowDetailsHost(window, parts);
    FlexGrid* grid = parts.grid;
    // Captures the two pointers, not parts, which is the caller's and may be gone when the command
    // runs.
    QObject::connect(parts.details, &QAction::triggered, &window, [grid, host] { openDetails(*grid, *host); });
    QObject::connect(parts.kontextDetails, &QAction::triggered, &window, [grid, host] { openDetails(*grid, *host); });
    QObject::connect(parts.manageCovers, &QAction::triggered, &window, [&window] {
        const platform::WaitCursor busy;
        showCoversWindow(&window);
    });
    QObject::connect(parts.coverOnlineSearch, &QAction::triggered, &window,
                     [&window] { showCoverSearchOptions(&window); });
}

void recaptionDetailsWindows(const frmMain& window)
{
    // The flag alone is not enough: the lookup for this window is tested for null as well.
    if (G().CoversOpen)
        if (frmCovers* covers = openCoversWindow(&window))
            covers->LoadStrings();
}
