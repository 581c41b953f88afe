// The category list editor in its browse, new and edit states.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "store/CategoryStore.h"
#include "categories/frmEditTree.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "platform/Database.h"
#include "support/TestSupport.h"

namespace {
// Reads the rows as the list shows them, which lets a test compare the widget with the store
// separately.
QStringList listed(const frmEditTree& editor)
{
    QStringList names;
    for (int i = 0; i < editor.lstCategories->count(); ++i)
        names << editor.lstCategories->item(i)->text();
    return names;
}

void saveScreenshot(QWidget& window, const QString& name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    // Creates missing parent folders too and succeeds if the folder is already there.
    QDir().mkpath(dir);
    window.grab().save(dir + QLatin1Char('/') + name);
}

void clickRow(frmEditTree& editor, int row)
{
    // Item rectangles are relative to the viewport, so the click goes there and not to the list
    // widget. The row must exist.
    QListWidget* list = editor.lstCategories;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}
} // namespace

// Every test starts with the categories Rock (row 0, one entry) and Jazz (row 1) and an editor on
// screen in its browse state. Buttons are either clicked or their handlers called directly;
// results are read from the widgets, from a new CategoryStore and from the dialogs recorded in
// script().
class EditTreeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::DialogScript> dialogs;
    // Declared after the dialogs, so it is also destroyed before them if cleanup has not run.
    std::unique_ptr<frmEditTree> editor;
    // Counts the calls of the callback given to the editor in open().
    int rebuilds = 0;
    qint64 rock = 0, jazz = 0;

    void open()
    {
        // Without a parent widget the unique_ptr is the sole owner. The callback captures this
        // test object, which outlives the editor.
        editor = std::make_unique<frmEditTree>(nullptr, [this] { ++rebuilds; });
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    }

