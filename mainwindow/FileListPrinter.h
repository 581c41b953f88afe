#pragma once
#include <QFont>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "ui/CommandHost.h"

class FlexGrid;
class QPainter;
class QPrinter;

// Lays the file list's rows out page by page, the way the list shows them: its column
// widths (a column of width 0 is left out), its alignments, the header row on top of
// every page. Only whole rows go on a page.
class GridPageRenderer {
public:
    explicit GridPageRenderer(const FlexGrid& grid);

    // Draws the header and the next rows that fit into `area`; true when rows remain.
    bool renderNextPage(QPainter& painter, const QRect& area);
    // The pages the whole list takes in `area`.
    int pageCount(QPainter& painter, const QRect& area) const;
    // The next data row to print (1 = the first).
    int nextRow() const { return m_nextRow; }

private:
    struct Column {
        int index;
        double width; // share of the printed width
    };
    int rowHeight(QPainter& painter) const;
    static int rowsPerPage(const QRect& area, int rowHeight);
    void drawRow(QPainter& painter, int row, int top, int height, const std::vector<int>& widths, int left);
    std::vector<int> columnWidths(QPainter& painter, const QFont& font, const QFont& bold, int areaWidth) const;

    const FlexGrid& m_grid;
    std::vector<Column> m_columns;
    int m_nextRow = 1;
};

// Prints `grid` on `printer`: on every page the title and the second text (today's date
// as "DD.MM.YYYY" when it is empty) above the rows, which fill the area inside the margins
// (millimetres, rows starting at `topMm`). With a column limit of 1 or more, the columns
// from that index on are left out while printing and keep their widths afterwards.
// Throws AppError when the printer cannot be opened; the pointer and widths are restored.
// `pageDone` hears of every page printed (pages done, pages in all); when it answers false
// the run stops there and the job is abandoned where the printer allows it.
using PrintProgress = std::function<bool(int done, int pages)>;
void PrintGrid(FlexGrid& grid, QPrinter& printer, double leftMm, double topMm, double rightMm, double bottomMm,
               const QString& title, const QString& secondText, int columnLimit, const PrintProgress& pageDone = {});

// The print command of the File menu, the context menu and the toolbar. Keeps one printer,
// so the orientation and copies chosen last stay for the rest of the run.
class FileListPrinter {
public:
    explicit FileListPrinter(CommandHost host);
    ~FileListPrinter();

    QPrinter& printer() { return *m_printer; }

    // Printer setup, then the list; a cancelled setup prints and shows nothing.
    void mnuPrint_Click();
    void mnuKontextPrint_Click() { mnuPrint_Click(); }

private:
    CommandHost m_host;
    std::unique_ptr<QPrinter> m_printer;
};
