/*
 * Prints a filled file list to PDF and checks the result by reading it back with the poppler
 * command-line tools. Each test fills a grid from the store, points a printer at an output file
 * and prints either through FileListPrinter, which asks the scripted dialog first, or straight
 * through PrintGrid. Dialog answers have to be queued before the print call, since that call runs
 * to its end before the checks start. Page texts, word positions and page counts then come from
 * the helpers at the top.
 */
#include <QApplication>
#include <QDate>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cmath>

#include "CommandsFixture.h"
#include "core/Resources.h"
#include "mainwindow/FileListPrinter.h"

using namespace fixture;

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so a 20 mm margin is about 56.7 points.
constexpr double kPointsPerMm = 72.0 / 25.4;

// One word of a page with its upper and lower edge in points, measured down from the top of the
// page.
struct Word {
    QString text;
    double yMin;
    double yMax;
};

// The words of each page with their boxes, from poppler's text extraction.
QList<QList<Word>> pdfWords(const QString& pdf)
{
    QString html;
    // A failed run gives no pages, which the caller's check for at least two pages then catches.
    if (testsupport::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, &html) != 0)
        return {};
    QList<QList<Word>> pages;
    // One pattern finds both page starts and words, so the matches come in document order and each
    // word falls to the page opened last. Only the word branch fills the groups: 1 is yMin, 2 is
    // yMax, 3 is the text.
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"[^\"]+\" yMin=\"([^\"]+)\" xMax=\"[^\"]+\" yMax=\"([^\"]+)\">([^<]*)</word>"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.append(QList<Word>());
            continue;
        }
        // last() needs a page to be there; in the -bbox output the words stand inside their page
        // element, so a page match has come first.
        pages.last().append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return pages;
}

QStringList pdfPagesAsText(const QString& pdf)
{
    QString text;
    testsupport::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text);
    // pdftotext ends each page with a form feed, so two pages split into three pieces, the last of
    // them blank. That piece is dropped to make the list size equal the page count.
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

int pdfPageCount(const QString& pdf)
{
    QString info;
    testsupport::run(QStringLiteral("pdfinfo"), {pdf}, &info);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // -1 stands for output without a page count; it can equal no real count, so a comparison with
    // it fails.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Counts the paints a widget gets.
class PaintCount : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on, so the widget still paints and handles everything as usual.
        return false;
    }
};

} // namespace

class PrintFileListTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_out;

    // The numbers are padded to three digits, so Artist002 sorts before Artist010 and the pattern
    // for three digits finds each row. Lengths differ too: row 1 has 201 seconds, row 120 has 320,
    // which ties a printed length to its artist.
    void addRows(int count)
    {
        for (int n = 1; n <= count; ++n) {
            File f{QStringLiteral("Artist%1").arg(n, 3, 10, QLatin1Char('0')),
                   QStringLiteral("Title%1").arg(n, 3, 10, QLatin1Char('0'))};
            f.length = 200 + n;
            addFile(f);
        }
    }

    // An A4 PDF printer whose printable area is the whole page, so positions on the page
    // are the layout's own.
    static void toPdf(QPrinter& printer, const QString& file)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }

    static void setWidths(FlexGrid& grid)
    {
        // The widths add up to 9500 twips, about 168 mm at 1440 twips to the inch, just under the
        // 170 mm an A4 page has between side margins of 20 mm.
        const int twips[] = {2600, 2600, 1300, 1300, 900, 800};
        for (int c = 0; c < 6; ++c)
            grid.setColWidth(c, twips[c]);
        // In this grid notation a bar separates the columns, "<" aligns a column left and ">"
        // right.
        grid.setFormatString(QStringLiteral("<Interpret|<Titel|>Länge|>Größe|>Qualität|<Format"));
    }