private Q_SLOTS:
    void init()
    {
        resetGlobals();
        writeSetting(Setting::Language, QStringLiteral("GER"));
        testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/edittree.mdb"));
        dialogs = std::make_unique<testsupport::DialogScript>();
        // The rows are written before open(), because the editor takes its list from the database
        // when it is made.
        CategoryStore store(Db());
        rock = *store.addCategory(QStringLiteral("Rock"));
        jazz = *store.addCategory(QStringLiteral("Jazz"));
        Db().execute(QStringLiteral("Insert into Files (Name, Path) values ('a.mp3', '/m/a.mp3')"));
        store.appendEntries(rock, {Db().lastInsertId()});
        rebuilds = 0;
        open();
    }

    void cleanup()
    {
        // The editor goes first, while the dialogs and the database it uses are still there.
        editor.reset();
        dialogs.reset();
        closeDb();
    }

    void opensInBrowseState()
    {
        QCOMPARE(editor->windowTitle(), QStringLiteral("Baum Verwaltung"));
        QCOMPARE(editor->Label1->text(), QStringLiteral("Kategorien"));
        QCOMPARE(editor->cmdSave->text(), QStringLiteral("Speichern"));
        // The list keeps the order in which the categories were added; sorted by name, Jazz would
        // come first.
        QCOMPARE(listed(*editor), (QStringList{"Rock", "Jazz"}));
        QVERIFY(editor->lstCategories->selectedItems().isEmpty());
        QVERIFY(!editor->txtEdit->isEnabled() && editor->txtEdit->text().isEmpty());
        QVERIFY(!editor->cmdSave->isEnabled() && editor->cmdNew->isEnabled());
        // Edit and Delete need a chosen row, and nothing is chosen at the start. The click below
        // enables both.
        QVERIFY(!editor->cmdEdit->isEnabled() && !editor->cmdDelete->isEnabled());
        clickRow(*editor, 1);
        QVERIFY(editor->cmdEdit->isEnabled() && editor->cmdDelete->isEnabled());
        saveScreenshot(*editor, QStringLiteral("edittree_browse.png"));
    }

    void editStateRenamesTheChosenCategory()
    {
        clickRow(*editor, 1);
        QTest::mouseClick(editor->cmdEdit, Qt::LeftButton);
        QVERIFY(editor->editMode());
        QCOMPARE(editor->txtEdit->text(), QStringLiteral("Jazz"));
        // The loaded name is selected whole, so the typing below replaces it. Without the
        // selection the result would be a mix of the old and the new name.
        QCOMPARE(editor->txtEdit->selectedText(), QStringLiteral("Jazz"));
        QVERIFY(editor->txtEdit->isEnabled() && editor->cmdSave->isEnabled());
        QVERIFY(!editor->cmdNew->isEnabled() && !editor->cmdEdit->isEnabled() && !editor->cmdDelete->isEnabled());
        saveScreenshot(*editor, QStringLiteral("edittree_edit.png"));
        QTest::keyClicks(editor->txtEdit, QStringLiteral("Cool Jazz"));
        QTest::keyClick(editor->txtEdit, Qt::Key_Return);
        QCOMPARE(listed(*editor), (QStringList{"Rock", "Cool Jazz"}));
        QVERIFY(!editor->txtEdit->isEnabled() && editor->txtEdit->text().isEmpty());
        // The renamed row stays selected, which is why Edit and Delete are available again at
        // once.
        QVERIFY(editor->cmdNew->isEnabled() && editor->cmdEdit->isEnabled() && editor->cmdDelete->isEnabled());
        QCOMPARE(CategoryStore(Db()).categoryName(rock), std::optional<QString>(QStringLiteral("Rock")));
        QCOMPARE(script()->asked.size(), 0);
    }

    void refusedSavesKeepTheState_data()
    {
        // True edits the Rock row, false enters a new name.
        QTest::addColumn<bool>("editRock");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString empty = QStringLiteral("Bitte geben Sie einen Namen ein!");
        const QString duplicate = QStringLiteral("Es dürfen keine doppelten Einträge vorhanden sein!");
        QTest::newRow("new, empty") << false << QString() << empty;
        QTest::newRow("new, blanks only") << false << QStringLiteral("   ") << empty;
        QTest::newRow("new, another case") << false << QStringLiteral("rOCK") << duplicate;
        // Saving the very same name is refused as a duplicate, while the same name in another case
        // is accepted (see the next test).
        QTest::newRow("edit, unchanged") << true << QStringLiteral("Rock") << duplicate;
        QTest::newRow("edit, another's name") << true << QStringLiteral("JAZZ") << duplicate;
    }

    void refusedSavesKeepTheState()
    {
        QFETCH(bool, editRock);
        QFETCH(QString, name);
        QFETCH(QString, message);
        const auto before = CategoryStore(Db()).categoryNames();
        if (editRock) {
            clickRow(*editor, 0);
            editor->cmdEdit_Click();
        } else {
            editor->cmdNew_Click();
        }
        editor->txtEdit->setText(name);
        editor->cmdSave->click();
        // Exactly one message per refused save; title, text and icon are checked on it.
        QCOMPARE(script()->asked.size(), 1);
        QCOMPARE(script()->last("message")->message.text, message);
        QCOMPARE(script()->last("message")->message.title, QStringLiteral("Speichern abgebrochen"));
        QCOMPARE(script()->last("message")->message.icon, platform::MsgIcon::Critical);
        QCOMPARE(CategoryStore(Db()).categoryNames(), before);
        // The editor stays in the state it was in, with the text untouched, so the name can be
        // corrected and saved again.
        QCOMPARE(editor->editMode(), editRock);
        QCOMPARE(editor->newMode(), !editRock);
        QVERIFY(editor->txtEdit->isEnabled() && editor->cmdSave->isEnabled());
        QCOMPARE(editor->txtEdit->text(), name);
    }

    void anotherCaseOfItsOwnNameIsAllowed()
    {
        clickRow(*editor, 0);
        editor->cmdEdit_Click();
        editor->txtEdit->setText(QStringLiteral("ROCK"));
        editor->cmdSave->click();
        QCOMPARE(script()->asked.size(), 0);
        QCOMPARE(CategoryStore(Db()).categoryName(rock), std::optional<QString>(QStringLiteral("ROCK")));
        // Rock has the only entry, so the first row is the one whose copy of the name must have
        // changed.
        QCOMPARE(Db().query(QStringLiteral("Select Parent from FileCategories")).value(0, 0).toString(),
                 QStringLiteral("ROCK"));
    }

    void onlyLettersDigitsAndBlanksCanBeTyped()
    {
        editor->cmdNew_Click();
        // Hyphen, apostrophe, umlaut and exclamation mark are dropped, which leaves Abc 1.
        QTest::keyClicks(editor->txtEdit, QStringLiteral("Ab-c'Ä 1!"));
        QCOMPARE(editor->txtEdit->text(), QStringLiteral("Abc 1"));
        QTest::keyClick(editor->txtEdit, Qt::Key_Backspace);
        // Escape must not close the window, as it would in a plain QDialog.
        QTest::keyClick(editor->txtEdit, Qt::Key_Escape);
        QVERIFY(editor->isVisible());
        QTest::keyClick(editor->txtEdit, Qt::Key_Enter);
        // Backspace took the 1 away, and the blank at the end is kept in the saved name.
        QCOMPARE(listed(*editor), (QStringList{"Rock", "Jazz", "Abc "}));
    }

    // Pasted text keeps only what could be typed, by Ctrl+V and by the box's own menu; a name
    // loaded for editing keeps its umlauts.
    void pastedTextIsFilteredLikeTypedText()
    {
        editor->cmdNew_Click();
        QTest::keyClicks(editor->txtEdit, QStringLiteral("Ab"));
        QGuiApplication::clipboard()->setText(QStringLiteral("x/\"Ä ö'1"));
        QTest::keyClick(editor->txtEdit, Qt::Key_V, Qt::ControlModifier);
        // Of the pasted text x, the first blank and 1 remain, added after Ab. The cursor ends
        // behind them, at 5.
        QCOMPARE(editor->txtEdit->text(), QStringLiteral("Abx 1"));
        QCOMPARE(editor->txtEdit->cursorPosition(), 5);

        QGuiApplication::clipboard()->setText(QStringLiteral("-C:d-"));
        editor->txtEdit->setCursorPosition(2);
        bool pasted = false;
        // Queued before the menu is asked for, so it runs once the menu is up, even if showing it
        // does not return until it closes. It writes to locals by reference, so the test must wait
        // for it below.
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            const QString shortcut = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
            QAction* paste = nullptr;
            // Paste is found by its object name or, failing that, by the shortcut at the end of
            // its label, because the wording depends on the language. Without a menu the loop has
            // nothing to go through and pasted stays false.
            for (QAction* a : menu ? menu->actions() : QList<QAction*>())
                if (a->objectName() == QLatin1String("edit-paste") || a->text().endsWith(QLatin1Char('\t') + shortcut))
                    paste = a;
            if (paste) {
                paste->trigger();
                pasted = true;
            }
            // Closed whether or not Paste was found, since an open popup would take the input
            // meant for the box.
            if (menu)
                menu->close();
        });
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), editor->txtEdit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(editor->txtEdit, &menuEvent);
        QTRY_VERIFY(pasted);
        // Cd is what remains of the pasted text, and it goes in at the cursor, position 2: Ab, Cd,
        // x 1.
        QCOMPARE(editor->txtEdit->text(), QStringLiteral("AbCdx 1"));
        QTest::keyClick(editor->txtEdit, Qt::Key_Enter);
        QCOMPARE(listed(*editor), (QStringList{"Rock", "Jazz", "AbCdx 1"}));

        CategoryStore(Db()).addCategory(QStringLiteral("Größte Hits"));
        // The open editor has already filled its list, so a new one is needed to show the category
        // just added.
        editor.reset();
        open();
        QVERIFY(editor->selectCategory(QStringLiteral("Größte Hits")));
        editor->cmdEdit_Click();
        // Moves the cursor to the end and drops the selection; with the whole name still selected,
        // the paste would replace it.
        editor->txtEdit->end(false);
        QGuiApplication::clipboard()->setText(QStringLiteral(" 2ü"));
        QTest::keyClick(editor->txtEdit, Qt::Key_V, Qt::ControlModifier);
        // Only the pasted ü is filtered out. The umlauts already in the box came with the loaded
        // name and must survive the paste.
        QCOMPARE(editor->txtEdit->text(), QStringLiteral("Größte Hits 2"));
    }

    void enterInTheListStartsANewNameAndAPressCancelsIt()
    {
        editor->lstCategories->setFocus();
        QTest::keyClick(editor->lstCategories, Qt::Key_Return);
        QVERIFY(editor->newMode() && editor->txtEdit->isEnabled());
        QTest::keyClicks(editor->txtEdit, QStringLiteral("Blues"));
        // A press in the list drops the name being typed without saving it and returns to the
        // browse state with that row chosen.
        clickRow(*editor, 0);
        QVERIFY(!editor->txtEdit->isEnabled() && editor->txtEdit->text().isEmpty());
        QVERIFY(editor->cmdEdit->isEnabled() && editor->cmdDelete->isEnabled() && !editor->cmdSave->isEnabled());
        QCOMPARE(CategoryStore(Db()).categoryNames(), (QStringList{"Rock", "Jazz"}));
    }

    void deleteTakesTheCategoryWithItsEntries()
    {
        // Does nothing without a selection, and asks nothing either.
        editor->cmdDelete_Click(); // nothing selected
        QCOMPARE(listed(*editor).size(), 2);
        // Put in by hand, as no tree is open here: deleting has to take the category's key out of
        // the list of open nodes.
        G().ExpandedNodes << QStringLiteral("CAT_Rock");
        clickRow(*editor, 0);
        QTest::mouseClick(editor->cmdDelete, Qt::LeftButton);
        QCOMPARE(listed(*editor), QStringList{"Jazz"});
        // The selection moves to the row that took the deleted one's place, so Edit stays
        // available.
        QCOMPARE(editor->lstCategories->selectedItems().value(0)->text(), QStringLiteral("Jazz"));
        QVERIFY(editor->cmdEdit->isEnabled());
        QCOMPARE(Db().query(QStringLiteral("Select count(*) from FileCategories")).value(0, 0).toInt(), 0);
        QVERIFY(G().ExpandedNodes.isEmpty());
        QCOMPARE(script()->asked.size(), 0);
    }

    void closingRebuildsTheTreeOnce()
    {
        editor->cmdNew_Click();
        editor->txtEdit->setText(QStringLiteral("Neu"));
        editor->cmdSave_Click();
        // Saving alone does not rebuild the tree; the callback runs once, on closing, after the
        // changes are stored.
        QCOMPARE(rebuilds, 0);
        editor->close();
        QCOMPARE(rebuilds, 1);
        QCOMPARE(CategoryStore(Db()).categoryNames(), (QStringList{"Rock", "Jazz", "Neu"}));
    }

private:
    // The first star takes the DialogScript out of the unique_ptr, the second is its own operator
    // giving the ScriptedDialogs. The pointer is good only between init and cleanup.
    testsupport::ScriptedDialogs* script() { return &**dialogs; }
};

VELLOMAR_TEST_MAIN(EditTreeTest)
#include "tst_edittree.moc"
