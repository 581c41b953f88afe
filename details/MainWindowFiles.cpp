/*
 * Ties the main window's conversion commands to one Konverter. The menu entries and the toolbar
 * button share a single lambda, which reads the selection at the moment of the click and passes it
 * to ConvertSelectedFiles. The window owns the Konverter as a child object, and konverterOf finds
 * it there, so it returns null until connectFileCommands has run.
 */
#include "details/MainWindowFiles.h"
#include "core/Globals.h"
#include "details/Konverter.h"
#include "details/frmKonvertOptions.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"

#include <QAction>

namespace {
// The files of the selected rows, in the order they were selected.
QStringList selectedPaths()
{
    QStringList paths;
    const Globals& g = G();
    for (int row : g.SelectedRows.rows()) {
        // A selected row without a stored path is skipped, so the list can be shorter than the
        // selection.
        if (g.GridPaths.contains(row))
            paths << g.GridPaths.item(row);
    }
    return paths;
}
} // namespace

Konverter* konverterOf(frmMain& window)
{
    return window.findChild<Konverter*>(QString(), Qt::FindDirectChildrenOnly);
}

void connectFileCommands(frmMain& window)
{
    KonvertHost host;
    host.window = &window;
    host.setPanelText = [&window](const QString& key, const QString& text) { window.setPanelText(key, text); };
    auto* konverter = new Konverter(host, &window);

    auto convert = [konverter] { ConvertSelectedFiles(*konverter, selectedPaths()); };
    QObject::connect(window.mnuKonvert, &QAction::triggered, konverter, convert);
    QObject::connect(window.mnuKontextKonvert, &QAction::triggered, konverter, convert);
    QObject::connect(window.Toolbar1, &KeyedToolBar::ButtonClick, konverter, [convert](const QString& key) {
        if (key == QLatin1String("konvert"))
            convert();
    });
    QObject::connect(window.mnuKonvertoptions, &QAction::triggered, &window,
                     [&window] { showKonvertOptions(&window); });
}
