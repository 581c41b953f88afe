/*
 * Opens the main window over a store of the test's own and measures which parts of its bars are
 * cut off. freshState comes before the window functions, since it opens the database and sets the
 * globals they work with. The two settings helpers open the program's INI file directly through
 * QSettings, so they see what was really stored.
 */
#include "WindowFixture.h"
#include "support/MainWindowFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include "core/Globals.h"
#include "core/Registry.h"
#include "mainwindow/FileListFixture.h"
#include "mainwindow/MainBars.h"
#include "mainwindow/frmMain.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

using testsupport::control;

namespace windowtest {

void clearSettings()
{
    QSettings s(platform::SettingsStore::filePath(kAppPath), QSettings::IniFormat);
    s.clear();
    s.sync();
}

QString storedSetting(const QString& key, bool* present)
{
    QSettings s(platform::SettingsStore::filePath(kAppPath), QSettings::IniFormat);
    s.beginGroup(kSection);
    // Tells a missing key from one stored with empty text, which the returned string alone may not
    // show.
    if (present)
        *present = s.contains(key);
    return s.value(key).toString();
}

void freshState()
{
    resetGlobals();
    testsupport::openFreshDatabase(QDir::homePath() + QStringLiteral("/window.mdb"));
    const QSize size = QGuiApplication::primaryScreen()->size();
    G().ScreenSize = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    G().SuppressReload = true;
}

std::unique_ptr<frmMain> loadedWindow()
{
    auto w = std::make_unique<testsupport::OwnedMainWindow>();
    w->showMainWindow();
    // A window that is not exposed in time only gives a warning, and the test goes on.
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("main window not exposed");
    QCoreApplication::processEvents();
    return w;
}

std::unique_ptr<frmMain> windowWithLargeCounts(const QString& language)
{
    // Stored before the window is made, so that it starts in this language.
    SaveSettingReg(kAppPath, kSection, QStringLiteral("Language"), language);
    // Each size is 1048576 * 2500 = 2621440000 bytes, more than a 32-bit int holds, hence the LL.
    // The running number keeps the 40 paths distinct.
    for (int i = 0; i < 40; ++i)
        fixture::addFile({.artist = QStringLiteral("Artist %1").arg(i), .title = QStringLiteral("Title %1").arg(i),
                          .size = 1048576LL * 2500});
    auto w = loadedWindow();
    w->LoadDatabase(QString());
    QCoreApplication::processEvents(); // the status bar lays out its panels again
    return w;
}

QStringList cutBars(const frmMain& window)
{
    QStringList cut;
    const KeyedToolBar* toolbar = control<KeyedToolBar>(window, "Toolbar1");
    for (const QWidget* part :
         control<QWidget>(window, "FilterRow")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // mapTo needs the toolbar to be an ancestor of the part. The whole rectangle must fit: a
        // control at x 380, 40 wide, is cut in a toolbar 400 wide.
        const QRect inToolbar(part->mapTo(toolbar, QPoint(0, 0)), part->size());
        if (part->isVisible() && !toolbar->rect().contains(inToolbar))
            cut << part->objectName();
    }
    const KeyedStatusBar* statusBar = control<KeyedStatusBar>(window, "StatusBar");
    for (const QString& key : statusBar->keys()) {
        const QLabel* panel = statusBar->panel(key);
        if (key != QLatin1String("Scanning")
            && panel->contentsRect().width() < panel->fontMetrics().horizontalAdvance(panel->text()))
            cut << QStringLiteral("%1 \"%2\": %3 px for %4 px")
                       .arg(key, panel->text())
                       .arg(panel->contentsRect().width())
                       .arg(panel->fontMetrics().horizontalAdvance(panel->text()));
    }
    return cut;
}

void saveScreenshot(frmMain& window, const QString& name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    // Saving a picture does not create folders, so the path is made first.
    QDir().mkpath(dir);
    // The image format follows from the suffix of the name, so the name needs one.
    window.grab().save(dir + QLatin1Char('/') + name);
}

} // namespace windowtest
