/*
 * Finds the working database in the user's documents folder, copying it from the program folder
 * when it is absent, and opens it. Both public functions return only on success; otherwise they
 * show a message and end the program through AppShutdown, so callers need no error path.
 */
#include "core/DatabaseSetup.h"
#include "core/Globals.h"
#include "core/MainModule.h"
#include "core/Resources.h"
#include "core/Startup.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
bool makeWorkingCopy(const QString& folder, const QString& file)
{
    QDir dir(folder);
    // A missing documents folder is made as the desktop would; an unusable one fails.
    if (!dir.exists() && !QDir().mkpath(folder))
        return false;
    QString templ = platform::programFolder();
    if (!templ.endsWith(QLatin1Char('/')))
        templ += QLatin1Char('/');
    templ += QStringLiteral("Vellomar.mdb");
    if (!QFileInfo(templ).isFile())
        return false;
    // Copy under a temporary name and rename, so a crash never leaves half a store.
    const QString partial = file + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a .part file left by an interrupted run would block every
    // later attempt.
    QFile::remove(partial);
    if (!QFile::copy(templ, partial))
        return false;
    // The copy takes over the template's permissions, which may be read-only in an installed
    // program; the store needs write access for its owner.
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    // QFile::rename refuses an existing target, so a store that has appeared meanwhile is kept and
    // the copy dropped.
    if (!QFile::rename(partial, file)) {
        QFile::remove(partial);
        return false;
    }
    return QFileInfo(file).isFile();
}
} // namespace

QString GetDatabasePath()
{
    QString documents = GetSpecialFolderPath(CSIDL_PERSONAL);
    // A path equal to resource text 416 or a relative one counts as no documents folder; a
    // relative one would depend on the current directory.
    const bool haveDocuments = documents != GetResString(416) && QDir::isAbsolutePath(documents);
    if (!documents.endsWith(QLatin1Char('/')))
        documents += QLatin1Char('/');
    const QString folder = documents + QStringLiteral("Vellomar Database/");
    const QString file = documents + QStringLiteral("Vellomar Database/Vellomar.mdb");
    if (haveDocuments && QFileInfo(file).isFile())
        return file;
    if (haveDocuments && makeWorkingCopy(folder, file))
        return file;
    platform::msgBox(GetResString(440) + QStringLiteral("\r\n") + GetResString(441) + QStringLiteral("\r\n")
                         + GetResString(442),
                     platform::MsgIcon::Critical, platform::MsgButtons::OK, GetResString(443));
    AppShutdown();
}

void OpenDbConnection(const QString& path)
{
    G().ConnectionString = QStringLiteral("Data Source=") + path;
    auto connection = std::make_unique<platform::DbConnection>();
    QString why;
    if (connection->open(path, &why)) {
        G().DbConnection = std::move(connection);
        return;
    }
    // Whichever button is pressed, the program ends.
    platform::msgBox(GetResString(433) + QStringLiteral("\r\n") + GetResString(434) + QStringLiteral("\r\n")
                         + GetResString(435) + GetResString(436),
                     platform::MsgIcon::Critical, platform::MsgButtons::OKCancel, GetResString(437));
    AppShutdown();
}
