#pragma once
#include <QAbstractListModel>
#include <QDialog>
#include <QStringList>
#include <vector>

class QLabel;
class QTableView;
class QPushButton;
struct ScanState;

// The log's lines; a scan of a large collection adds one per file. They are kept as UTF-8 in
// large blocks, each line without the start it shares with the line before (the time and the
// folder, mostly), and new lines reach the views in batches, so a view lays out and paints once
// per batch, not per file.
class ScanLogLines final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_shown; }
    QVariant data(const QModelIndex& index, int role) const override;
    // Keeps a line; views see it after the next publish().
    void add(const QString& line);
    // Announces the lines kept since the last call, as one insertion.
    void publish();
    int lineCount() const { return int(m_spans.size()); }
    QString line(int row) const;

private:
    // A line is the first `shared` bytes of the line before, then `size` bytes at `offset` of a block.
    struct Span {
        quint32 block;
        quint32 offset;
        quint32 size;
        quint32 shared;
    };
    QByteArray stored(const Span& s) const;

    std::vector<QByteArray> m_blocks;
    std::vector<Span> m_spans;
    QByteArray m_last; // the newest line, to find what the next one shares with it
    int m_shown = 0;
};

// Lists every file a scan stores, with the running totals of files, megabytes and minutes.
class frmScanLog final : public QDialog {
    Q_OBJECT
public:
    explicit frmScanLog(QWidget* owner);

    // One column without headers or grid: it looks like a list, and unlike a list view it does
    // not lay out every row again when rows are added.
    QTableView* lstLog = nullptr;
    QLabel* lblFileCount = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblMB = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblPlaytime = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* cmdClose = nullptr;

    // Adds a line; it becomes the selected, visible one when the window next gets to it.
    void addLine(const QString& line);
    // Every line, also those not shown yet.
    QStringList lines() const;
    // Shows the totals in the user's number format (also when the window next gets to it).
    void showTotals(double files, double megabytes, double minutes);
    // Selects and shows the last line and the latest totals now.
    void followLastLine();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void scheduleFollow();

    ScanLogLines* m_lines;
    bool m_followPending = false;
    double m_totals[3] = {0, 0, 0};
    bool m_totalsPending = false;
};

// The open log window of `scan`, or null.
frmScanLog* scanLogWindow(const ScanState& scan);
// Shows the log of `scan` for a new scan (creating it, owned by `owner`, when needed): close
// button off, the opening lines.
void OpenScanLog(ScanState& scan, QWidget* owner);
// The scan has ended: its log may be closed again.
void EnableScanLogClose(ScanState& scan);
// A stored file: a log line when the window is open, and the totals of `scan` (size in bytes
// and length in seconds as texts; their leading number counts). Errors are swallowed: the file
// stays stored.
void AddToScanLog(ScanState& scan, const QString& path, const QString& size, const QString& length);
// A file or folder the scan could not take, with the reason (a text number).
void AddSkippedToScanLog(ScanState& scan, const QString& path, int reasonText);
// A line for a value of a stored file that did not parse and was left out.
void AddUnreadableValueToScanLog(ScanState& scan, const QString& path, const QString& what);
// Adds a plain line when the log window of `scan` is open.
void AddScanLogLine(ScanState& scan, const QString& line);
// "12,5" in a German setting: the user's format, no thousands separator, no trailing zeros.
QString scanLogNumber(double value);
// The number at the start of a text (digits with an optional point); 0 when there is none.
double leadingNumber(const QString& text);
