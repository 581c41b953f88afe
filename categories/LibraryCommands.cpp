#include "categories/LibraryCommands.h"
#include "store/CategoryStore.h"
#include "categories/CategoryTree.h"
#include "categories/TreeKeys.h"
#include "core/Globals.h"
#include "core/MainModule.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "ui/CommandHost.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/SafeFile.h"
#include "platform/UiGuards.h"
#include "scanner/Drops.h"
#include "store/FileStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTreeWidgetItem>
#include <algorithm>
#include <memory>

using platform::foldKey;

namespace {

// One category the import adds: its name in the file, the name it is stored under and the
// indexes of its entries in the file.
struct PlannedCategory {
    QString wanted;
    QString name;
    std::vector<std::size_t> entries;
};

// The file's Position for sorting: whole numbers first by value, anything else after them.
std::pair<int, qint64> positionKey(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::pair<int, qint64>{0, n} : std::pair<int, qint64>{1, 0};
}

// The File_id of each path, stored on the way when the file is new and on disk; 0 when the
// file is neither stored nor there. Each path is looked at once per import.
class FileResolver {
public:
    FileResolver(platform::DbConnection& db, ScanState& scan) : m_store(db, false), m_scan(scan) {}

    qint64 fileId(const QString& path, LibraryImportResult& result)
    {
        const auto known = m_ids.constFind(path);
        if (known != m_ids.constEnd())
            return known.value();
        // One prepared statement, run for each path: cheaper than a list of paths in one read.
        qint64 id = m_store.fileIdOfPath(path);
        // While a scan holds the current-file record no file is stored beside it.
        if (id == 0 && !dropsRefused(m_scan) && storable(path)) {
            bool added = false;
            id = storeDroppedFileForEntry(path, added, m_scan).value_or(0);
            result.filesAdded = result.filesAdded || added;
        }
        if (id == 0)
            result.filesMissing = true;
        m_ids.insert(path, id);
        return id;
    }

private:
    static bool storable(const QString& path)
    {
        if (path.isEmpty())
            return false;
        const QFileInfo info(path);
        return info.isAbsolute() && info.isFile() && !info.isHidden();
    }

    FileStore m_store;
    ScanState& m_scan;
    QHash<QString, qint64> m_ids;
};

} // namespace

namespace LibraryTransfer {

bool exportLibrary(platform::DbConnection& db, const QString& path, QString* error)
{
    CategoryStore store(db);
    LibraryFile::Writer writer;
    for (const QString& name : store.libraryCategoryNames())
        writer.category(name);
    writer.beginEntries();
    store.forEachLibraryEntry([&](const CategoryStore::LibraryEntry& e) {
        writer.entry(e.position, e.parent, e.fileName, e.path);
    });
    return platform::writeFileReplacing(path, writer.bytes(), platform::LinkAtTarget::ReplaceLink, error);
}

void importLibrary(platform::DbConnection& db, const LibraryFile::Contents& contents, LibraryImportResult& result,
                   ScanState& scan, const std::function<void(qint64, qint64)>& progress)
{
    result = LibraryImportResult();
    result.unreadableLines = contents.unreadableLines;
    CategoryStore store(db);

    // The names first: each category of the file gets a name no category has yet.
    std::vector<PlannedCategory> plan;
    QSet<QString> taken;
    QHash<QString, std::size_t> byWantedName; // folded name as the file gives it -> its first category
    auto addPlanned = [&](const QString& wanted) {
        const QString name = store.freeCategoryName(wanted, taken);
        taken.insert(foldKey(name));
        if (!byWantedName.contains(foldKey(wanted)))
            byWantedName.insert(foldKey(wanted), plan.size());
        plan.push_back({wanted, name, {}});
        return plan.size() - 1;
    };
    for (const QString& wanted : contents.categories)
        addPlanned(wanted);
    const std::size_t fileCategories = plan.size();

    // Each entry's category: exactly its Parent name (letter case ignored), else the first
    // whose stored name contains it, else a category of that name added after the file's own.
    QHash<QString, qint64> target; // Parent as written -> plan index, -1 for none
    for (std::size_t i = 0; i < contents.entries.size(); ++i) {
        const QString& parent = contents.entries[i].parent;
        auto found = target.constFind(parent);
        if (found == target.constEnd()) {
            qint64 index = -1;
            const auto exact = byWantedName.constFind(foldKey(parent));
            if (exact != byWantedName.constEnd()) {
                index = qint64(exact.value());
            } else {
                for (std::size_t c = 0; c < fileCategories; ++c)
                    if (plan[c].name.contains(parent, Qt::CaseInsensitive)) {
                        index = qint64(c);
                        break;
                    }
                if (index < 0 && !parent.isEmpty())
                    index = qint64(addPlanned(parent));
            }
            found = target.insert(parent, index);
        }
        if (found.value() < 0)
            ++result.unreadableLines; // an empty Parent in a file without categories
        else
            plan[std::size_t(found.value())].entries.push_back(i);
    }

    if (plan.size() > std::size_t(LibraryFile::MaxCategories)) {
        result.tooManyCategories = true;
        return;
    }

    // Each transaction holds whole categories, so a failure leaves no half-imported one;
    // small categories share one, so the journal is not written a thousand times over.
    constexpr std::size_t kGroupEntries = 5000;
    const qint64 total = qint64(contents.entries.size());
    qint64 done = 0;
    FileResolver files(db, scan);
    std::vector<std::pair<int, qint64>> positions;
    positions.reserve(contents.entries.size());
    for (const LibraryFile::Entry& e : contents.entries)
        positions.push_back(positionKey(e.position));
    std::unique_ptr<platform::Transaction> group;
    std::size_t groupSize = 0;
    int groupCategories = 0;
    int groupEntries = 0;
    auto commitGroup = [&] {
        group->commit();
        group.reset();
        result.categories += groupCategories;
        result.entries += groupEntries;
        groupSize = 0;
        groupCategories = 0;
        groupEntries = 0;
    };
    for (PlannedCategory& category : plan) {
        std::stable_sort(category.entries.begin(), category.entries.end(),
                         [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });
        if (!group)
            group = std::make_unique<platform::Transaction>(db);
        std::vector<qint64> ids;
        ids.reserve(category.entries.size());
        for (std::size_t i : category.entries) {
            if (const qint64 id = files.fileId(contents.entries[i].path, result))
                ids.push_back(id);
            if (progress && (++done % 1000) == 0)
                progress(done, total);
        }
        store.insertCategoryWithEntries(category.name, ids);
        ++groupCategories;
        groupEntries += int(ids.size());
        groupSize += category.entries.size() + 1;
        if (groupSize >= kGroupEntries)
            commitGroup();
    }
    if (group)
        commitGroup();
    if (progress)
        progress(total, total);
}

} // namespace LibraryTransfer

