// The new category from the player's list: the dialog, its refusals and the player's button.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "store/CategoryStore.h"
#include "categories/frmCategoryName.h"
#include "core/Globals.h"
#include "core/MainWindowInterface.h"
#include "core/Registry.h"
#include "platform/Database.h"
#include "ui/PictureButton.h"
#include "player/PlayListModel.h"
#include "player/frmPlayer.h"
#include "player/PlayerWindow.h"
#include "support/FakeMediaBackend.h"
#include "support/TestSupport.h"

namespace {

// Stores a file row with a fixed length of 60 and returns its id, which has to be fetched right
// after the insert. In the fresh database of each test the first file gets id 1 and the second id
// 2, and the expected strings below depend on that.
qint64 storeFile(const QString& path)
{
    Db().execute(QStringLiteral("Insert into Files (Name, Path, Length) values (?, ?, 60)"),
                 {QFileInfo(path).fileName(), path});
    return Db().lastInsertId();
}

// Each category by id as "name: File_id@position ...".
QStringList categories()
{
    // A category with files 1 and 2 becomes "Drei: 1@1 2@2", an empty one just "Leer:". Ordering
    // by id puts the category made in init() first and the new ones behind it in the order of
    // their creation.
    QStringList out;
    for (const auto& c : Db().query(QStringLiteral("Select Category_id, Category from Categories order by Category_id"))) {
        QString line = c.at(1).toString() + QLatin1Char(':');
        for (const auto& e : Db().query(QStringLiteral("Select File_id, [Position], Parent, Filename from FileCategories "
                                                       "where Category_id = ? order by [Position]"),
                                        {c.at(0)})) {
            line += QStringLiteral(" %1@%2").arg(e.at(0).toLongLong()).arg(e.at(1).toLongLong());
            // Parent is expected to repeat the category's name. A different value is added to the
            // line, so the comparison in the test fails and shows it.
            if (e.at(2).toString() != c.at(1).toString())
                line += QStringLiteral("(parent %1)").arg(e.at(2).toString());
        }
        out << line;
    }
    return out;
}

// Types text key by key, umlauts included (keyClicks knows only ASCII keys).
void typeInto(QWidget* w, const QString& text)
{
    // The text travels in the event itself, which is what a line edit inserts, so the key code can
    // stay unknown.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

// Tests the dialog through its widgets and judges it by what reaches the database. init() gives
// each test two known files and the empty category "Über Rock"; open(), type() and finish() then
// act as the user, categories() reads the result and script tells which messages were shown. The
// last test reaches the same dialog through the player's button instead of open().
class CategoryNameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::DialogScript> dialogs;
    // Points into the object owned by dialogs and is valid between init() and cleanup().
    testsupport::ScriptedDialogs* script = nullptr;
    std::unique_ptr<frmCategoryName> dialog;
    // Counts the calls of the callback given to the dialog, which is expected once for a stored
    // category and not at all for a refused one.
    int rebuilds = 0;
    qint64 one = 0, two = 0;
    const QString p1 = QStringLiteral("/music/one.mp3"), p2 = QStringLiteral("/music/two.mp3");

    // Makes the dialog for the given list of paths and waits until it is on screen, since the
    // focus and the key events need a shown window. The callback refers to this test object, so
    // the dialog must not outlive it.
    void open(const QStringList& files)
    {
        dialog = std::make_unique<frmCategoryName>(nullptr, files, [this] { ++rebuilds; });
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // Clears the field before typing, so the name replaces what was there. With an empty name the
    // Delete key alone does the work and the field stays empty.
    void type(const QString& name)
    {
        dialog->txtCategoryName->setFocus();
        dialog->txtCategoryName->selectAll();
        QTest::keyClick(dialog->txtCategoryName, Qt::Key_Delete);
        typeInto(dialog->txtCategoryName, name);
    }

    // Clicks the real button instead of calling its handler, so a disabled or hidden button would
    // make the tests fail.
    void finish() { QTest::mouseClick(dialog->cmdFinish, Qt::LeftButton); }

private Q_SLOTS:
    // Runs before each test and each data row, so ids start at 1 again and no category of an
    // earlier row remains.
    void init()
    {
        resetGlobals();
        writeSetting(Setting::Language, QStringLiteral("GER"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/categoryname.mdb"));
        one = storeFile(p1);
        two = storeFile(p2);
        // The name that is already taken. It starts with an umlaut, so the duplicate test also
        // covers upper and lower case outside ASCII.
        CategoryStore(Db()).addCategory(QStringLiteral("Über Rock"));
        dialogs = std::make_unique<testsupport::DialogScript>();
        // The first star unwraps the unique_ptr, the second is the guard's own operator that
        // yields the scripted dialogs.
        script = &**dialogs;
        rebuilds = 0;
    }

    // Takes things down in the reverse order: the dialog goes while the database is still open,
    // and the database is closed before its file is removed.
    void cleanup()
    {
        dialog.reset();
        dialogs.reset();
        closeDb();
        QFile::remove(QDir::homePath() + QStringLiteral("/categoryname.mdb"));
    }

    void theDialogAsDesigned()
    {
        open({});
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Name der Kategorie..."));
        QCOMPARE(dialog->cmdFinish->text(), QStringLiteral("Fertigstellen..."));
        QCOMPARE(dialog->cmdCancel->text(), QStringLiteral("Abbrechen"));
        QVERIFY(dialog->txtCategoryName->text().isEmpty());
        QVERIFY(dialog->txtCategoryName->hasFocus());
        // Cancel stands to the left of Finish, without overlap.
        QVERIFY(dialog->cmdCancel->geometry().right() < dialog->cmdFinish->geometry().left());
        for (QWidget* c : {static_cast<QWidget*>(dialog->txtCategoryName), static_cast<QWidget*>(dialog->cmdFinish),
                           static_cast<QWidget*>(dialog->cmdCancel)}) {
            QVERIFY2(dialog->rect().contains(c->geometry()), qPrintable(c->objectName()));
            // A control lower than its size hint would cut off its text.
            QVERIFY2(c->height() >= c->sizeHint().height(), qPrintable(c->objectName()));
        }
        QVERIFY(!dialog->txtCategoryName->geometry().intersects(dialog->cmdFinish->geometry()));
        // A fixed tool window with a title and a close box only, wide enough for the whole title.
        const Qt::WindowFlags flags = dialog->windowFlags();
        // The window type shares its flag word with the hints, so it has to be masked out before
        // the comparison.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowTitleHint)
                && flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint) && !flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes are what makes the window fixed.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QFont titleFont = dialog->font();
        titleFont.setBold(true);
        // Measured in bold, as a title bar may use a heavier font than the dialog and needs more
        // room for the same text.
        QVERIFY2(dialog->width() >= QFontMetrics(titleFont).horizontalAdvance(dialog->windowTitle()) + 80,
                 qPrintable(QString::number(dialog->width())));
        // The picture goes to a screenshots folder next to the one holding the test program, which
        // is created if needed.
        const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(shots);
        QVERIFY(dialog->grab().save(shots + QStringLiteral("/frmCategoryName.png")));
    }

    void theListBecomesACategory_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty list") << "Leer" << QStringList{} << "Leer:";
        // An unknown path is left out without a gap in the positions: the third path of the list
        // gets position 2.
        QTest::newRow("second file unknown")
            << "Drei" << QStringList{p1, "/music/unknown.mp3", p2} << "Drei: 1@1 2@2";
        // Repeated files are kept, each with its own position, so the list is stored as it was
        // played and not as a set.
        QTest::newRow("same file twice") << "Doppelt" << QStringList{p2, p2, p1} << "Doppelt: 2@1 2@2 1@3";
        // Quotes in the name would break a statement put together from text; they have to arrive
        // in the database unchanged.
        QTest::newRow("punctuation") << "Rock 'n' Roll, \"live\" #1" << QStringList{p1}
                                     << "Rock 'n' Roll, \"live\" #1: 1@1";
        // Blanks around a name are stored as typed: "  Pop " followed by the colon gives "  Pop
        // :".
        QTest::newRow("blanks around a name") << "  Pop " << QStringList{p2} << "  Pop : 2@1";
    }

    void theListBecomesACategory()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        open(files);
        type(name);
        finish();
        QCOMPARE(script->countOf(QStringLiteral("message")), 0);
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(categories(), (QStringList{"Über Rock:", expected}));
        QCOMPARE(rebuilds, 1);
        QVERIFY(dialog->isVisible()); // Finish leaves the dialog open
    }

    // Each row gives the name typed and the message expected for it. A missing name is shown as
    // information, a duplicate as a critical message with another title.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::newRow("empty") << "" << "Bitte geben Sie einen Namen für die Kategorie ein!"
                               << "Fertigstellen nicht möglich" << int(platform::MsgIcon::Information);
        // As in the category editor, blanks alone are no name.
        QTest::newRow("blanks only") << "   " << "Bitte geben Sie einen Namen für die Kategorie ein!"
                                     << "Fertigstellen nicht möglich" << int(platform::MsgIcon::Information);
        // Differs from the stored "Über Rock" in the case of each letter, the umlaut included, and
        // still counts as taken.
        QTest::newRow("taken, other case") << "über ROCK" << "Es dürfen keine doppelten Einträge vorhanden sein!"
                                           << "Speichern abgebrochen" << int(platform::MsgIcon::Critical);
    }

    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(int, icon);
        open({p1});
        type(name);
        finish();
        QCOMPARE(script->countOf(QStringLiteral("message")), 1);
        const auto* asked = script->last(QStringLiteral("message"));
        QCOMPARE(asked->message.text, text);
        QCOMPARE(asked->message.title, title);
        QCOMPARE(int(asked->message.icon), icon);
        QCOMPARE(categories(), QStringList{"Über Rock:"});
        QCOMPARE(rebuilds, 0);
        QVERIFY(dialog->isVisible());
        // The refused name stays in the field, so the user can correct it.
        QCOMPARE(dialog->txtCategoryName->text(), name);

