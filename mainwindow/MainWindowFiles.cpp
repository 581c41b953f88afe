#include "mainwindow/MainWindowFiles.h"
#include "core/Globals.h"
#include "details/FileRowsHost.h"
#include "details/Konverter.h"
#include "details/frmFileName.h"
#include "details/frmFilesName.h"
#include "details/frmKonvertOptions.h"
#include "mainwindow/FlexGrid.h"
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
        if (g.GridPaths.contains(row))
            paths << g.GridPaths.item(row);
    }
    return paths;
}

// The renaming windows' view of the main window's file list.
class MainWindowRowsHost final : public QObject, public FileRowsHost {
public:
    explicit MainWindowRowsHost(frmMain& window) : QObject(&window), m_window(window) { }

    QWidget* ownerWindow() override { return &m_window; }
    std::vector<int> selectedRows() const override { return G().SelectedRows.rows(); }
    qint64 rowFileId(int row) const override
    {
        return row >= 1 && row < m_window.grdMp3->Rows() ? m_window.grdMp3->RowData(row) : 0;
    }
    QString rowPath(int row) const override { return m_window.grdMp3->rowPath(row); }
    QString rowName(int row) const override { return m_window.grdMp3->rowName(row); }
    void setRowFile(int row, const QString& path, const QString& name) override
    {
        m_window.grdMp3->setRowFile(row, path, name);
    }
    void setStatusText(const QString& text) override { m_window.setPanelText(QStringLiteral("Scanning"), text); }
    void reloadTree() override { m_window.LoadTree(); }

private:
    frmMain& m_window;
};

// One row or none: the window for one file; two or more: the window for several.
void renameSelection(FileRowsHost& host)
{
    if (G().SelectedRows.count() < 2)
        showFileNameWindow(host);
    else
        showFilesNameWindow(host);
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
    auto* rows = new MainWindowRowsHost(window);
    QObject::connect(window.mnuEditFilename, &QAction::triggered, rows, [rows] {
        if (G().SelectedRows.count() >= 1)
            renameSelection(*rows);
    });
    QObject::connect(window.mnuKontextFilename, &QAction::triggered, rows, [rows] { renameSelection(*rows); });
    QObject::connect(window.mnuKonvertoptions, &QAction::triggered, &window,
                     [&window] { showKonvertOptions(&window); });
}
