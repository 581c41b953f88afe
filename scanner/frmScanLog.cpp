/*
 * Stores a scan's log lines in compact form and shows them, with running totals, in a window that
 * refreshes on a timer. The free functions work on a scan's state: they update its totals and pass
 * lines to the log window if one is open. The window only stores what it gets and starts a short
 * timer; when that fires, followLastLine publishes the waiting lines and totals together.
 * OpenScanLog comes before the scan's lines and turns the close button off, and EnableScanLogClose
 * shows what is still waiting and turns it on again. Nothing here takes a lock, so the calls
 * belong on the window's thread.
 */
#include "scanner/frmScanLog.h"
#include "core/Globals.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "scanner/ScanState.h"
#include "core/ErrorReport.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <algorithm>

namespace {
// Made once a second: a scan logs thousands of files a second, and the local time costs a time
// zone lookup each time.
QString timeStamp()
{
    // Starts at a value the clock does not give, so the first call formats the time.
    static qint64 second = -1;
    static QString text;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        second = now;
        text = QDateTime::fromSecsSinceEpoch(now).time().toString(QStringLiteral("HH:mm:ss"));
    }
    return text;
}

// Lines are packed into blocks of this size; a longer line gets a block of its own.
constexpr qsizetype kBlockBytes = 256 * 1024;

// Every so many lines one is kept whole, so a line is rebuilt from at most that many.
constexpr int kWholeEvery = 16;

// How long new lines wait before the view shows them.
constexpr int kFollowMs = 100;

// Halves to the even number, as the totals have always been rounded.
double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // With the default rounding mode 0.125 to two decimals becomes 12.5, then 12, then 0.12.
    return std::nearbyint(value * scale) / scale;
}
} // namespace

