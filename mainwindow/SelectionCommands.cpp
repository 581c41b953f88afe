#include "mainwindow/SelectionCommands.h"

#include <QCoreApplication>
#include <QStringList>

#include "core/StoreOwner.h"
#include "mainwindow/FlexGrid.h"
#include "store/SelectionStore.h"
#include "platform/Database.h"
#include "platform/UiGuards.h"

void SelectionCommands::mnuKontextDelete_Click()
{
    FlexGrid* grid = m_host.grid;
    const int top = grid->TopRow();
    const int row = grid->Row();

    platform::WaitCursor wait;
    QCoreApplication::processEvents();
    runReported(m_host.window, [&] {
        // All removals are one transaction: a failure leaves the collection as it was.
        SelectionStore(Db()).removeFilesByPath(grid->selectedPaths());
        m_host.loadTree();
        m_host.loadDatabase(QString());
        reselectAfterDelete(row, top);
    });
}

void SelectionCommands::reselectAfterDelete(int row, int top)
{
    FlexGrid* grid = m_host.grid;
    const int rows = grid->Rows();
    if (rows < 2)
        return;
    if (rows <= row)
        row -= 1;
    // Several rows gone from the end of the list: the new last row takes the place.
    if (row >= rows)
        row = rows - 1;
    if (row < 1)
        row = 1;
    // The selection handling records the top row it finds (after the refill, not the one
    // the user saw): the list goes back to the one seen before the delete.
    grid->setRow(row);
    if (m_host.selChange)
        m_host.selChange();
    if (m_host.keepTopRow)
        m_host.keepTopRow(top);
    grid->setTopRow(top);
}

void SelectionCommands::ExchangeInterpretTitle()
{
    runReported(m_host.window, [&] {
        QStringList paths = m_host.grid->selectedPaths();
        // Two rows of one path are one file: swapped once, not swapped back.
        paths.removeDuplicates();
        SelectionStore store(Db());
        {
            platform::Transaction tx(Db());
            for (const QString& path : paths)
                store.swapInterpretTitle(path);
            tx.commit();
        }
        m_host.loadDatabase(QString());
    });
}
