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
#include <QToolButton>

namespace {
// The details window's view of the main window's file list.
class MainWindowDetailsHost final : public QObject, public DetailsHost {
public:
    explicit MainWindowDetailsHost(frmMain& window) : QObject(&window), m_window(window) { }

    QWidget* ownerWindow() override { return &m_window; }
    int currentRow() const override { return m_window.grdMp3->Row(); }
    int topRow() const override { return m_window.grdMp3->TopRow(); }
    int rowCount() const override { return m_window.grdMp3->Rows(); }
    QString rowPath(int row) const override { return G().GridPaths.item(row); }
    qint64 rowFileId(int row) const override
    {
        return row >= 1 && row < m_window.grdMp3->Rows() ? m_window.grdMp3->RowData(row) : 0;
    }
    QString rowText(int row, int column) const override
    {
        return row >= 1 && row < m_window.grdMp3->Rows() ? m_window.grdMp3->TextMatrix(row, column) : QString();
    }
    void showRow(int row, int top) override
    {
        if (row < 1 || row >= m_window.grdMp3->Rows())
            return;
        m_window.grdMp3->setRow(row);
        if (m_window.GridEvents)
            m_window.GridEvents->grdMp3_SelChange();
        if (top >= 1 && top < m_window.grdMp3->Rows())
            m_window.grdMp3->setTopRow(top);
    }
    void reloadFileList() override { m_window.LoadDatabase(QString()); }
    bool canPlay() const override { return m_window.isBuilt(m_window.cmdPlay) && m_window.GridEvents; }
    void playCurrentRow() override
    {
        if (m_window.GridEvents)
            m_window.GridEvents->playCurrentRow();
    }

private:
    frmMain& m_window;
};

void openDetails(frmMain& window, DetailsHost& host)
{
    // A list without data rows has no file to show.
    if (window.grdMp3->Rows() < 2 || window.grdMp3->Row() < 1)
        return;
    showDetailsWindow(host);
}
} // namespace

void connectDetailsCommands(frmMain& window)
{
    auto* host = new MainWindowDetailsHost(window);
    QObject::connect(window.mnuDetails, &QAction::triggered, &window, [&window, host] { openDetails(window, *host); });
    QObject::connect(window.mnuKontextDetails, &QAction::triggered, &window,
                     [&window, host] { openDetails(window, *host); });
    QObject::connect(window.mnuManageCovers, &QAction::triggered, &window, [&window] {
        const platform::WaitCursor busy;
        showCoversWindow(&window);
    });
    QObject::connect(window.mnuCoverOnlineSearch, &QAction::triggered, &window,
                     [&window] { showCoverSearchOptions(&window); });
}

void recaptionDetailsWindows()
{
    if (G().CoversOpen)
        if (frmCovers* covers = openCoversWindow())
            covers->LoadStrings();
}