        // Enter shows the same message and closes the dialog.
        dialog->txtCategoryName->setFocus();
        // Enter differs from the Finish button in that it closes the dialog even after a refusal.
        // The script keeps counting, so the total is now 2.
        QTest::keyClick(dialog->txtCategoryName, Qt::Key_Return);
        QCOMPARE(script->countOf(QStringLiteral("message")), 2);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(categories(), QStringList{"Über Rock:"});
    }

    // The dialog stays open after storing, so the second click meets the category the first one
    // made. It is refused as a duplicate and the stored entry remains as it was.
    void twoFinishesWithOneName()
    {
        open({p1});
        type(QStringLiteral("Neu"));
        finish();
        finish();
        QCOMPARE(script->countOf(QStringLiteral("message")), 1);
        QCOMPARE(script->last(QStringLiteral("message"))->message.title, QStringLiteral("Speichern abgebrochen"));
        QCOMPARE(categories(), (QStringList{"Über Rock:", "Neu: 1@1"}));
        QVERIFY(dialog->isVisible());
    }

    // Uses the keypad's Enter, while refusals() uses Return; both keys have to work. The files are
    // given as p2, p1, so the result 2@1 1@2 shows that positions follow the list and not the ids.
    void enterStoresAndCloses()
    {
        open({p2, p1});
        type(QStringLiteral("Per Enter"));
        QTest::keyClick(dialog->txtCategoryName, Qt::Key_Enter);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(categories(), (QStringList{"Über Rock:", "Per Enter: 2@1 1@2"}));
        QCOMPARE(rebuilds, 1);
    }

    // A name typed in full and a list with a file are ready to be stored, so the unchanged
    // categories are due to Cancel alone.
    void cancelStoresNothing()
    {
        open({p1});
        type(QStringLiteral("Nie"));
        QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(categories(), QStringList{"Über Rock:"});
    }

    // The player's owner reloads the tree of the main window given to it, also one given after
    // the player was made; once that window took itself back, nothing is reloaded.
    void thePlayersButtonOpensIt()
    {
        struct Main final : MainWindowInterface {
            int treeLoads = 0;
            void showMainWindow() override { }
            QWidget* widget() override { return nullptr; }
            void setPanelText(const QString&, const QString&) override { }
            void LoadDatabase(const QString&) override { }
            void LoadTree() override { ++treeLoads; }
        } main;
        testsupport::FakeMediaGuard media;
        G().MainWindowOpen = true;
        PlayerWindow players;
        frmPlayer& player = players.show();
        QVERIFY(QTest::qWaitForWindowExposed(&player));
        // Given after show() on purpose: the player already exists and still has to reach this
        // window later.
        players.setMainWindow(&main);
        player.clearList();
        // Added in reverse order of their ids, so both categories below read 2@1 1@2.
        player.AddPlaylist(p2);
        player.AddPlaylist(p1);
        QVERIFY(player.cmdCreateCategory->isEnabled());
        auto createCategory = [&](const QString& name) {
            bool seen = false;
            // The timer has to be set before the click, because the click does not return while
            // the modal dialog is open. It fires inside the dialog's event loop, types the name
            // and closes the dialog with Return, which lets the click come back.
            QTimer::singleShot(0, this, [&] {
                auto* d = qobject_cast<frmCategoryName*>(QApplication::activeModalWidget());
                QVERIFY(d);
                seen = true;
                QCOMPARE(d->parentWidget(), &player);
                QTest::keyClicks(d->txtCategoryName, name);
                QTest::keyClick(d->txtCategoryName, Qt::Key_Return);
            });
            QTest::mouseClick(player.cmdCreateCategory, Qt::LeftButton);
            // If no dialog opened, the timer would not have run its checks by now, and the test
            // would go on without having tested anything.
            QVERIFY(seen);
        };
        createCategory(QStringLiteral("Aus dem Player"));
        QCOMPARE(categories(), (QStringList{"Über Rock:", "Aus dem Player: 2@1 1@2"}));
        // One stored category gives one reload of the tree.
        QCOMPARE(main.treeLoads, 1);

        players.forgetMainWindow(&main);
        createCategory(QStringLiteral("Ohne Hauptfenster"));
        QCOMPARE(categories(), (QStringList{"Über Rock:", "Aus dem Player: 2@1 1@2", "Ohne Hauptfenster: 2@1 1@2"}));
        // The category was stored without a main window, and the count stays at 1 because the
        // forgotten window is no longer called.
        QCOMPARE(main.treeLoads, 1);
        player.close();
    }
};

// Supplies the program's main function. The moc output is included after it because a class with
// Q_OBJECT that is defined in a source file needs its generated code in the same place.
VELLOMAR_TEST_MAIN(CategoryNameTest)
#include "tst_categoryname.moc"
