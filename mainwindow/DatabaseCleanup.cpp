#include "mainwindow/DatabaseCleanup.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <vector>

#include "core/Globals.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "store/SelectionStore.h"
#include "platform/DialogService.h"
#include "platform/UiGuards.h"

bool storedFileMissing(const QString& path)
{
    if (path.isEmpty())
        return true;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) == 0)
        return !S_ISREG(st.st_mode);
    // Gone, a folder on the way gone, or a share that went away. Anything else (no
    // permission, an I/O error) says nothing about the file, so it stays.
    return errno == ENOENT || errno == ENOTDIR || errno == ESTALE || errno == ENODEV;
}

void DatabaseCleanup::mnuCleanDatabase_Click()
{
    const QString text = GetResString(TextId::CleanupNetworkDrives) + QStringLiteral("\r\n") + GetResString(TextId::CleanupAlsoRemoved) + QStringLiteral("\r\n\r\n")
                         + GetResString(TextId::CleanupContinue);
    if (platform::msgBox(text, platform::MsgIcon::Information, platform::MsgButtons::YesNo, GetResString(TextId::CleanupTitle),
                         m_host.window)
        != platform::MsgResult::Yes)
        return;
    CleanDatabase();
}

int DatabaseCleanup::CleanDatabase()
{
    const QString scanning = QStringLiteral("Scanning");
    platform::WaitCursor wait;
    m_host.panel(scanning, GetResString(TextId::CleaningDatabase));
    QCoreApplication::processEvents();

    int removed = -1;
    runReported(m_host.window, [&] {
        SelectionStore store(Db());
        // One pass over Files; the rows go afterwards in one transaction.
        std::vector<qint64> missing;
        store.forEachStoredFile([&](const QString& path, qint64 fileId) {
            if (storedFileMissing(path))
                missing.push_back(fileId);
        });
        removed = store.removeFilesById(missing);
        m_host.loadTree();
        if (!G().LoadOverSearch)
            m_host.loadDatabase(QString());
    });
    m_host.panel(scanning, QString());
    return removed;
}
