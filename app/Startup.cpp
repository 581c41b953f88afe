/*
 * Runs the start of the program in a fixed order: version check, screen size, database, tag
 * object, main window, repair of duplicate categories, then the fill of the tree. Progress goes to
 * the window's "Scanning" panel, with events processed in between so that the texts can be
 * painted. State for the rest of the program is set in G(), and the category repair needs the
 * connection that Main opens earlier. An exception ends the start through showError and
 * AppShutdown, except ShutdownRequested, which travels on to the caller.
 */
#include "app/Startup.h"
#include "core/ErrorReport.h"
#include "store/CategoryStore.h"
#include "core/DatabaseGuard.h"
#include "store/DatabaseSetup.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "core/MainWindowInterface.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "core/TagObject.h"
#include "ui/frmSplash.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/QtTranslations.h"
#include "platform/VersionProvider.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace {
QString shortestNumber(float value)
{
    // Seven significant digits without trailing zeros: a width of 1920 gives "1920", not
    // "1920.000".
    return QString::number(double(value), 'g', 7);
}
} // namespace

bool GetIEVersion(unsigned& major, unsigned& minor, unsigned& build)
{
    const std::optional<platform::ShellVersion> v = platform::versionProvider().shellVersion();
    // Without a version the three outputs keep what the caller put in them.
    if (!v)
        return false;
    major = v->major;
    minor = v->minor;
    build = v->build;
    return true;
}

void RepairDuplicateCategories(MainWindowInterface* w)
{
    if (w)
        w->setPanelText(QStringLiteral("Scanning"), GetResString(TextId::CheckingDatabase));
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
        // The minor number counts only for major 5: 5.0 is refused, 5.5 passes, and 6.0 passes
        // although its minor is below 5.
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

        // Held until the tree is filled, since the processEvents calls below already deliver
        // events to a window that is not filled yet.
        G().SuppressReload = true;
        G().PlayerOpen = false;

        const QString path = GetDatabasePath();
        OpenDbConnection(path);

        std::shared_ptr<brantag::ID3v2> tag = createTagObject();

        MainWindowInterface* const window = makeMainWindow();
        // Ownership is handed over here: `tag` is empty afterwards.
        window->adoptTagObject(std::move(tag));
        window->showMainWindow();
        showSplash(window->widget());
        QCoreApplication::processEvents();

        RepairDuplicateCategories(window);
        if (!G().LoadOverSearch)
            window->LoadDatabase(QString());
        window->LoadTree();
        QCoreApplication::processEvents();
        G().SuppressReload = false;
        window->setPanelText(QStringLiteral("Scanning"), GetResString(TextId::Ready));
    } catch (const ShutdownRequested&) {
        // Rethrown ahead of the general handler, so that a requested shutdown is not reported as
        // an error.
        throw;
    } catch (const std::exception&) {
        showError(currentError());
        AppShutdown();
    }
}
