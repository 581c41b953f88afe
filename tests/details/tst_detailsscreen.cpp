// The details window on the smallest screen the main window supports (800x600, window frames
// drawn): the whole window and its buttons lie on the screen.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "DetailsFixture.h"
#include "core/Globals.h"
#include "core/TagObject.h"
#include "details/frmDetails.h"

using namespace detailsfixture;

namespace {
// Opens the details window on a simulated 800x600 screen and compares its rectangles, in global
// coordinates, with the area the screen leaves free. main() writes the screen description and
// names it in the environment before QApplication exists. The one test then makes a tagged mp3,
// stores it, lists it as a row of the fake host and opens the window through that host. Positions
// are read only after the window is exposed, and a picture is saved at the end.
QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
} // namespace

class DetailsScreenTest : public QObject {
    Q_OBJECT

    testsupport::TempFolder m_dir;
    // Holds a widget (owner), so the test object can only be built once QApplication exists.
    FakeHost m_host;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        testsupport::openFreshDatabase(m_dir.filePath(QStringLiteral("screen.mdb")));
    }

    void cleanupTestCase() { closeDb(); }

    void fitsAnEightHundredBySixHundredScreen()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        // Proves that the configuration from main() took effect; on a larger screen the checks
        // below would say nothing.
        QCOMPARE(screen->geometry().size(), QSize(800, 600));
        const QString wav = m_dir.filePath(QStringLiteral("a.wav"));
        const QString mp3 = m_dir.filePath(QStringLiteral("Artist - Title.mp3"));
        QCOMPARE(testsupport::run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"),
                                                           QStringLiteral("44100"), QStringLiteral("-b"),
                                                           QStringLiteral("16"), wav, QStringLiteral("synth"),
                                                           QStringLiteral("1"), QStringLiteral("sine"),
                                                           QStringLiteral("440")}),
                 0);
        QCOMPARE(testsupport::run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("--tt"),
                                                            QStringLiteral("Title"), QStringLiteral("--ta"),
                                                            QStringLiteral("Artist"), QStringLiteral("--id3v2-only"),
                                                            wav, mp3}),
                 0);
        // The row below carries this id, which ties the host's entry to the stored record.
        const qint64 id = storeFile(mp3, QStringLiteral("Artist"), QStringLiteral("Title"), QStringLiteral("Album"));
        m_host.rows.push_back({mp3, id, QStringLiteral("Artist"), QStringLiteral("Title")});
        m_host.owner.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&m_host.owner));

        frmDetails* w = m_host.details.show(m_host);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QRect available = screen->availableGeometry();
        // frameGeometry() includes the title bar and borders, geometry() does not. Were the two
        // equally high, the next check would pass without counting a frame.
        QVERIFY2(w->frameGeometry().height() > w->geometry().height(), "the screen draws no window frames");
        QVERIFY2(available.contains(w->frameGeometry()),
                 qPrintable(rectText(w->frameGeometry()) + QStringLiteral(" on ") + rectText(available)));
        for (QPushButton* b : {w->cmdOK, w->cmdEdit, w->cmdSave, w->cmdCancel}) {
            // pos() would be relative to the parent; mapping the button's own corner gives screen
            // coordinates that can be compared with the available area.
            const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
            QVERIFY2(available.contains(onScreen), qPrintable(b->objectName() + QLatin1Char(' ') + rectText(onScreen)));
            // Lying on the screen is not enough: a button squeezed below its size hint would cut
            // its text.
            QVERIFY(b->width() >= b->sizeHint().width());
        }
        // Fields keep room for their text.
        for (QLineEdit* e : {w->txtPath, w->txtInterpret, w->txtTitle, w->txtAlbum, w->txtGenre, w->txtYear})
            QVERIFY2(e->height() >= e->minimumSizeHint().height(), qPrintable(e->objectName()));
        QVERIFY(w->txtComment->height() >= 2 * w->txtComment->fontMetrics().height());

        const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(shots);
        QVERIFY(w->grab().save(shots + QStringLiteral("/frmDetails-800x600.png")));
        w->close();
        // Deletions asked for with deleteLater() wait for the event loop; this carries them out
        // before the test returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// An offscreen screen of 800x600 whose windows have frames, set up before Qt starts.
int main(int argc, char** argv)
{
    testsupport::TestHome home;
    const QString config = home.home() + QStringLiteral("/screen-800x600.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"windowFrameMargins": true, "screens": [{"name": "small", "x": 0, "y": 0,
                      "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return 1;
    // Closing flushes the text to disk, where the offscreen plugin reads it while QApplication is
    // built.
    file.close();
    qputenv("QT_QPA_PLATFORM", QFile::encodeName(QStringLiteral("offscreen:configfile=") + config));
    QApplication app(argc, argv);
    const StoreOwner programStore;
    DetailsScreenTest tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_detailsscreen.moc"
