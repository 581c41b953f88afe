#include "store/DatabaseSetup.h"
#include "store/CategoryStore.h"
#include "core/DatabaseGuard.h"
#include "core/Globals.h"
#include "core/MainModule.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "core/AppLifetime.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/SpecialFolders.h"
#include "store/FileStore.h"
#include "store/RenameJournal.h"
#include "store/Schema.h"
#include "platform/FailureLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
bool makeFolder(const QString& folder)
{
    // A missing documents folder is made as the desktop would; an unusable one fails.
    return QDir(folder).exists() || QDir().mkpath(folder);
}

bool makeWorkingCopy(const QString& file)
{
    // The journal of a store the user moved away must not be applied to the new copy.
    const QStringList moved = moveOrphanedJournalsAside(file);
    for (const QString& name : moved)
        platform::logFailure("database", QStringLiteral("a journal without its database was moved aside to %1").arg(name));
    QString templ = platform::programFolder();
    if (!templ.endsWith(QLatin1Char('/')))
        templ += QLatin1Char('/');
    templ += QStringLiteral("Vellomar.mdb");
    if (!QFileInfo(templ).isFile())
        return false;
    // Copy under a temporary name and rename, so a crash never leaves half a store.
    const QString partial = file + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(templ, partial))
        return false;
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    if (!QFile::rename(partial, file)) {
        QFile::remove(partial);
        return false;
    }
    return QFileInfo(file).isFile();
}

[[noreturn]] void notWritable(Writability how, const QString& file)
{
    const int what = how == Writability::FolderReadOnly ? TextId::DatabaseFolderReadOnly : TextId::DatabaseFileReadOnly;
    const QString where = how == Writability::FolderReadOnly ? QFileInfo(file).absolutePath() : file;
    platform::msgBox(GetResString(what) + QStringLiteral("\r\n") + where + QStringLiteral("\r\n")
                         + GetResString(TextId::DatabaseWritableWhatToDo),
                     platform::MsgIcon::Critical, platform::MsgButtons::OK, GetResString(TextId::DatabaseNotWritableTitle));
    AppShutdown();
}

// The file at the database's place cannot be used and is left as it is: the user is told
// which file and what to do, and the program ends.
[[noreturn]] void unusableDatabasePath(int what, const QString& path, int whatToDo)
{
    platform::msgBox(GetResString(what) + QStringLiteral("\r\n") + path + QStringLiteral("\r\n") + GetResString(whatToDo),
                     platform::MsgIcon::Critical, platform::MsgButtons::OK, GetResString(TextId::DatabaseCannotOpenTitle));
    AppShutdown();
}

// One program per database: a second start says so and ends.
void lockDatabase(const QString& file)
{
    switch (takeDatabaseLock(file)) {
    case DatabaseLockResult::Taken:
        return;
    case DatabaseLockResult::HeldByOtherInstance:
        platform::msgBox(GetResString(TextId::AlreadyRunning) + QStringLiteral("\r\n") + file + QStringLiteral("\r\n")
                             + GetResString(TextId::AlreadyRunningWhatToDo),
                         platform::MsgIcon::Information, platform::MsgButtons::OK, GetResString(TextId::AlreadyRunningTitle));
        AppShutdown();
    case DatabaseLockResult::CannotCreate:
        notWritable(Writability::FolderReadOnly, file);
    }
}
} // namespace

QString GetDatabasePath()
{
    QString documents = GetSpecialFolderPath(CSIDL_PERSONAL);
    const bool haveDocuments = documents != GetResString(TextId::NotDefined) && QDir::isAbsolutePath(documents);
    if (!documents.endsWith(QLatin1Char('/')))
        documents += QLatin1Char('/');
    const QString folder = documents + QStringLiteral("Vellomar Database/");
    const QString file = documents + QStringLiteral("Vellomar Database/Vellomar.mdb");
    if (haveDocuments && makeFolder(folder)) {
        // Taken before the copy, so two first starts at once do not copy over each other.
        lockDatabase(file);
        const QFileInfo info(file);
        if (info.isFile())
            return file;
        // A folder (or a device, a socket, ...) of that name is the user's; no copy goes over it.
        if (info.exists())
            unusableDatabasePath(TextId::DatabasePathNotAFile, file, TextId::DatabaseMovePathAside);
        if (makeWorkingCopy(file))
            return file;
    }
    platform::msgBox(GetResString(TextId::DatabaseInitError) + QStringLiteral("\r\n") + GetResString(TextId::ContactAdministrator) + QStringLiteral("\r\n")
                         + GetResString(TextId::ProgramWillExit),
                     platform::MsgIcon::Critical, platform::MsgButtons::OK, GetResString(TextId::ProgramWillExitTitle));
    AppShutdown();
}

void OpenDbConnection(const QString& path)
{
    // A store that cannot be written fails later in every write; say so once, in plain words.
    if (const Writability w = databaseWritability(path); w != Writability::Writable)
        notWritable(w, path);
    auto connection = std::make_unique<platform::DbConnection>();
    QString why;
    platform::DbConnection::OpenFailure failure = platform::DbConnection::OpenFailure::None;
    if (openStore(*connection, path, &why, &failure)) {
        try {
            FileStore::ensureUniquePaths(*connection);
        } catch (const platform::DbError& e) {
            // The program works without this housekeeping; the next start tries again.
            platform::logFailure("stored paths not made unique", e.message());
        }
        try {
            FileStore::dropUnusedIndexes(*connection);
        } catch (const platform::DbError& e) {
            platform::logFailure("unused indexes not dropped", e.message());
        }
        // Before anything reads the files: a rename a killed program left half done is
        // finished or forgotten now.
        try {
            RenameJournal::ensureTable(*connection);
            RenameJournal(*connection).settle();
        } catch (const platform::DbError& e) {
            // The journal keeps them; they are settled at a later start.
            platform::logFailure("unfinished renames not settled", e.message());
        }
        try {
            CategoryStore::dropUnusedIndexes(*connection);
        } catch (const platform::DbError& e) {
            platform::logFailure("unused index of the entries not dropped", e.message());
        }
        adoptDb(std::move(connection));
        releaseSharedObjectsAtExit();
        return;
    }
    // The messages below name the file; the log keeps the database's own words.
    platform::logFailure("the database was not opened", why);
    if (failure == platform::DbConnection::OpenFailure::NotAStore)
        unusableDatabasePath(TextId::DatabaseNotAStore, path, TextId::DatabaseMoveFileAside);
    platform::msgBox(GetResString(TextId::DriverTooOld) + QStringLiteral("\r\n") + GetResString(TextId::DriverStoreVersion) + QStringLiteral("\r\n")
                         + GetResString(TextId::DriverStorePart) + GetResString(TextId::DriverStoreSeparate),
                     platform::MsgIcon::Critical, platform::MsgButtons::OKCancel, GetResString(TextId::CannotAccessDatabase));
    AppShutdown();
}
