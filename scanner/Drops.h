#pragma once
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class QMimeData;
class QWidget;
class FileStore;
struct FileRecord;
struct ScanState;

// Where files were dropped: the window stops at the first path of another type, the file
// list only skips it.
enum class DropTarget { Window, FileList };

// True while the window's scan runs: drops are refused then.
bool dropsRefused(const ScanState& scan);
// The local files a drop carries (text/uri-list), in the order of the drop.
QStringList droppedPaths(const QMimeData& data);
// Stores the dropped mp3, wav and ogg files that are not stored yet; true when the file list
// should be reloaded (something was added and the list does not wait for a search).
// Any failure ends the handling silently; what was stored before stays. Nothing is stored
// while `scan` runs; the stored files go to its log.
bool StoreDroppedFiles(const QStringList& paths, DropTarget target, ScanState& scan);

// Stores `file` through `store` (placeholders filled into it, also when the store fails) and
// writes its entry to the log of `scan` when the log option is on; its File_id.
qint64 storeFileRecord(FileStore& store, FileRecord& file, ScanState& scan);

// The row a file on disk becomes, read as a drop reads it (tags with a tag object of its own,
// audio facts, size, date, drive). Throws AppError when the file is no regular file.
FileRecord readFileRecord(const QString& path);

// One file dropped on the category tree or named by a dropped playlist: its File_id, after
// it was stored as the file list's drop stores it when the collection does not hold it yet
// (`added` is set then). Nullopt when it is skipped: no mp3, wav or ogg name, no regular file
// (a folder, a FIFO), a file that cannot be read. A failing statement throws platform::DbError.
// The stored file goes to the log of `scan`.
std::optional<qint64> storeDroppedFileForEntry(const QString& path, bool& added, ScanState& scan);

// Accepts file drops on a widget (the main window, or the file list's viewport) and stores
// them, unless the window's scan (`scan`) runs; `reload` refills the file list afterwards.
class FileDropHandler final : public QObject {
    Q_OBJECT
public:
    FileDropHandler(QWidget* widget, DropTarget target, ScanState& scan, std::function<void()> reload);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DropTarget m_target;
    ScanState& m_scan;
    std::function<void()> m_reload;
};