QVariant ScanLogLines::data(const QModelIndex& index, int role) const
{
    // Rows kept but not yet published answer with nothing, since the views have not been told of
    // them. The tooltip gives the same text, so a line cut off by the column can still be read.
    if (!index.isValid() || index.row() >= m_shown || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return line(index.row());
}

QByteArray ScanLogLines::stored(const Span& s) const
{
    // Copies nothing: the result points into the block and must not outlive it.
    return QByteArray::fromRawData(m_blocks[s.block].constData() + s.offset, qsizetype(s.size));
}

QString ScanLogLines::line(int row) const
{
    // Row 18 starts from row 16, which is kept whole, and then applies rows 17 and 18. The row
    // must be below lineCount().
    const int whole = row - row % kWholeEvery;
    QByteArray utf8 = stored(m_spans.at(size_t(whole)));
    // Takes a copy of the borrowed bytes, because the steps below change the buffer.
    utf8.detach();
    for (int r = whole + 1; r <= row; ++r) {
        const Span& s = m_spans[size_t(r)];
        utf8.truncate(qsizetype(s.shared));
        utf8.append(stored(s));
    }
    // Decoded only when complete: the shared part is counted in bytes and may end inside a
    // multi-byte character.
    return QString::fromUtf8(utf8);
}

void ScanLogLines::add(const QString& line)
{
    QByteArray utf8 = line.toUtf8();
    qsizetype shared = 0;
    // The count is the new line's row, so rows 0, 16, 32 and so on skip the comparison and are
    // kept whole, as line() expects. Otherwise "12:00:01 a/b2" after "12:00:01 a/b1" shares 12
    // bytes and stores one.
    if (m_spans.size() % kWholeEvery != 0) {
        const qsizetype most = std::min(utf8.size(), m_last.size());
        while (shared < most && utf8.at(shared) == m_last.at(shared))
            ++shared;
    }
    const qsizetype rest = utf8.size() - shared;
    if (m_blocks.empty() || m_blocks.back().size() + rest > kBlockBytes) {
        m_blocks.emplace_back();
        // Reserving up front means appending does not move the bytes as the block fills. A
        // remainder over the block size gets its exact room, and the next line that stores any
        // bytes then opens a new block.
        m_blocks.back().reserve(std::max(kBlockBytes, rest));
    }
    QByteArray& block = m_blocks.back();
    // Recorded before the append, while the block's size is still the offset where the new bytes
    // will start.
    m_spans.push_back(Span{quint32(m_blocks.size() - 1), quint32(block.size()), quint32(rest), quint32(shared)});
    block.append(utf8.constData() + shared, rest);
    m_last = std::move(utf8);
}

void ScanLogLines::publish()
{
    const int total = lineCount();
    // Without new lines the range below would end before it starts, which Qt does not allow.
    if (total == m_shown)
        return;
    // With 100 rows shown and 130 kept, this announces rows 100 to 129. The row count may change
    // only between the begin and end calls.
    beginInsertRows({}, m_shown, total - 1);
    m_shown = total;
    endInsertRows();
}

frmScanLog::frmScanLog(QWidget* owner) : QDialog(owner), m_lines(new ScanLogLines(this))
{
    setObjectName(QStringLiteral("frmScanLog"));
    // Closing destroys the window and its lines. The QPointer in the scan state then turns null,
    // so the next scan makes a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(GetResString(TextId::ScanLogTitle));

    lstLog = new QTableView(this);
    lstLog->setModel(m_lines);
    lstLog->horizontalHeader()->hide();
    lstLog->horizontalHeader()->setStretchLastSection(true);
    lstLog->verticalHeader()->hide();
    // Fixed heights spare the view from measuring rows as thousands are added.
    lstLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lstLog->verticalHeader()->setMinimumSectionSize(1);
    lstLog->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
    lstLog->setShowGrid(false);
    lstLog->setWordWrap(false);
    lstLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstLog->setSelectionMode(QAbstractItemView::SingleSelection);
    lstLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lblFileCount = new QLabel(QStringLiteral("0"), this);
    Label1 = new QLabel(GetResString(TextId::FilesFound), this);
    lblMB = new QLabel(QStringLiteral("0"), this);
    Label3 = new QLabel(QStringLiteral("MB"), this);
    lblPlaytime = new QLabel(QStringLiteral("0"), this);
    Label4 = new QLabel(GetResString(TextId::MinutesPlayingTime), this);
    cmdClose = new QPushButton(GetResString(TextId::Close), this);
    for (QLabel* number : {lblFileCount, lblMB, lblPlaytime}) {
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Room for a long number, so growing totals do not push the captions aside.
        number->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000,00")));
    }

    auto* totals = new QGridLayout;
    totals->addWidget(lblFileCount, 0, 0);
    totals->addWidget(Label1, 0, 1);
    totals->addWidget(lblMB, 1, 0);
    totals->addWidget(Label3, 1, 1);
    totals->addWidget(lblPlaytime, 2, 0);
    totals->addWidget(Label4, 2, 1);
    // The empty third column takes the spare width and keeps numbers and captions together.
    totals->setColumnStretch(2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(totals, 1);
    bottom->addWidget(cmdClose, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstLog, 1);
    layout->addLayout(bottom);
    resize(560, 380);

    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    setHelpTopic(this, HelpTopic::ScanLog);
}

void frmScanLog::addLine(const QString& line)
{
    m_lines->add(line);
    scheduleFollow();
}

QStringList frmScanLog::lines() const
{
    QStringList all;
    all.reserve(m_lines->lineCount());
    for (int row = 0; row < m_lines->lineCount(); ++row)
        all.append(m_lines->line(row));
    return all;
}

void frmScanLog::showTotals(double files, double megabytes, double minutes)
{
    // Only the latest totals are kept; values replaced before the timer fires are never formatted.
    m_totals[0] = files;
    m_totals[1] = megabytes;
    m_totals[2] = minutes;
    m_totalsPending = true;
    scheduleFollow();
}

void frmScanLog::scheduleFollow()
{
    // The first change of a burst sets the delay and later ones join it. Restarting the timer for
    // each line would hold back the display for as long as lines kept coming.
    if (m_followPending)
        return;
    m_followPending = true;
    // Passing the window as context drops the call if the window is deleted first.
    QTimer::singleShot(kFollowMs, this, &frmScanLog::followLastLine);
}

void frmScanLog::followLastLine()
{
    // Cleared first, so a later line starts a new timer. After a direct call a timer already
    // running still fires once more, which does no harm.
    m_followPending = false;
    if (m_totalsPending) {
        m_totalsPending = false;
        lblFileCount->setText(scanLogNumber(m_totals[0]));
        lblMB->setText(scanLogNumber(m_totals[1]));
        lblPlaytime->setText(scanLogNumber(m_totals[2]));
    }
    // Has to precede the row lookup, or the last row would be the one from the previous batch.
    m_lines->publish();
    if (m_lines->rowCount() == 0)
        return;
    const QModelIndex last = m_lines->index(m_lines->rowCount() - 1);
    lstLog->setCurrentIndex(last);
    lstLog->scrollTo(last);
}

void frmScanLog::closeEvent(QCloseEvent* event)
{
    if (isMinimized())
        showNormal();
    QDialog::closeEvent(event);
}

// Defined here because the delete needs the full window class, which the state's header only
// declares.
ScanState::~ScanState()
{
    // A log with an owner window goes with it (Qt deletes its children); a log opened without
    // one goes with the state.
    if (LogWindow && !LogWindow->parent())
        delete LogWindow.data();
}

frmScanLog* scanLogWindow(const ScanState& scan)
{
    return scan.LogWindow;
}

void OpenScanLog(ScanState& scan, QWidget* owner)
{
    // An open log is reused with its lines and its first owner; `owner` matters only for a new
    // one.
    if (!scan.LogWindow)
        scan.LogWindow = new frmScanLog(owner); // its owner, or its close, deletes it
    frmScanLog* log = scan.LogWindow;
    log->show();
    log->raise();
    log->cmdClose->setEnabled(false);
    log->addLine(GetResString(TextId::StartingScan));
    log->addLine(QString());
}

void EnableScanLogClose(ScanState& scan)
{
    if (frmScanLog* log = scan.LogWindow) {
        // Shows the final lines and totals at once, without waiting for the timer.
        log->followLastLine();
        log->cmdClose->setEnabled(true);
    }
}

void AddToScanLog(ScanState& s, const QString& path, const QString& size, const QString& length)
{
    try {
        // The totals grow even without a window, and before the line is added, so a failure there
        // does not lose the count.
        s.ScanLogFileCount += 1;
        // A size text of "5242880" adds 5 megabytes. The running total itself is rounded after
        // each file.
        s.ScanLogMegabytes = roundTo(s.ScanLogMegabytes + leadingNumber(size) / 1024.0 / 1024.0, 2);
        s.ScanLogMinutes = roundTo(s.ScanLogMinutes + leadingNumber(length) / 60.0, 0);
        if (frmScanLog* log = s.LogWindow) {
            log->addLine(timeStamp() + QStringLiteral(" - Saved... ") + path);
            log->showTotals(s.ScanLogFileCount, s.ScanLogMegabytes, s.ScanLogMinutes);
        }
    } catch (...) {
        // The log is a courtesy; the file is stored whatever happens here.
        logCurrentError("scan log");
    }
}

void AddSkippedToScanLog(ScanState& scan, const QString& path, int reasonText)
{
    // Skipped entries leave the totals alone, which count stored files only.
    AddScanLogLine(scan, timeStamp() + GetResString(TextId::SkippedLine) + path + QStringLiteral(" (") + GetResString(reasonText) +
                   QLatin1Char(')'));
}

void AddUnreadableValueToScanLog(ScanState& scan, const QString& path, const QString& what)
{
    AddScanLogLine(scan, timeStamp() + GetResString(TextId::ValueLeftOut) + path + QStringLiteral(" (") + what
                   + QLatin1Char(')'));
}

void AddScanLogLine(ScanState& scan, const QString& line)
{
    // Without an open window the line is dropped, not kept for a later one.
    if (frmScanLog* log = scan.LogWindow)
        log->addLine(line);
}

QString scanLogNumber(double value)
{
    // A local copy, so the changed option does not reach the application's default locale.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // Totals are kept to two decimals; more digits would only show binary noise.
    return locale.toString(roundTo(value, 2), 'f', QLocale::FloatingPointShortest);
}

double leadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    bool point = false;
    // Stops at the first character that does not fit, a second point included: "3.5.1" gives 3.5
    // and "12 MB" gives 12. A sign is not taken, so "-5" leaves an empty text, which converts to
    // 0.
    while (end < t.size() && (t.at(end).isDigit() || (t.at(end) == QLatin1Char('.') && !point))) {
        point = point || t.at(end) == QLatin1Char('.');
        ++end;
    }
    return t.left(end).toDouble(); // the C locale reads the point
}
