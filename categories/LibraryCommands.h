#pragma once
#include <QString>
#include <functional>

#include "categories/LibraryFile.h"

class CategoryTree;
class QWidget;
struct ScanState;

namespace platform {
class DbConnection;
}

// What the library file's commands need of the main window.
struct LibraryCommandHost {
    CategoryTree* tree = nullptr;
    QWidget* window = nullptr;
    // The window's scan: no file is stored while it runs, and the files stored go to its log.
    ScanState* scan = nullptr;
    // Refills the file list (empty text: the filters); failures pass to the caller.
    std::function<void(const QString& fileIdList)> loadDatabase;
    // Rebuilds the tree from the tables; failures pass to the caller.
    std::function<void()> loadTree;
    // Shows a text in the status bar's "Scanning" panel at once (empty clears it).
    std::function<void(const QString& text)> progress;
};

// What an import did.
struct LibraryImportResult {
    int categories = 0;       // categories added
    int entries = 0;          // entries added
    bool filesAdded = false;  // files stored on the way
    bool filesMissing = false; // entries left out: their file is neither stored nor on disk
    int unreadableLines = 0;  // entry lines that could not be split, or without any category
    bool tooManyCategories = false; // the file needs more categories than a tree holds: nothing added
};

// The work of the two commands, without dialogs.
namespace LibraryTransfer {
// Every category and every entry whose file is stored, written to `path` through a temporary
// file (an older file stays whole when writing fails). False with `error` set on failure;
// a failing statement throws platform::DbError.
bool exportLibrary(platform::DbConnection& db, const QString& path, QString* error);

// Adds the file's categories as new categories (a number appended where a name is taken,
// letter case ignored) with their entries, one transaction per category. An entry goes to the
// category of exactly its Parent name, else to the first whose name contains it, else to a
// category of that name; its entries get the positions 1..n in the order the file numbers
// them. Files the collection does not know are stored when they exist on disk. A file that
// needs more than LibraryFile::MaxCategories categories adds nothing. A failing
// statement throws; the categories added before stay whole, and `result` tells what they hold.
// No file is stored while `scan` runs; the files stored go to its log.
// `progress(done, total)` is called now and then with the entries handled so far.
void importLibrary(platform::DbConnection& db, const LibraryFile::Contents& contents, LibraryImportResult& result,
                   ScanState& scan,
                   const std::function<void(qint64 done, qint64 total)>& progress = {});
} // namespace LibraryTransfer

// The File menu's and the tree menu's export and import of the category library file.
class LibraryCommands {
public:
    explicit LibraryCommands(LibraryCommandHost host) : m_host(std::move(host)) {}

    void mnuFileExport_Click();
    void mnuFileImport_Click();
    void mnuExport_Click() { mnuFileExport_Click(); }
    void mnuImport_Click() { mnuFileImport_Click(); }

private:
    void progress(const QString& text);
    // The import's message that nothing was imported from `file`.
    void refuse(const QString& file, int textId, const QString& why = {});

    LibraryCommandHost m_host;
};
