// The main window's side of the charts: the toolbar buttons "top" and "date" and the
// options item.
#include <QAction>

#include "ui/CommandHost.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
#include "player/PlayListModel.h"
#include "player/frmChart.h"
#include "player/PlayerWindow.h"
#include "player/frmPlayer.h"
#include "player/frmOptToplist.h"

void frmMain::attachChartCommands()
{
    connect(mnuToplists, &QAction::triggered, this, [this] { showToplistOptions(this); });
    // These commands exist now: they follow the control states from here on.
    for (QAction* a : {mnuToplists, Toolbar1->button(QStringLiteral("top")), Toolbar1->button(QStringLiteral("date"))}) {
        m_unbuilt.remove(a);
        a->setEnabled(commandState(a));
    }
}

void frmMain::openChart()
{
    // An open chart only comes to the front; it fills anew after its next double-click.
    if (ChartWindow) {
        ChartWindow->showNormal();
        ChartWindow->raise();
        ChartWindow->activateWindow();
        return;
    }
    ChartHost host;
    host.loadDatabase = [this](const QString& ids) { runReported(this, [&] { LoadDatabase(ids); }); };
    host.playInPlayer = [this](const QString& path) {
        frmPlayer& player = m_players.show();
        player.FillPlaylistFromCharts(path);
        if (player.list().count() == 0)
            return false;
        player.PlayFile(1);
        return true;
    };
    runReported(this, [&] {
        ChartWindow = new frmChart(this, std::move(host));
        ChartWindow->show();
    });
}
