#include "scanner/Drops.h"
#include "audioinfo/modMp3Info.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "store/Schema.h"
#include "core/TagObject.h"
#include "platform/Database.h"
#include "scanner/DrivePaths.h"
#include "store/FileStore.h"
#include "scanner/FolderListing.h"
#include "scanner/ScanState.h"
#include "core/ErrorReport.h"

#include <QDateTime>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

bool handledType(const QString& path)
{
    const QString type = path.right(4).toLower();
    return type == QLatin1String(".mp3") || type == QLatin1String(".wav") || type == QLatin1String(".ogg");
}

FileRecord recordOf(const QString& path, brantag::ID3v2* tag, const FileInfoTexts& texts)
{
    const QByteArray native = QFile::encodeName(path);
    FileFacts facts;
    SkipReason why{};
    if (!fileFacts(native, facts, why)) // a folder named x.mp3, a FIFO, a file gone
        throw AppError(53, QStringLiteral("File not found"), QStringLiteral("OLEDragDrop"));
    const FileInfo read = ReadFileInfo(path, tag, texts);
    const QString root = DriveRoot(path);
    QString drive = UNCPath(root, true);
    if (drive.isEmpty())
        drive = root;
    // The stored path opens the file here; a share shows only as the drive.
    return fileRecordOf(read, QFileInfo(path).fileName(), path, facts.size, creationDateText(facts), drive);
}

// Reads one new dropped file and stores it; throws when it cannot.
void storeDroppedFile(const QString& path, brantag::ID3v2* tag, const FileInfoTexts& texts, ScanState& scan)
{
    FileRecord file = recordOf(path, tag, texts);
    // A store of its own per file, as every single stored file has: no cached id outlives its transaction.
    FileStore store(Db(), false);
    storeFileRecord(store, file, scan);
}

} // namespace

FileRecord readFileRecord(const QString& path)
{
    refreshMountTable();
    const std::shared_ptr<brantag::ID3v2> tag = createTagObject();
    return recordOf(path, tag.get(), FileInfoTexts::current());
}

bool dropsRefused(const ScanState& scan)
{
    return scan.busy();
}

QStringList droppedPaths(const QMimeData& data)
{
    QStringList paths;
    for (const QUrl& url : data.urls())
        paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    return paths;
}

bool StoreDroppedFiles(const QStringList& paths, DropTarget target, ScanState& scan)
{
    if (dropsRefused(scan))
        return false;
    bool added = false;
    try {
        // A volume mounted since the last scan gets its own drive, not the one it lies in.
        refreshMountTable();
        FileStore store(Db(), false);
        // Read with a tag object of the drop's own: a window that read a file keeps its frames.
        const std::shared_ptr<brantag::ID3v2> tag = createTagObject();
        const FileInfoTexts texts = FileInfoTexts::current();
        for (const QString& path : paths) {
            if (!handledType(path)) {
                if (target == DropTarget::Window)
                    return false; // the window's drop ends here, unreloaded
                continue;
            }
            if (store.isStored(path))
                continue;
            added = true;
            storeDroppedFile(path, tag.get(), texts, scan);
        }
    } catch (const std::exception&) {
        // A drop says nothing of its failures; the files stored before stay, the log keeps why.
        logCurrentError("drop");
        return false;
    }
    return added && !G().LoadOverSearch;
}

std::optional<qint64> storeDroppedFileForEntry(const QString& path, bool& added, ScanState& scan)
{
    added = false;
    if (!handledType(path))
        return std::nullopt;
    FileStore store(Db(), false);
    if (const qint64 id = store.fileIdOfPath(path))
        return id;
    try {
        const std::shared_ptr<brantag::ID3v2> tag = createTagObject();
        storeDroppedFile(path, tag.get(), FileInfoTexts::current(), scan);
    } catch (const AppError&) {
        logCurrentError("dropped file not stored");
        return std::nullopt; // a folder, a FIFO, a file gone or unreadable
    }
    const qint64 id = store.fileIdOfPath(path);
    if (id == 0)
        return std::nullopt;
    added = true;
    return id;
}

FileDropHandler::FileDropHandler(QWidget* widget, DropTarget target, ScanState& scan, std::function<void()> reload)
    : QObject(widget), m_target(target), m_scan(scan), m_reload(std::move(reload))
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool FileDropHandler::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // Drags inside the program (tree entries, rows of the list) belong to their own handlers.
    if (static_cast<QDropEvent*>(event)->source())
        return false;
    switch (type) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDropEvent*>(event);
        if (e->mimeData()->hasUrls() && !dropsRefused(m_scan)) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!e->mimeData()->hasUrls() || dropsRefused(m_scan)) {
            e->ignore();
            return true;
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
        if (StoreDroppedFiles(droppedPaths(*e->mimeData()), m_target, m_scan) && m_reload) {
            try {
                m_reload();
            } catch (...) {
                // A failing reload ends the drop silently, as every other failure of it does.
                logCurrentError("file list reload after a drop");
            }
        }
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
