/*
 * Runs the program's start-up with a recording main window and captured dialogs, then checks what
 * it did. Main() receives a factory, and the window made there notes the calls that reach it, so
 * their order can be compared. Ending the process is turned into a ShutdownRequested exception,
 * which lets a refused start be caught and its message read. The tests share the globals, the
 * splash, the open database and the database file. The first three are cleared between tests,
 * while the file normally stays, so start-up can be run twice over the same data.
 */
#include <QApplication>
#include <QLabel>
#include <QtTest>

#include "core/Globals.h"
#include "core/MainWindowInterface.h"
#include "core/Registry.h"
#include "app/Startup.h"
#include "ui/frmSplash.h"
#include "platform/Database.h"
#include "platform/VersionProvider.h"
#include "support/TestSupport.h"

namespace {
// Records what start-up asks of the main window.
class RecordingMainWindow final : public MainWindowInterface {
public:
    QWidget window;
    QStringList calls;
    QStringList panelTexts;
    bool suppressDuringLoad = false;

    void showMainWindow() override
    {
        // Read at this moment because the flag changes during start-up: fullStartUpInOrder wants
        // it true here and false once Main() has returned.
        suppressDuringLoad = G().SuppressReload;
        calls << QStringLiteral("show");
        window.show();
    }
    QWidget* widget() override { return &window; }
    void adoptTagObject(std::shared_ptr<brantag::ID3v2> given) override
    {
        tag = std::move(given);
        calls << QStringLiteral("tag");
    }
    std::shared_ptr<brantag::ID3v2> tag;
    void setPanelText(const QString& key, const QString& text) override
    {
        if (key == QLatin1String("Scanning"))
            panelTexts << text;
    }
    void LoadDatabase(const QString& ids) override { calls << QStringLiteral("LoadDatabase(%1)").arg(ids); }
    void LoadTree() override { calls << QStringLiteral("LoadTree"); }
};

QString dbFile()
{
    return QDir::homePath() + QStringLiteral("/Documents/Vellomar Database/Vellomar.mdb");
}
} // namespace

class StartupTest : public QObject {
    Q_OBJECT
    RecordingMainWindow* m_window = nullptr;

    void runMain()
    {
        Main([this] {
            // Kept in the member before Main() goes on, so that cleanup() can delete the window
            // even if start-up throws later. If start-up stops before it calls the factory,
            // m_window stays null, and shellVersion checks exactly that.
            m_window = new RecordingMainWindow;
            return m_window;
        });
    }

private Q_SLOTS:
    // The throw takes the place of ending the process, which would end the test run too. It has to
    // pass through Main() and AppShutdown() to reach the checks that expect it.
    void initTestCase() { setProcessTerminator([] { throw ShutdownRequested{}; }); }

    // QtTest calls this before each test function and each data row. Without the second step, a
    // FixedVersion set by one row would still decide the next start-up.
    void init()
    {
        resetGlobals();
        platform::setVersionProvider(nullptr);
    }

    // The splash goes first, while its parent, the window's widget, still exists. A refused start
    // arrives here with a null window, and appShutdownReleasesTheSharedState with a database
    // already released, so the steps have to cope with nothing to do.
    void cleanup()
    {
        closeSplash();
        delete m_window;
        m_window = nullptr;
        closeDb();
    }

