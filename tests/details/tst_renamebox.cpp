// The real message box of a refused batch rename stays on an 800x600 screen, OK button
// included, however many clashes there are and however long their folders and names.
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "FileCommandsFixture.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "details/frmFilesName.h"
#include "platform/DialogService.h"

using namespace filecommands;

// Provokes a refused batch rename and measures the message box that reports it. The test creates
// files whose names without brackets are already taken, then opens the rename window through the
// menu command. Since modal windows run their own event loops, two repeating timers do the
// clicking: opener works the rename window, and closer measures the box and presses OK. Control
// then returns through the save click and the menu command to the checks at the end.
class RenameBoxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { writeSetting(Setting::Language, QStringLiteral("GER")); }
    void cleanup() { closeDb(); }

    void refusalFitsASmallScreen_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("nameChars");
        QTest::addColumn<int>("files");
        QTest::newRow("three clashes") << QString() << 10 << 3;
        QTest::newRow("many clashes") << QString() << 10 << 24;
        // Names of 250 bytes in a folder 300 characters deep, without a blank to break at.
        QTest::newRow("long names, deep folder") << QStringLiteral("%1/%1/%1/%1/%1/").arg(QString(58, QLatin1Char('d')))
                                                 << 240 << 25;
    }
    void refusalFitsASmallScreen()
    {
        QFETCH(QString, folder);
        QFETCH(int, nameChars);
        QFETCH(int, files);
        Session s;
        QVERIFY(QDir().mkpath(s.path(folder)));
        QStringList names;
        for (int i = 0; i < files; ++i) {
            // File 7 with 10 characters gives "007xxxxxxx". The number keeps the stems distinct,
            // so the new names clash with files on disk and not with one another.
            const QString stem = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')).leftJustified(nameChars, QLatin1Char('x'));
            names << folder + stem + QStringLiteral("(x).mp3");
            if (i == 0)
                QVERIFY(makeMp3(s.path(names[0])));
            else
                QVERIFY(QFile::copy(s.path(names[0]), s.path(names.last())));
            // This file holds the name that removing "(x)" would produce, so each entry of the
            // batch has a clash.
            QFile taken(s.path(folder + stem + QStringLiteral(".mp3")));
            QVERIFY(taken.open(QIODevice::WriteOnly));
        }
        s.open(names);
        s.select(names);
        QCOMPARE(int(s.grid().selectedRows().count()), files);

        // The real service is needed to get a real QMessageBox to measure. The one in place before
        // is kept and put back after the command returns.
        auto previous = platform::setDialogService(std::make_unique<platform::QtDialogService>());
        QRect box, screen;
        QString text;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The timer keeps firing, so a box already measured is left alone.
            if (!m || !box.isNull())
                return;
            // Geometry and text are copied before the click on OK, which ends the box. The frame
            // is included, because a title bar off the screen would count as not fitting.
            box = m->frameGeometry();
            screen = m->screen()->availableGeometry();
            text = m->text();
            QTest::mouseClick(m->button(QMessageBox::Ok), Qt::LeftButton);
        });
        bool ran = false;
        QTimer opener;
        QObject::connect(&opener, &QTimer::timeout, [&] {
            auto* f = qobject_cast<frmFilesName*>(QApplication::activeModalWidget());
            // The timer goes on ticking inside the nested loops; ran keeps the clicks from being
            // repeated.
            if (!f || ran)
                return;
            ran = true;
            QTest::mouseClick(f->cmdRemoveBrakets, Qt::LeftButton);
            // The closer has to be running before the save click, because the box opens within
            // that click.
            closer.start(20);
            QTest::mouseClick(f->cmdSave, Qt::LeftButton);
            f->close();
        });
        opener.start(20);
        s.choose("mnuEditFilename");
        platform::setDialogService(std::move(previous));
        QVERIFY(ran);
        QVERIFY(!box.isNull());
        // The size limit only means something on a screen of this size, so the screen itself is
        // checked first.
        QCOMPARE(screen.size(), QSize(800, 600));
        QVERIFY2(screen.contains(box), qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                                      .arg(box.width()).arg(box.height()).arg(box.x()).arg(box.y())));
        QVERIFY(text.startsWith(GetResString(TextId::RenameNamesTaken)));
        // A refused batch renames nothing: the old names are all still there.
        for (const QString& n : names)
            QVERIFY(QFile::exists(s.path(n)));
    }
};

VELLOMAR_TEST_MAIN(RenameBoxTest)
#include "tst_renamebox.moc"