void LibraryCommands::progress(const QString& text)
{
    if (m_host.progress)
        m_host.progress(text);
}

void LibraryCommands::refuse(const QString& file, int textId, const QString& why)
{
    QString text = GetResString(textId) + QLatin1Char('\n') + file;
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why;
    platform::msgBox(text, platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                     GetResString(TextId::LibraryImportFailedTitle), m_host.window);
}

void LibraryCommands::mnuFileExport_Click()
{
    // Without a category in the tree there is nothing to export.
    const QTreeWidgetItem* root = m_host.tree ? m_host.tree->node(TreeKeys::Root) : nullptr;
    if (!root || root->childCount() == 0)
        return;
    platform::FileDialogRequest request;
    request.filter = GetResString(TextId::LibraryFileFilter);
    request.startDir = GetSpecialFolderPath(CSIDL_PERSONAL);
    const std::optional<QString> file = platform::dialogs().saveFileName(request, m_host.window);
    if (!file)
        return;
    platform::WaitCursor wait;
    progress(GetResString(TextId::LibraryExporting));
    QString error;
    bool written = true;
    runReported(m_host.window, [&] { written = LibraryTransfer::exportLibrary(Db(), *file, &error); });
    progress(QString());
    if (!written)
        platform::msgBox(GetResString(TextId::LibraryNotWritten) + QLatin1Char('\n') + *file + QLatin1Char('\n') + error,
                         platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                         GetResString(TextId::LibraryExportFailedTitle), m_host.window);
}

void LibraryCommands::mnuFileImport_Click()
{
    platform::FileDialogRequest request;
    request.filter = GetResString(TextId::LibraryFileFilter);
    request.startDir = GetSpecialFolderPath(CSIDL_PERSONAL);
    const std::optional<QString> file = platform::dialogs().openFileName(request, m_host.window);
    if (!file) {
        runReported(m_host.window, [&] {
            if (m_host.loadTree)
                m_host.loadTree();
        });
        return;
    }
    LibraryImportResult result;
    {
        platform::WaitCursor wait;
        const QString importing = GetResString(TextId::LibraryImporting);
        progress(importing);
        QFile in(*file);
        if (!in.open(QIODevice::ReadOnly)) {
            progress(QString());
            refuse(*file, TextId::LibraryNotRead, in.errorString());
            return;
        }
        const LibraryFile::Contents contents = LibraryFile::parse(in);
        in.close();
        if (contents.verdict != LibraryFile::Contents::Verdict::Read) {
            progress(QString());
            refuse(*file, contents.verdict == LibraryFile::Contents::Verdict::TooManyCategories
                              ? TextId::LibraryTooManyCategories
                              : TextId::LibraryNotALibraryFile);
            return;
        }
        QElapsedTimer shown;
        shown.start();
        runReported(m_host.window, [&] {
            LibraryTransfer::importLibrary(Db(), contents, result, *m_host.scan, [&](qint64 done, qint64 total) {
                if (shown.elapsed() < 200)
                    return;
                shown.restart();
                progress(importing + QString::number(done) + QStringLiteral(" / ") + QString::number(total));
            });
        });
        if (result.tooManyCategories) {
            progress(QString());
            refuse(*file, TextId::LibraryTooManyCategories);
            return;
        }
        // What was added stays and is shown, also after a failure.
        runReported(m_host.window, [&] {
            if (m_host.loadTree)
                m_host.loadTree();
            if (result.filesAdded && !G().LoadOverSearch && m_host.loadDatabase)
                m_host.loadDatabase(QString());
        });
        progress(QString());
    }
    QStringList notice;
    if (result.filesMissing)
        notice << GetResString(TextId::LibraryFilesNotAdded) + QLatin1Char('\n') + GetResString(TextId::LibraryFilesNotFound);
    if (result.unreadableLines > 0)
        notice << GetResString(TextId::LibraryLinesUnreadable) + QString::number(result.unreadableLines);
    if (!notice.isEmpty())
        platform::msgBox(notice.join(QLatin1Char('\n')), platform::MsgIcon::Information, platform::MsgButtons::OK,
                         GetResString(TextId::LibraryNoticeTitle), m_host.window);
}