private Q_SLOTS:
    void init() { freshStore(QStringLiteral("print")); }
    void cleanup() { closeDb(); }

    void aLongListPrintsPageByPage()
    {
        addRows(120);
        Window w;
        w.controls.fill();
        setWidths(w.controls.grid);
        FileListPrinter printer(w.host());
        const QString pdf = m_out.filePath(QStringLiteral("list.pdf"));
        toPdf(printer.printer(), pdf);
        testsupport::DialogScript dialogs;
        dialogs->printAnswers.push_back(true);

        printer.mnuPrint_Click();

        QCOMPARE(dialogs->countOf(QStringLiteral("print")), 1);
        // No override cursor may be left on the stack, or the application would keep showing it
        // after the print.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        const QStringList pages = pdfPagesAsText(pdf);
        const int pageCount = pdfPageCount(pdf);
        QVERIFY2(pageCount >= 2, "120 rows do not fit on one page");
        QCOMPARE(pages.size(), pageCount);
        // "Drucke Liste..." and then the pages done of all pages, page by page.
        QStringList shown{GetResString(369)};
        for (int done = 1; done <= pageCount; ++done)
            shown << QStringLiteral("Drucke Liste... %1 / %2").arg(done).arg(pageCount);
        // The empty text at the end is the panel being cleared, so with three pages five texts are
        // expected: the start, three steps and the blank.
        shown << QString();
        QCOMPARE(w.panelTexts, shown);

        const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        QList<int> rowsPerPage;
        // Counts how often each row number turns up over all pages. With 120 keys and each count
        // at 1, no row was lost or printed twice at a page break.
        QHash<QString, int> seen;
        for (const QString& page : pages) {
            QVERIFY(page.contains(GetResString(370)));
            QVERIFY(page.contains(date));
            // The header row on top of every page.
            QVERIFY(page.contains(QRegularExpression(QStringLiteral("Interpret +Titel +Länge"))));
            int rows = 0;
            for (const QString& line : page.split(QLatin1Char('\n'))) {
                const auto m = QRegularExpression(QStringLiteral("Artist(\\d{3})")).match(line);
                if (!m.hasMatch())
                    continue;
                ++rows;
                // The whole row on one line: its title and length beside the artist.
                const int n = m.captured(1).toInt();
                QVERIFY2(line.contains(QStringLiteral("Title%1").arg(n, 3, 10, QLatin1Char('0'))), qPrintable(line));
                QVERIFY2(line.contains(filelist::lengthText(200 + n)), qPrintable(line));
                seen[m.captured(1)] += 1;
            }
            rowsPerPage << rows;
        }
        QCOMPARE(seen.size(), 120);
        for (int times : seen)
            QCOMPARE(times, 1);
        // Every page but the last is full, so the page count follows from the first page.
        const int perPage = rowsPerPage.first();
        // Written as i + 1 < size so that the last page, which may be partly filled, is left out.
        for (int i = 0; i + 1 < rowsPerPage.size(); ++i)
            QCOMPARE(rowsPerPage[i], perPage);
        // Division rounded up: at 50 rows a page, 120 rows give (120 + 49) / 50 = 3 pages.
        QCOMPARE(pageCount, (120 + perPage - 1) / perPage);

        // A picture of the first page to look at.
        const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(shots);
        // The exit code is not looked at, so the picture has no say in whether the test passes.
        testsupport::run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"),
                                                      QStringLiteral("-singlefile"), pdf, shots + QStringLiteral("/print_filelist")});
    }

    void theLayoutKeepsItsMargins()
    {
        addRows(120);
        Window w;
        w.controls.fill();
        setWidths(w.controls.grid);
        QPrinter printer(QPrinter::HighResolution);
        const QString pdf = m_out.filePath(QStringLiteral("margins.pdf"));
        toPdf(printer, pdf);

        // The 25 is the top margin in millimetres; the other margins are 20. The empty second text
        // makes the print show today's date under the title, and 0 sets no limit on the columns.
        PrintGrid(w.controls.grid, printer, 20, 25, 20, 20, GetResString(370), QString(), 0);

        const QList<QList<Word>> pages = pdfWords(pdf);
        QVERIFY(pages.size() >= 2);
        const double pageHeight = 297 * kPointsPerMm;
        // pdftotext reports single words, so the title has to be recognised word by word.
        const QStringList titleWords = GetResString(370).split(QLatin1Char(' '));
        for (const QList<Word>& words : pages) {
            bool title = false, date = false;
            for (const Word& word : words) {
                if (titleWords.contains(word.text)) {
                    title = true;
                    // The title starts about 10 mm down and the date about 16 mm, each with 2 mm
                    // of play for the space between the line's box and its glyphs. Both lie above
                    // the 25 mm where the rows may begin.
                    QVERIFY(std::abs(word.yMin - 10 * kPointsPerMm) < 2 * kPointsPerMm);
                } else if (word.text == QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))) {
                    date = true;
                    QVERIFY(std::abs(word.yMin - 16 * kPointsPerMm) < 2 * kPointsPerMm);
                } else {
                    // Rows and their header lie between the top and bottom margins.
                    QVERIFY2(word.yMin >= 25 * kPointsPerMm - 0.5, qPrintable(word.text));
                    // The lower limit is 297 - 20 = 277 mm, about 785.2 points, with half a point
                    // allowed for rounding.
                    QVERIFY2(word.yMax <= pageHeight - 20 * kPointsPerMm + 0.5, qPrintable(word.text));
                }
            }
            QVERIFY(title);
            QVERIFY(date);
        }
    }

    // At the list's first-start widths, the header and every length, size, quality and format
    // are printed whole.
    void nothingIsCutOnPaper()
    {
        addRows(3);
        // A row with wide values: 3 GB is 3072 MB, which needs four digits before the decimals,
        // and 5999 seconds are 99 minutes and 59 seconds.
        addFile({.artist = "Zed", .title = "Long", .size = 1073741824LL * 3, .length = 5999, .quality = 320});
        Window w;
        w.controls.fill();
        FlexGrid& grid = w.controls.grid;
        grid.setFormatString(GetResString(384));
        // These add up to 10500 twips, about 185 mm, more than the 170 mm between the side
        // margins. That is where a text could come out cut.
        const int twips[] = {3000, 3000, 1000, 1000, 1500, 1000};
        for (int c = 0; c < 6; ++c)
            grid.setColWidth(c, twips[c]);
        QPrinter printer(QPrinter::HighResolution);
        const QString pdf = m_out.filePath(QStringLiteral("whole.pdf"));
        toPdf(printer, pdf);

        PrintGrid(grid, printer, 20, 25, 20, 20, GetResString(370), QString(), 0);

        const QString text = pdfPagesAsText(pdf).join(QString());
        // U+2026 is the ellipsis that shortened text would end in.
        QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Qualität (Bit)")), qPrintable(text));
        for (int r = 1; r < grid.Rows(); ++r)
            for (int c = 2; c < 6; ++c)
                QVERIFY2(text.contains(grid.TextMatrix(r, c)), qPrintable(grid.TextMatrix(r, c)));
        // Whatever widths the paper needed, the grid on the screen has to keep its own.
        for (int c = 0; c < 6; ++c)
            QCOMPARE(grid.ColWidth(c), twips[c]);
    }

    void aCancelledSetupPrintsNothing()
    {
        addRows(3);
        Window w;
        w.controls.fill();
        FileListPrinter printer(w.host());
        const QString pdf = m_out.filePath(QStringLiteral("cancelled.pdf"));
        toPdf(printer.printer(), pdf);
        testsupport::DialogScript dialogs;
        // False is the cancelled dialog. The run has to end there, before a file is created, a
        // panel text shown or a message raised.
        dialogs->printAnswers.push_back(false);

        printer.mnuKontextPrint_Click();

        QCOMPARE(dialogs->countOf(QStringLiteral("print")), 1);
        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(w.panelTexts.isEmpty());
    }

    void aColumnLimitLeavesTheLaterColumnsOut()
    {
        addRows(5);
        Window w;
        w.controls.fill();
        setWidths(w.controls.grid);
        QList<int> widths;
        for (int c = 0; c < 6; ++c)
            widths << w.controls.grid.ColWidth(c);
        QPrinter printer(QPrinter::HighResolution);
        const QString pdf = m_out.filePath(QStringLiteral("limit.pdf"));
        toPdf(printer, pdf);

        // The limit of 3 keeps artist, title and length, so neither "MB" from the size column nor
        // "mp3" from the format column may appear. The second text given here takes the place of
        // the date.
        PrintGrid(w.controls.grid, printer, 20, 25, 20, 20, GetResString(370), QStringLiteral("zweiter Text"), 3);

        const QString text = pdfPagesAsText(pdf).join(QString());
        QVERIFY(text.contains(QStringLiteral("Artist001")));
        QVERIFY(text.contains(filelist::lengthText(201)));
        QVERIFY(text.contains(QStringLiteral("zweiter Text")));
        QVERIFY(!text.contains(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
        QVERIFY(!text.contains(QStringLiteral("MB")));
        QVERIFY(!text.contains(QStringLiteral("mp3")));
        for (int c = 0; c < 6; ++c)
            QCOMPARE(w.controls.grid.ColWidth(c), widths[c]);
        // Drawing has to be on again after the print, or the list would stop updating on the
        // screen.
        QVERIFY(w.controls.grid.Redraw());
    }

    void anEmptyListPrintsOnePageWithItsHeader()
    {
        // No files are stored, so the grid has its header row alone, and a page still has to come
        // out.
        Window w;
        w.controls.fill();
        QPrinter printer(QPrinter::HighResolution);
        const QString pdf = m_out.filePath(QStringLiteral("empty.pdf"));
        toPdf(printer, pdf);
        PrintGrid(w.controls.grid, printer, 20, 25, 20, 20, GetResString(370), QString(), 0);
        QCOMPARE(pdfPageCount(pdf), 1);
        QVERIFY(pdfPagesAsText(pdf).first().contains(GetResString(370)));
    }

    // Between pages the window is painted and hears the keys: Esc stops the run after the
    // page being printed; a click meanwhile does nothing to the list.
    void escapeStopsALongPrint()
    {
        addRows(300);
        Window w;
        w.controls.fill();
        setWidths(w.controls.grid);
        w.controls.grid.resize(600, 400);
        w.controls.grid.show();
        // Paint events reach a window once it is exposed; without the wait the paint count could
        // stay at 0.
        QVERIFY(QTest::qWaitForWindowExposed(&w.controls.grid));
        FileListPrinter printer(w.host());
        const QString pdf = m_out.filePath(QStringLiteral("stopped.pdf"));
        toPdf(printer.printer(), pdf);
        testsupport::DialogScript dialogs;
        dialogs->printAnswers.push_back(true);
        PaintCount paints;
        // A scroll area paints its content on the viewport, so the filter sits there and not on
        // the grid.
        w.controls.grid.viewport()->installEventFilter(&paints);
        // Pressed while the first pages print: the presses wait in the queue until then.
        const QPoint row5 = w.controls.grid.visualRect(w.controls.grid.fileModel()->index(4, 0)).center();
        // Posted, not sent: the event stays queued until the print processes events. The queue
        // owns it and deletes it after delivery.
        QCoreApplication::postEvent(w.controls.grid.viewport(),
                                    new QMouseEvent(QEvent::MouseButtonPress, row5, w.controls.grid.viewport()->mapToGlobal(row5),
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        w.controls.grid.viewport()->update();
        // The timer fires once events are processed, which first happens inside the print call, so
        // Escape arrives while pages are being made.
        QTimer::singleShot(0, [&] {
            QCoreApplication::postEvent(&w.controls.grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        });

        printer.mnuPrint_Click();

        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(paints.count > 0);
        QCOMPARE(w.controls.grid.Row(), 1); // the press was not taken
        QVERIFY(w.panelTexts.size() >= 3);
        QCOMPARE(w.panelTexts.first(), GetResString(369));
        QCOMPARE(w.panelTexts.last(), QString());
        const auto progress = QRegularExpression(QStringLiteral("^Drucke Liste\\.\\.\\. (\\d+) / (\\d+)$"))
                                  .match(w.panelTexts.at(w.panelTexts.size() - 2));
        QVERIFY2(progress.hasMatch(), qPrintable(w.panelTexts.join(QLatin1Char('|'))));
        const int done = progress.captured(1).toInt();
        const int pages = progress.captured(2).toInt();
        QVERIFY(pages >= 5);
        QVERIFY(done < pages);
        // The file keeps the pages made before the stop.
        QCOMPARE(pdfPageCount(pdf), done);
    }

    void aPrinterThatCannotOpenIsReported()
    {
        addRows(2);
        Window w;
        w.controls.fill();
        setWidths(w.controls.grid);
        FileListPrinter printer(w.host());
        // The folder does not exist, so the output file cannot be created. The dialog is accepted,
        // so the failure comes after the print has begun, and the panel and cursor still have to
        // be put back.
        toPdf(printer.printer(), QStringLiteral("/nonexistent-folder/list.pdf"));
        testsupport::DialogScript dialogs;
        dialogs->printAnswers.push_back(true);

        printer.mnuPrint_Click();

        QCOMPARE(dialogs->countOf(QStringLiteral("message")), 1);
        QCOMPARE(w.panelTexts.last(), QString());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

VELLOMAR_TEST_MAIN(PrintFileListTest)
#include "print_filelist.moc"
