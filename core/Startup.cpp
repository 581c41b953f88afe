/*
 * Brings the program up in a fixed order and takes it down again. Main checks the toolkit version,
 * opens the database, creates the tag object and shows the main window before it repairs
 * categories and fills list and tree, because the repair works through Db() and reports in the
 * window's panel. The window pointer and the replaceable terminator are the state these functions
 * share. A failed check or a standard exception leads to AppShutdown, which releases the shared
 * objects before the process ends.
 */
#include "core/ErrorReport.h"
#include "core/Startup.h"
#include "categories/CategoryStore.h"
#include "core/DatabaseGuard.h"
#include "core/DatabaseSetup.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "core/MainWindowInterface.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "core/TagObject.h"
#include "core/frmSplash.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/QtTranslations.h"
#include "platform/VersionProvider.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
MainWindowInterface* g_mainWindow = nullptr;

// The function-local static is built on first use, so a replacement can be set at any time. _exit
// runs no atexit handlers or static destructors, so the stdio buffers are flushed by hand first.
std::function<void()>& terminator()
{
    static std::function<void()> t = [] {
        std::fflush(nullptr);
        ::_exit(0);
    };
    return t;
}

QString shortestNumber(float value)
{
    // Gives up to seven significant digits without trailing zeros, so a width of 1920 becomes
    // "1920"; from 10000000 on the text would switch to exponent form.
    return QString::number(double(value), 'g', 7);
}
} // namespace

MainWindowInterface* mainWindow()
{
    return g_mainWindow;
}

void setProcessTerminator(std::function<void()> terminate)
{
    terminator() = std::move(terminate);
}

// The three outputs are written only on success; on false they keep the caller's values.
bool GetIEVersion(unsigned& major, unsigned& minor, unsigned& build)
{
    const std::optional<platform::ShellVersion> v = platform::versionProvider().shellVersion();
    if (!v)
        return false;
    major = v->major;
    minor = v->minor;
    build = v->build;
    return true;
}

void RepairDuplicateCategories()
{
    MainWindowInterface* w = g_mainWindow;
    if (w)
        w->setPanelText(QStringLiteral("Scanning"), GetResString(TextId::CheckingDatabase));
    // Lets the panel text appear before the query keeps this thread busy.
    QCoreApplication::processEvents();
    // Names that differ only in letter case count as one name; one duplicate goes per start.
    CategoryStore store(Db());
    const std::vector<qint64> duplicates = store.duplicateCategoryIds();
    if (duplicates.empty())
        return;
    if (w)
        w->setPanelText(QStringLiteral("Scanning"), GetResString(TextId::RepairingDatabase));
    QCoreApplication::processEvents();
    store.deleteCategories(duplicates);
}

void releaseSharedObjects()
{
    releaseGlobals();
    releaseDatabaseLock();
}

void releaseSharedObjectsAtExit()
{
    // The static initialiser runs once, so repeated calls still register a single handler.
    static const bool registered = [] { return std::atexit([] { releaseSharedObjects(); }) == 0; }();
    if (!registered)
        qWarning("Vellomar: the database may not be closed in order at the end");
}

void AppShutdown()
{
    releaseSharedObjects();
    terminator()();
    // A terminator that returns still must not let the caller go on.
    throw ShutdownRequested{};
}

void Main(const MainWindowFactory& makeMainWindow)
{
    G().TreeLoaded = false;
    // Qt's own texts in the messages of the start already.
    platform::useQtTranslations(readSetting(Setting::Language));
    try {
        unsigned major = 0, minor = 0, build = 0;
        if (!GetIEVersion(major, minor, build)) {
            platform::msgBox(GetResString(TextId::ToolkitTooOld) + QStringLiteral("\r\n") + GetResString(TextId::ToolkitInstallLatest), platform::MsgIcon::Critical,
                             platform::MsgButtons::OK, GetResString(TextId::ToolkitNotFoundTitle));
            AppShutdown();
        }
        // The lowest version accepted is 5.5: 5.4 is refused, 5.5 and 6.0 pass. The build number
        // only appears in the message.
        if (major < 5 || (major == 5 && minor < 5)) {
            platform::msgBox(GetResString(TextId::ToolkitTooOld) + QStringLiteral("\r\n") + GetResString(TextId::ToolkitVersionPrefix) + QString::number(major)
                                 + QLatin1Char('.') + QString::number(minor) + QLatin1Char('.') + QString::number(build)
                                 + QLatin1Char('.'),
                             platform::MsgIcon::Critical, platform::MsgButtons::OK, GetResString(TextId::ToolkitOutdatedTitle));
            AppShutdown();
        }

        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize size = screen->size();
            G().ScreenSize = shortestNumber(float(size.width())) + QLatin1Char('x') + shortestNumber(float(size.height()));
        }

        G().SuppressReload = true;
        G().PlayerOpen = false;

        const QString path = GetDatabasePath();
        OpenDbConnection(path);

        G().ID3v2Object = createTagObject();

        g_mainWindow = makeMainWindow();
        g_mainWindow->showMainWindow();
        showSplash(g_mainWindow->widget());
        QCoreApplication::processEvents();

        RepairDuplicateCategories();
        if (!G().LoadOverSearch)
            g_mainWindow->LoadDatabase(QString());
        g_mainWindow->LoadTree();
        QCoreApplication::processEvents();
        G().SuppressReload = false;
        g_mainWindow->setPanelText(QStringLiteral("Scanning"), GetResString(TextId::Ready));
    } catch (const ShutdownRequested&) {
        // An AppShutdown inside the try can leave by this exception; it goes on to the caller
        // without an error box or a second shutdown.
        throw;
    } catch (const std::exception&) {
        showError(currentError());
        AppShutdown();
    }
}
