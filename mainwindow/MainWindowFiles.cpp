/*
 * Wires the rename and conversion commands of the main window. Conversion runs through one
 * Konverter, which is given callbacks for the status text and for storing a finished mp3; renaming
 * goes through a row host that reads and updates the grid. Both take the selection at the moment a
 * command fires, and the menu, pop-up and toolbar triggers for converting share one lambda.
 */
#include "mainwindow/MainWindowFiles.h"
#include "details/FileRowsHost.h"
#include "core/Errors.h"
#include "details/ConvertedFiles.h"
#include "details/Konverter.h"
#include "details/frmFileName.h"
#include "details/frmFilesName.h"
#include "details/frmKonvertOptions.h"
#include "mainwindow/FlexGrid.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"

#include "core/StoreOwner.h"
#include "platform/Database.h"

#include <QAction>
#include <QFileInfo>

namespace {
// The renaming windows' view of the main window's file list.
class MainWindowRowsHost final : public QObject, public FileRowsHost {
public:
    MainWindowRowsHost(frmMain& window, FlexGrid& grid) : QObject(&window), m_window(window), m_grid(grid) { }

    QWidget* ownerWindow() override { return &m_window; }
    std::vector<int> selectedRows() const override { return m_grid.selectedRows().rows(); }
    qint64 rowFileId(int row) const override
    {
        return row >= 1 && row < m_grid.Rows() ? m_grid.RowData(row) : 0;
    }
    QString rowPath(int row) const override { return m_grid.rowPath(row); }
    QString rowName(int row) const override { return m_grid.rowName(row); }
    void setRowFile(int row, const QString& path, const QString& name) override
    {
        m_grid.setRowFile(row, path, name);
    }
    void setStatusText(const QString& text) override { m_window.setPanelText(QStringLiteral("Scanning"), text); }
    void reloadTree() override { m_window.LoadTree(); }

private:
    frmMain& m_window;
    FlexGrid& m_grid;
};

// One row or none: the window for one file; two or more: the window for several.
void renameSelection(FileRowsHost& host)
{
    if (host.selectedRows().size() < 2)
        showFileNameWindow(host);
    else
        showFilesNameWindow(host);
}
} // namespace

Konverter* konverterOf(const frmMain& window)
{
    // Finds the converter by type among the window's direct children, so the result is null until
    // connectFileCommands has made it.
    return window.findChild<Konverter*>(QString(), Qt::FindDirectChildrenOnly);
}

void connectFileCommands(frmMain& window, const FileCommandParts& parts)
{
    KonvertHost host;
    host.window = &window;
    host.setPanelText = [&window](const QString& key, const QString& text) {
        // Conversion status takes its own way through the window; other keys go straight to the
        // panel.
        if (key == QLatin1String("Scanning"))
            window.setConversionStatus(text);
        else
            window.setPanelText(key, text);
    };
    FlexGrid* grid = parts.grid;
    host.storeConverted = [grid](const QStringList& wavs, const QString& mp3) -> QString {
        // Failures from the store come back as message text and success as an empty string;
        // std::exception is caught last so that the two specific types can supply their own
        // wording.
        try {
            storeConvertedFile(Db(), wavs, mp3);
        } catch (const platform::DbError& e) {
            return e.message();
        } catch (const AppError& e) {
            return e.description();
        } catch (const std::exception& e) {
            return QString::fromLocal8Bit(e.what());
        }
        // The listed rows of the wavs open the mp3 from now on.
        const QString name = QFileInfo(mp3).fileName();
        // Runs only after the store call has succeeded, so a failed one leaves the list as it was.
        // Several wavs can go into one mp3: if rows 3 and 7 hold two of them, both end up with the
        // mp3's path and name.
        for (int row = 1; row < grid->Rows(); ++row) {
            if (wavs.contains(grid->rowPath(row)))
                grid->setRowFile(row, mp3, name);
        }
        grid->viewport()->update();
        return {};
    };
    auto* konverter = new Konverter(host, &window);
    // The toolbar's cancel button stops a running conversion too.
    QObject::connect(konverter, &Konverter::busyChanged, &window, [&window](bool) { window.updateCancelButton(); });

    auto convert = [konverter, grid] { ConvertSelectedFiles(*konverter, grid->selectedPaths()); };
    QObject::connect(parts.konvert, &QAction::triggered, konverter, convert);
    QObject::connect(parts.kontextKonvert, &QAction::triggered, konverter, convert);
    QObject::connect(parts.toolbar, &KeyedToolBar::ButtonClick, konverter, [convert](const QString& key) {
        // ButtonClick is emitted for each toolbar button, so the key has to be tested.
        if (key == QLatin1String("konvert"))
            convert();
    });
    auto* rows = new MainWindowRowsHost(window, *parts.grid);
    QObject::connect(parts.editFilename, &QAction::triggered, rows, [rows] {
        // The menu item does nothing without a selection, while the pop-up command below passes an
        // empty one on to the single-file window.
        if (!rows->selectedRows().empty())
            renameSelection(*rows);
    });
    QObject::connect(parts.kontextFilename, &QAction::triggered, rows, [rows] { renameSelection(*rows); });
    QObject::connect(parts.konvertOptions, &QAction::triggered, &window,
                     [&window] { showKonvertOptions(&window); });
}