    void shellVersion_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("passes");
        // The limit is 5.5, with the major number deciding first: 4.9 fails though its 9 is above
        // 5, and 6.0 passes though its 0 is below 5. The rows 5.4 and 5.5 sit on either side of
        // the limit.
        QTest::newRow("5.4") << 5 << 4 << false;
        QTest::newRow("4.9") << 4 << 9 << false;
        QTest::newRow("5.5") << 5 << 5 << true;
        QTest::newRow("6.0") << 6 << 0 << true;
    }
    void shellVersion()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(bool, passes);
        platform::setVersionProvider(std::make_unique<testsupport::FixedVersion>(
            platform::ShellVersion{unsigned(major), unsigned(minor), 3790}));
        testsupport::DialogScript dialogs;
        if (passes) {
            runMain();
            QCOMPARE(dialogs->countOf(QStringLiteral("message")), 0);
            return;
        }
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, runMain());
        QCOMPARE(dialogs->asked.size(), 1);
        const platform::MessageRequest& m = dialogs->asked.at(0).message;
        QCOMPARE(m.text, QStringLiteral("Dieses Program benötigt mindestens Microsoft Internet Explorer 5.5!\r\n"
                                        "Sie verwenden die Version %1.%2.3790.")
                             .arg(major)
                             .arg(minor));
        QCOMPARE(m.title, QStringLiteral("Veraltete Version des Internet Explorers gefunden"));
        QCOMPARE(m.icon, platform::MsgIcon::Critical);
        QVERIFY(m_window == nullptr);
    }

    void shellVersionUnreadable()
    {
        platform::setVersionProvider(std::make_unique<testsupport::FixedVersion>(std::nullopt));
        testsupport::DialogScript dialogs;
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, runMain());
        QCOMPARE(dialogs->asked.at(0).message.title, QStringLiteral("Internet Explorer nicht gefunden"));
        QVERIFY(dialogs->asked.at(0).message.text.endsWith(
            QStringLiteral("\r\nBitte stellen Sie sicher, dass die neueste Version auf Ihrem System installiert ist.")));
    }

    void fullStartUpInOrder()
    {
        testsupport::DialogScript dialogs;
        runMain();
        QVERIFY(QFileInfo(dbFile()).isFile());
        QVERIFY(hasDb() && Db().isOpen());
        QVERIFY(m_window->tag);
        QVERIFY(m_window->suppressDuringLoad);
        QCOMPARE(m_window->calls, (QStringList{QStringLiteral("tag"), QStringLiteral("show"), QStringLiteral("LoadDatabase()"),
                                               QStringLiteral("LoadTree")}));
        QCOMPARE(m_window->panelTexts, (QStringList{QStringLiteral("Prüfe Datenbank..."), QStringLiteral("Bereit!")}));
        QVERIFY(!G().SuppressReload);
        QVERIFY(!G().PlayerOpen);
        QVERIFY(splashWindow());
        QCOMPARE(splashWindow()->parentWidget(), m_window->widget());
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QCOMPARE(G().ScreenSize, QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
    }

    void loadOverSearchLeavesTheListEmpty()
    {
        G().LoadOverSearch = true; // the main window's load sets it from the option
        runMain();
        QCOMPARE(m_window->calls, (QStringList{QStringLiteral("tag"), QStringLiteral("show"), QStringLiteral("LoadTree")}));
    }

    void duplicateCategoriesAreRepaired()
    {
        runMain();
        platform::DbConnection& db = Db();
        // The folded key is stored beside the name, as it is the key and not the spelling that
        // makes "Rock" and "ROCK" duplicates.
        auto addCategory = [&](const QString& name) {
            db.execute(QStringLiteral("INSERT INTO Categories (Category, CategoryKey) VALUES (?, ?)"),
                       {name, platform::foldKey(name)});
            return db.lastInsertId();
        };
        auto addEntry = [&](qint64 category, const QString& parent, int position) {
            db.execute(QStringLiteral("INSERT INTO FileCategories (File_id, Category_id, [Position], Parent, ParentKey, "
                                      "Filename, FilenameKey) VALUES (1, ?, ?, ?, ?, 'a.mp3', 'a.mp3')"),
                       {category, position, parent, platform::foldKey(parent)});
        };
        const qint64 first = addCategory(QStringLiteral("Rock"));
        const qint64 other = addCategory(QStringLiteral("Jazz"));
        const qint64 second = addCategory(QStringLiteral("ROCK")); // the same name to the store
        addEntry(first, QStringLiteral("Rock"), 1);
        addEntry(other, QStringLiteral("Jazz"), 1);
        // The duplicate gets two entries, which makes four in all. After the repair none refers to
        // second and two are left, so its entries are deleted with it and not moved over to first.
        addEntry(second, QStringLiteral("ROCK"), 1);
        addEntry(second, QStringLiteral("ROCK"), 2);
        // The steps of cleanup(), done by hand because the next start-up has to open the file
        // afresh within the same test. Otherwise m_window would be overwritten and the first
        // window lost.
        closeSplash();
        delete m_window;
        m_window = nullptr;
        closeDb();

        runMain();
        platform::DbConnection& again = Db();
        const platform::RecordSet cats = again.query(QStringLiteral("SELECT Category_id FROM Categories ORDER BY Category_id"));
        QCOMPARE(cats.RecordCount(), 2);
        QCOMPARE(cats.value(0, 0).toLongLong(), first);
        QCOMPARE(cats.value(1, 0).toLongLong(), other);
        QCOMPARE(again.query(QStringLiteral("SELECT count(*) FROM FileCategories WHERE Category_id = ?"), {second})
                     .value(0, 0)
                     .toInt(),
                 0);
        QCOMPARE(again.query(QStringLiteral("SELECT count(*) FROM FileCategories")).value(0, 0).toInt(), 2);
        QCOMPARE(m_window->panelTexts, (QStringList{QStringLiteral("Prüfe Datenbank..."),
                                                    QStringLiteral("Repariere Datenbank..."), QStringLiteral("Bereit!")}));
    }

    void failingRepairEndsWithAGenericReport()
    {
        runMain();
        // Takes away a column that start-up relies on. The error shows only at the next start-up,
        // and the database's own message then names CategoryKey.
        Db().execute(QStringLiteral("ALTER TABLE Categories RENAME COLUMN CategoryKey TO Broken"));
        closeSplash();
        delete m_window;
        m_window = nullptr;
        closeDb();
        testsupport::DialogScript dialogs;
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, runMain());
        QCOMPARE(dialogs->asked.size(), 1);
        const platform::MessageRequest& m = dialogs->asked.at(0).message;
        // The one error form, the database's own words kept for what has no plainer text.
        QCOMPARE(m.title, QStringLiteral("Error Nr. 3000"));
        QVERIFY2(m.text.startsWith(QStringLiteral("Die Datenbank meldet einen Fehler: ")), qPrintable(m.text));
        QVERIFY(m.text.contains(QStringLiteral("CategoryKey")));
        QVERIFY(m.text.endsWith(QLatin1Char('!')));
        QCOMPARE(m.icon, platform::MsgIcon::Exclamation);
        // The renamed column is stored in the file, which outlives the test, so the start-up of
        // the next test would fail on it too.
        QFile::remove(dbFile());
    }

    void appShutdownReleasesTheSharedState()
    {
        runMain();
        G().ExpandedNodes << QStringLiteral("Parent");
        QVERIFY_THROWS_EXCEPTION(ShutdownRequested, AppShutdown());
        // These checks run after the exception has left AppShutdown(), so the release cannot
        // depend on code that would follow the terminator.
        QVERIFY(!hasDb());
        QVERIFY(G().ExpandedNodes.isEmpty());
    }
};

VELLOMAR_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
