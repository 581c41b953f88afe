/*
 * Shows the collection's most played or newest files in a three-column table and plays a row on
 * double-click. The constructor runs Form_Load, which reads the row count, fixes the window's size
 * and calls FillChart; a counted play calls FillChart again. ChartModeTop chooses query, captions
 * and alignment, so it has to be set before the window is made. FillChart rebuilds the table,
 * colChartFiles and ChartFileIds together, because the click handlers rely on them describing the
 * same rows.
 */
#include "player/frmChart.h"

#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/Opener.h"
#include "platform/Twips.h"
#include "platform/UiGuards.h"
#include "store/FileListStore.h"
#include "store/FileQueries.h"
#include "store/PlayCounts.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <cfenv>
#include <cmath>

namespace {
constexpr int kMinRowHeightTwips = 300;
constexpr int kColWidthTwips[3] = {600, 5800, 1200};
constexpr int kMaxPlaces = 32767;

QString shortDate(const QVariant& stored)
{
    const QString text = stored.toString();
    QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Two stored forms are read, year first and then day first; text in neither form is shown
    // unchanged.
    if (!when.isValid())
        when = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    return when.isValid() ? QLocale().toString(when.date(), QLocale::ShortFormat) : text;
}

// The room the third column needs for the longest short date of the user's locale (month
// names make some forms far longer than digits do), with the cell's margins.
int dateColumnPixels(const QTableWidget& grid)
{
    const QFontMetrics metrics(grid.font());
    int widest = 0;
    // Day 28 exists in every month and has two digits, so all twelve dates are valid and of full
    // length.
    for (int month = 1; month <= 12; ++month)
        widest = std::max(widest, metrics.horizontalAdvance(QLocale().toString(QDate(2088, month, 28), QLocale::ShortFormat)));
    const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 2;
    return widest + margins;
}

QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(alignment);
    return item;
}

// The grid's general alignment: numbers to the right, text to the left.
Qt::Alignment generalAlignment(const QString& text)
{
    bool number = false;
    text.toDouble(&number);
    return Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft);
}
} // namespace

frmChart::frmChart(QWidget* owner, ChartHost host) : QWidget(owner, Qt::Window), m_host(std::move(host))
{
    setObjectName(QStringLiteral("frmChart"));
    // Closing deletes the window, which also runs the destructor that resets ChartModeTop.
    setAttribute(Qt::WA_DeleteOnClose);
    Label1 = new QLabel(this);
    Label2 = new QLabel(this);
    Label3 = new QLabel(this);
    grdChart = new QTableWidget(this);
    grdChart->setObjectName(QStringLiteral("grdChart"));
    grdChart->setColumnCount(3);
    grdChart->horizontalHeader()->hide();
    grdChart->verticalHeader()->hide();
    grdChart->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdChart->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdChart->setSelectionMode(QAbstractItemView::SingleSelection);
    // Form_Load makes the table as wide as its columns, so there is nothing to scroll sideways.
    grdChart->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdChart->setWordWrap(false);
    cmdShowInList = new QPushButton(this);
    cmdShowInList->setObjectName(QStringLiteral("cmdShowInList"));
    setHelpTopic(this, HelpTopic::Toplists);
    // The signal's row and column are dropped; the handler asks the table for its current row.
    connect(grdChart, &QTableWidget::cellDoubleClicked, this, [this] { grdChart_DblClick(); });
    connect(cmdShowInList, &QPushButton::clicked, this, [this] { cmdShowInList_Click(); });
    // Has to come last, since it measures and fills the widgets made above.
    Form_Load();
}

frmChart::~frmChart()
{
    // A chart made after this one shows the newest files unless the flag is set again first.
    G().ChartModeTop = false;
}

int frmChart::rowCountFromSetting(const QString& text)
{
    // Takes blanks, a sign and a decimal number from the start and ignores the rest: "20 files"
    // gives 20, ".5" is a number too, and "files 20" gives 0.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = leading.match(text);
    if (!m.hasMatch())
        return 0;
    const double value = m.captured(1).toDouble();
    if (!(value > 0))
        return 0;
    // Capped while still a double, because casting a value beyond the range of int is undefined.
    if (value >= kMaxPlaces)
        return kMaxPlaces;
    // Halves go to the even neighbour, as the number is rounded everywhere else.
    const int saved = std::fegetround();
    // nearbyint follows the thread's current rounding mode, so the mode is set here and put back
    // afterwards. 2.5 gives 2, 3.5 gives 4.
    std::fesetround(FE_TONEAREST);
    const int n = static_cast<int>(std::nearbyint(value));
    std::fesetround(saved);
    return n;
}

