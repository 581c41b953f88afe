#include "mainwindow/FileListPrinter.h"

#include <QCoreApplication>
#include <QDate>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/Errors.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "mainwindow/FlexGrid.h"
#include "platform/DialogService.h"
#include "platform/UiGuards.h"

namespace {

constexpr long kPrinterError = 482;
constexpr double kTwipsPerInch = 1440.0;
constexpr double kMmPerInch = 25.4;

// The list's font as a printer font: a size in pixels means screen pixels, so it is
// turned into points before the printer's resolution applies.
QFont printFont(const QFont& screenFont)
{
    QFont font(screenFont);
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(font.pixelSize() > 0 ? font.pixelSize() * 72.0 / 96.0 : 9.0);
    return font;
}

int rowHeightFor(const QFontMetrics& metrics)
{
    return metrics.height() + metrics.height() / 3;
}

// Columns from the limit on get width 0 while the guard lives; the grid does not redraw
// meanwhile and has its widths back afterwards, also after a failure.
class ColumnLimit {
public:
    ColumnLimit(FlexGrid& grid, int limit) : m_grid(grid)
    {
        if (limit < 1 || grid.Cols() <= limit)
            return;
        m_wasRedrawing = grid.Redraw();
        grid.setRedraw(false);
        m_first = limit;
        for (int c = limit; c < grid.Cols(); ++c) {
            m_widths.push_back(grid.ColWidth(c));
            grid.setColWidth(c, 0);
        }
    }
    ~ColumnLimit()
    {
        if (m_widths.empty())
            return;
        for (std::size_t i = 0; i < m_widths.size(); ++i)
            m_grid.setColWidth(m_first + int(i), m_widths[i]);
        m_grid.setRedraw(m_wasRedrawing);
    }
    ColumnLimit(const ColumnLimit&) = delete;
    ColumnLimit& operator=(const ColumnLimit&) = delete;

private:
    FlexGrid& m_grid;
    int m_first = 0;
    bool m_wasRedrawing = true;
    std::vector<int> m_widths;
};

// While a print runs the windows are painted between pages, but take no input: Esc asks
// the run to stop, everything else the user does waits (it would run commands on the list
// being printed).
class PrintRunInput final : public QObject {
public:
    PrintRunInput() { QCoreApplication::instance()->installEventFilter(this); }
    ~PrintRunInput() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool cancelled() const { return m_cancelled; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                m_cancelled = true;
            return true;
        case QEvent::ShortcutOverride:
            event->accept(); // keys come as key presses, none as a menu's shortcut
            return true;
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

private:
    bool m_cancelled = false;
};

} // namespace

GridPageRenderer::GridPageRenderer(const FlexGrid& grid) : m_grid(grid)
{
    for (int c = 0; c < grid.Cols(); ++c) {
        const int twips = grid.ColWidth(c);
        if (twips > 0)
            m_columns.push_back({c, double(twips)});
    }
}

int GridPageRenderer::rowHeight(QPainter& painter) const
{
    return rowHeightFor(QFontMetrics(printFont(m_grid.font()), painter.device()));
}

// Below the header row, whole rows only; a page takes at least one, so a tiny area still ends.
int GridPageRenderer::rowsPerPage(const QRect& area, int rowHeight)
{
    return std::max(1, (area.height() - rowHeight) / std::max(1, rowHeight));
}

int GridPageRenderer::pageCount(QPainter& painter, const QRect& area) const
{
    const int dataRows = m_grid.Rows() - 1;
    const int perPage = rowsPerPage(area, rowHeight(painter));
    return std::max(1, (dataRows + perPage - 1) / perPage);
}

bool GridPageRenderer::renderNextPage(QPainter& painter, const QRect& area)
{
    const int rows = m_grid.Rows();
    painter.save();
    const QFont font = printFont(m_grid.font());
    painter.setFont(font);
    const int rowHeight = this->rowHeight(painter);

    QFont bold(font);
    bold.setBold(true);
    const std::vector<int> widths = columnWidths(painter, font, bold, area.width());

    int y = area.top();
    painter.setFont(bold);
    drawRow(painter, 0, y, rowHeight, widths, area.left());
    painter.setFont(font);
    y += rowHeight;
    const int lineWidth = std::accumulate(widths.begin(), widths.end(), 0);
    painter.drawLine(area.left(), y, area.left() + lineWidth, y);

    const int last = std::min(rows, m_nextRow + rowsPerPage(area, rowHeight));
    for (; m_nextRow < last; ++m_nextRow) {
        drawRow(painter, m_nextRow, y, rowHeight, widths, area.left());
        y += rowHeight;
    }
    painter.restore();
    return m_nextRow < rows;
}

// The list's widths at the printer's resolution, each at least as wide as its header (in
// bold) and its length, size, quality and format texts in the printer's font. When they do
// not fit the area, the room above those minimums is taken from the columns that have it
// (the names, which may be cut); only when that is not enough are all narrowed together.
std::vector<int> GridPageRenderer::columnWidths(QPainter& painter, const QFont& font, const QFont& bold,
                                                int areaWidth) const
{
    const QFontMetrics metrics(font, painter.device());
    const QFontMetrics boldMetrics(bold, painter.device());
    // The padding drawRow() keeps on both sides, for each of the two fonts.
    const int padding = std::max(1, metrics.averageCharWidth() / 2);
    const int boldPadding = std::max(1, boldMetrics.averageCharWidth() / 2);
    QChar digit = QLatin1Char('0');
    for (char d = '0'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(digit))
            digit = QLatin1Char(d);
    const double dpi = painter.device()->logicalDpiX();

    std::vector<double> wanted, least;
    for (const Column& c : m_columns) {
        int content = boldMetrics.horizontalAdvance(m_grid.TextMatrix(0, c.index)) + 2 * boldPadding;
        for (QString text : m_grid.fileModel()->widestTexts(c.index)) {
            for (QChar& ch : text)
                if (ch.isDigit())
                    ch = digit;
            content = std::max(content, metrics.horizontalAdvance(text) + 2 * padding);
        }
        least.push_back(content + 1);
        wanted.push_back(std::max(c.width * dpi / kTwipsPerInch, least.back()));
    }
    const double total = std::accumulate(wanted.begin(), wanted.end(), 0.0);
    if (total > areaWidth) {
        double slack = 0;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            slack += wanted[i] - least[i];
        const double excess = total - areaWidth;
        if (slack >= excess) {
            for (std::size_t i = 0; i < wanted.size(); ++i)
                wanted[i] -= (wanted[i] - least[i]) * excess / slack;
        } else {
            const double sum = std::accumulate(least.begin(), least.end(), 0.0);
            for (std::size_t i = 0; i < wanted.size(); ++i)
                wanted[i] = least[i] * areaWidth / sum;
        }
    }
    std::vector<int> widths;
    widths.reserve(wanted.size());
    for (double w : wanted)
        widths.push_back(int(std::floor(w)));
    return widths;
}

void GridPageRenderer::drawRow(QPainter& painter, int row, int top, int height, const std::vector<int>& widths,
                               int left)
{
    const QFontMetrics metrics(painter.font(), painter.device());
    const int padding = std::max(1, metrics.averageCharWidth() / 2);
    int x = left;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const int column = m_columns[i].index;
        const int width = widths[i];
        const QRect cell(x + padding, top, std::max(0, width - 2 * padding), height);
        const QString text = metrics.elidedText(m_grid.TextMatrix(row, column), Qt::ElideRight, cell.width());
        const Qt::Alignment horizontal =
            m_grid.fileModel()->columnAlignment(column) & Qt::AlignHorizontal_Mask;
        painter.drawText(cell, int((horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter), text);
        x += width;
    }
}

void PrintGrid(FlexGrid& grid, QPrinter& printer, double leftMm, double topMm, double rightMm, double bottomMm,
               const QString& title, const QString& secondText, int columnLimit, const PrintProgress& pageDone)
{
    platform::WaitCursor wait;
    ColumnLimit limit(grid, columnLimit);
    GridPageRenderer renderer(grid);

    QPainter painter;
    if (!painter.begin(&printer))
        throw AppError(kPrinterError, QStringLiteral("The printer could not be opened."), QStringLiteral("PrintGrid"));

    const double perMmX = printer.logicalDpiX() / kMmPerInch;
    const double perMmY = printer.logicalDpiY() / kMmPerInch;
    const int pageWidth = printer.width();
    const int pageHeight = printer.height();
    const int left = int(std::lround(leftMm * perMmX));
    const QRect area(QPoint(left, int(std::lround(topMm * perMmY))),
                     QPoint(pageWidth - int(std::lround(rightMm * perMmX)),
                            pageHeight - int(std::lround(bottomMm * perMmY))));
    const QString second = secondText.isEmpty() ? QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))
                                                : secondText;
    const QFont font = printFont(grid.font());
    const int lineHeight = QFontMetrics(font, &printer).height();
    auto headerLine = [&](double mmFromTop, const QString& text) {
        const QRect line(left, int(std::lround(mmFromTop * perMmY)), std::max(0, pageWidth - left), lineHeight);
        painter.drawText(line, int(Qt::AlignLeft | Qt::AlignTop), text);
    };

    const int pages = renderer.pageCount(painter, area);
    for (int done = 1;; ++done) {
        painter.setFont(font);
        if (!title.isEmpty())
            headerLine(10, title);
        headerLine(16, second);
        const bool more = renderer.renderNextPage(painter, area);
        if (pageDone && !pageDone(done, pages)) {
            // Stopped by the user: a printer that can drop the job drops it; a file keeps
            // the pages made so far.
            if (printer.abort())
                return;
            break;
        }
        if (!more)
            break;
        printer.newPage();
    }
    painter.end();
}

FileListPrinter::FileListPrinter(CommandHost host)
    : m_host(std::move(host)), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
}

FileListPrinter::~FileListPrinter() = default;

void FileListPrinter::mnuPrint_Click()
{
    if (!platform::dialogs().setupPrinter(*m_printer, m_host.window))
        return;
    const QString scanning = QStringLiteral("Scanning");
    const QString printing = GetResString(TextId::PrintingList);
    m_host.panel(scanning, printing);
    PrintRunInput input;
    QCoreApplication::processEvents(); // the closed dialog goes, the text shows
    runReported(m_host.window, [&] {
        PrintGrid(*m_host.grid, *m_printer, 20, 25, 20, 20, GetResString(TextId::PrintTitle), QString(), 0,
                  [&](int done, int pages) {
                      m_host.panel(scanning, QStringLiteral("%1 %2 / %3").arg(printing).arg(done).arg(pages));
                      QCoreApplication::processEvents();
                      return !input.cancelled();
                  });
    });
    m_host.panel(scanning, QString());
}