void frmChart::Form_Load()
{
    // Stored for the life of the window: the height below and each later FillChart use this count
    // without reading the setting again.
    ChartRowCount = rowCountFromSetting(readSetting(Setting::FileCountTopList));
    const int rowHeight = platform::twipsToPixelsY(kMinRowHeightTwips, this);
    grdChart->verticalHeader()->setMinimumSectionSize(rowHeight);
    grdChart->verticalHeader()->setDefaultSectionSize(rowHeight);
    // At most 30 rows are visible. A count of 50 gives a table 30 rows high with a scroll bar; a
    // count of 20 fits whole and needs none.
    const int shownRows = std::min(ChartRowCount, 30);
    grdChart->setVerticalScrollBarPolicy(ChartRowCount > 30 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    int gridWidth = 0;
    for (int c = 0; c < 3; ++c) {
        int w = platform::twipsToPixelsX(kColWidthTwips[c], this);
        // 1200 twips are 80 pixels at 96 dpi, too narrow for some locales' dates, so the column
        // grows to the measured width. This is done in both modes.
        if (c == 2)
            w = std::max(w, dateColumnPixels(*grdChart));
        grdChart->setColumnWidth(c, w);
        gridWidth += w;
    }
    // The scroll bar takes its width from inside the table; without this extra room it would cover
    // part of the last column.
    if (ChartRowCount > 30)
        gridWidth += grdChart->verticalScrollBar()->sizeHint().width();
    gridWidth += 2 * grdChart->frameWidth();
    const int gridHeight = rowHeight * shownRows + platform::twipsToPixelsY(10, this) + 2 * grdChart->frameWidth();
    const int labelTop = platform::twipsToPixelsY(120, this);
    const int gridTop = labelTop + platform::twipsToPixelsY(300, this);
    const int margin = platform::twipsToPixelsX(120, this);
    // The table's own header is hidden, so these labels act as column captions and take their
    // positions from the column widths set above.
    Label1->setGeometry(margin, labelTop, platform::twipsToPixelsX(kColWidthTwips[0], this), Label1->sizeHint().height());
    Label2->setGeometry(margin + grdChart->columnWidth(0), labelTop, grdChart->columnWidth(1), Label2->sizeHint().height());
    Label3->setGeometry(margin + grdChart->columnWidth(0) + grdChart->columnWidth(1), labelTop,
                        grdChart->columnWidth(2), Label3->sizeHint().height());
    grdChart->setGeometry(margin, gridTop, gridWidth, gridHeight);
    const int buttonWidth = platform::twipsToPixelsX(1800, this);
    cmdShowInList->setGeometry(margin + gridWidth - buttonWidth,
                               gridTop + gridHeight + platform::twipsToPixelsY(200, this), buttonWidth,
                               std::max(cmdShowInList->sizeHint().height(), platform::twipsToPixelsY(375, this)));
    // The size is derived from the table and the button, so it can be set only after both are
    // placed.
    setFixedSize(gridWidth + 2 * margin, cmdShowInList->geometry().bottom() + platform::twipsToPixelsY(200, this));
    FillChart();
}

void frmChart::FillChart()
{
    const bool top = G().ChartModeTop;
    grdChart->setUpdatesEnabled(false);
    // Emptied before the query, so that a result without rows leaves no old path to play and no
    // old ids to list.
    colChartFiles.clear();
    ChartFileIds.clear();

    Label1->setText(GetResString(TextId::ChartPlace));
    Label2->setText(GetResString(TextId::ChartName));
    Label3->setText(GetResString(top ? TextId::ChartHits : TextId::ChartDate));
    Label3->setAlignment((top ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    setWindowTitle(top ? GetResString(TextId::ChartTopTitle) + QLatin1Char(' ') + QString::number(ChartRowCount)
                       : GetResString(TextId::ChartNewestTitle));
    cmdShowInList->setText(GetResString(TextId::ShowInList));

    // Going to zero rows first deletes the items of the last filling; the table owns them.
    grdChart->setRowCount(0);
    const std::vector<FileQueries::ChartRow> rows = FileQueries::chartRows(
        Db(), top ? FileQueries::ChartOrder::MostPlayed : FileQueries::ChartOrder::Newest, ChartRowCount);
    if (!rows.empty()) {
        // The table gets the full number of places even when there are fewer files: with 10 places
        // and 4 files, rows 5 to 10 show just their number. Without any file it stays at zero
        // rows.
        grdChart->setRowCount(ChartRowCount);
        std::vector<qint64> ids;
        ids.reserve(rows.size());
        for (int i = 0; i < ChartRowCount; ++i) {
            const QString place = QString::number(i + 1) + QLatin1Char('.');
            grdChart->setItem(i, 0, cell(place, generalAlignment(place)));
            if (i >= static_cast<int>(rows.size()))
                continue;
            const FileQueries::ChartRow& r = rows[static_cast<size_t>(i)];
            const QString third = top ? QString::number(r.value.toLongLong()) : shortDate(r.value);
            grdChart->setItem(i, 1, cell(r.name, Qt::AlignLeft | Qt::AlignTop));
            grdChart->setItem(i, 2, cell(third, generalAlignment(third)));
            // Keys count from 0 while the shown places count from 1, so the path of place "1." is
            // under "0".
            colChartFiles.insert(QString::number(i), r.path);
            ids.push_back(r.fileId);
        }
        ChartFileIds = FileListStore::buildFileIdList(ids, FileListStore::IdSeparator::CommaBlank);
    }
    // The selection returns to the same row, not the same file, since a play can change the order.
    // The row is held within the table, and a table of fewer than two rows gets no selection here.
    if (grdChart->rowCount() >= 2)
        grdChart->setCurrentCell(std::min(ChartSelectedRow, grdChart->rowCount() - 1), 0);
    grdChart->setUpdatesEnabled(true);
}

void frmChart::grdChart_DblClick()
{
    const int row = grdChart->currentRow();
    if (row < 0)
        return;
    platform::WaitCursor busy;
    // Remembered for the FillChart call below, which rebuilds the rows and selects this one again.
    ChartSelectedRow = row;
    const auto failed = [this] {
        platform::msgBox(GetResString(TextId::CannotOpenFile), platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(TextId::CannotPlayTitle), this);
    };
    const auto entry = colChartFiles.constFind(QString::number(row));
    // Happens on numbered rows that have no file behind them.
    if (entry == colChartFiles.constEnd()) {
        failed();
        return;
    }
    const QString path = entry.value();
    try {
        // The desktop's program is used when the user chose it or when the host offers no player.
        // OpenChartFile reports its own failures, so that branch returns without a second message.
        if (G().ExternalPlayer || !m_host.playInPlayer) {
            if (!OpenChartFile(path))
                return; // not played, not counted
        } else if (!m_host.playInPlayer(path)) {
            failed();
            return;
        }
        // Reached only after the file was handed over, so failed attempts do not raise the count.
        // The chart is then filled again, as the new count can move the file to another place.
        PlayCounts::addHitByPath(Db(), path);
        FillChart();
    } catch (const std::exception&) {
        failed();
    }
}

bool frmChart::OpenChartFile(const QString& path)
{
    if (platform::opener().open(path))
        return true;
    // The opener tells only that it failed; looking for the file afterwards decides which of the
    // two messages fits.
    if (!QFileInfo::exists(path))
        platform::msgBox(QStringLiteral("Die Datei konnte nicht gefunden werden!"), platform::MsgIcon::Exclamation,
                         platform::MsgButtons::OK, QStringLiteral("Öffnen nicht möglich"), this);
    else
        platform::msgBox(GetResString(TextId::NoProgramToOpen), platform::MsgIcon::Exclamation,
                         platform::MsgButtons::OK, GetResString(TextId::CannotOpen), this);
    return false;
}

void frmChart::cmdShowInList_Click()
{
    if (ChartFileIds.isEmpty() || !m_host.loadDatabase)
        return;
    // The flag is up just while the list loads, and the destructor takes it down even if loading
    // throws.
    struct ListMode {
        ListMode() { G().ShowInListActive = true; }
        ~ListMode() { G().ShowInListActive = false; }
    } listMode;
    m_host.loadDatabase(ChartFileIds);
}

void frmChart::closeEvent(QCloseEvent* event)
{
    if (isMinimized())
        showNormal();
    QWidget::closeEvent(event);
}
