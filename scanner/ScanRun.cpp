#include "core/ErrorReport.h"
#include "scanner/ScanRun.h"
#include "scanner/FolderPrefetch.h"
#include "audioinfo/modMp3Info.h"
#include "core/DatabaseGuard.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "store/Schema.h"
#include "core/TagObject.h"
#include "ui/Captions.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/UiGuards.h"
#include "scanner/DrivePaths.h"
#include "store/FileStore.h"
#include "scanner/ReadAhead.h"
#include "store/ScanWriter.h"
#include "store/StoreTask.h"
#include "core/AppLifetime.h"
#include "scanner/frmScanLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>

namespace {

// At 50 ms a timer due just after one pass waited for the next: gaps of up to 100 ms between
// the window's events.
int g_messageIntervalMs = 30;
// Files handed to the writer and not stored yet, at most.
constexpr std::size_t kWriterBacklog = 4096;

enum Panel { Scanning, Filecount, Interprets, Titles, Albums };
const char* const kPanelKeys[] = {"Scanning", "Filecount", "Interprets", "Titles", "Albums"};

constexpr long kPathNotFound = 76;
constexpr long kPermissionDenied = 70;

bool isSystemVolumeFolder(const QString& path)
{
    return path.contains(QLatin1String("System Volume Information"), Qt::CaseInsensitive);
}

// listFolder(), through the listings made ahead when there are.
bool listFolderOf(FolderPrefetch* folders, const QByteArray& native, FolderListing& out, bool hiddenFiles,
                  SkipReason* why = nullptr)
{
    if (!folders)
        return listFolder(native, out, hiddenFiles, why);
    if (!folders->list(native, out, why))
        return false;
    if (!hiddenFiles)
        leaveOutHiddenFiles(out);
    return true;
}

// Two digits at least, the sign in front of them.
QString twoDigits(qint64 n)
{
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(2, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

// A folder's identity on the list of folders being listed, for as long as its level runs
// (also when the pass is cancelled inside it).
class Ancestor {
public:
    Ancestor(std::vector<FileIdentity>& list, const FileIdentity& self) : m_list(list), m_pushed(self != FileIdentity{})
    {
        if (m_pushed)
            m_list.push_back(self);
    }
    ~Ancestor()
    {
        if (m_pushed)
            m_list.pop_back();
    }
    Ancestor(const Ancestor&) = delete;
    Ancestor& operator=(const Ancestor&) = delete;

private:
    std::vector<FileIdentity>& m_list;
    bool m_pushed;
};

// The folder at `native` as `listing` listed it; looked up by its path only when the listing
// could not say.
FileIdentity identityOf(const FolderListing& listing, const QByteArray& native)
{
    if (listing.identity != FileIdentity{})
        return listing.identity;
    FileIdentity self{};
    if (!folderIdentity(native, self.first, self.second))
        return {};
    return self;
}

// True the first time `id` is met (it is then known by `realPath`). Met again, it is said in
// `why` unless it is met under the path it is known by: a link met after its file names nothing new.
bool firstMeeting(std::map<FileIdentity, size_t>& met, const FileIdentity& id, const QByteArray& realPath,
                  const QByteArray& metPath, std::optional<SkipReason>& why)
{
    const auto [seen, first] = met.emplace(id, qHash(realPath));
    if (!first && seen->second != qHash(metPath))
        why = SkipReason::SeenBefore;
    return first;
}

QString driveOf(const QString& path)
{
    const QString root = DriveRoot(path);
    const QString drive = UNCPath(root, true);
    return drive.isEmpty() ? root : drive;
}

// A setting written on a thread of its own: the write syncs the settings file to disk, which
// takes a second on a busy disk.
class SettingWrite {
public:
    SettingWrite(const Setting::Key& key, const QString& value)
        : m_thread([this, &key, value] {
              m_saved = writeSettingApart(key, value);
              m_done.store(true, std::memory_order_release);
          })
    {
    }
    ~SettingWrite() { m_thread.join(); }
    SettingWrite(const SettingWrite&) = delete;
    SettingWrite& operator=(const SettingWrite&) = delete;
    bool done() const { return m_done.load(std::memory_order_acquire); }
    // Once done.
    bool saved() const { return m_saved; }

private:
    std::atomic<bool> m_done{false};
    bool m_saved = false;
    std::thread m_thread; // last: started once the rest is there
};

// Drops wait while the walk runs (they would store between the walk's files).
class WalkHold {
public:
    explicit WalkHold(ScanState& state) : m_state(state) { m_state.WalkActive = true; }
    ~WalkHold() { m_state.WalkActive = false; }
    WalkHold(const WalkHold&) = delete;
    WalkHold& operator=(const WalkHold&) = delete;

private:
    ScanState& m_state;
};

} // namespace

QString formatScanTime(qint64 seconds)
{
    // Integer division and remainder keep the sign, as the times were always shown.
    return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits((seconds / 60) % 60) + QLatin1Char(':') +
           twoDigits(seconds % 60);
}

ScanTexts::ScanTexts()
    : scanning(GetResString(TextId::ScanningPrefix)), percent(GetResString(TextId::PercentDone)), remaining(GetResString(TextId::RemainingPrefix)), elapsed(GetResString(TextId::ElapsedPrefix))
{
}

ProgressTexts progressAfterFile(float value, float step, qint64 elapsedSeconds, qint64 done, double total,
                                const ScanTexts& texts)
{
    ProgressTexts t;
    t.value = value + step <= 100.0f ? value + step : 100.0f;
    t.percent = int(std::nearbyint(t.value)); // halves to the even number
    t.caption = QStringLiteral("Vellomar - %1 %").arg(t.percent);
    t.percentText = QString::number(t.percent) + texts.percent;
    const double remaining = done > 0 ? double(elapsedSeconds) / double(done) * (total - double(done)) : 0.0;
    t.remainingText = texts.remaining + formatScanTime(qint64(std::nearbyint(remaining)));
    t.elapsedText = texts.elapsed + formatScanTime(elapsedSeconds);
    return t;
}

void countAnimationStep(QString& statusText, QString& panelText)
{
    if (statusText.size() <= 100) {
        statusText = panelText;
        panelText = statusText + QLatin1Char('.');
    } else {
        statusText = GetResString(TextId::InitializingFolder);
        panelText = statusText;
    }
}

QString shortDateToday()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return QLocale().toString(QDate::currentDate(), format);
}

struct ScanRun::Walker {
    std::unique_ptr<FolderPrefetch> folders; // last to go: the walk may be waiting for a listing
    WalkQueue queue;
    std::thread thread;
    ~Walker()
    {
        queue.stop();
        if (thread.joinable())
            thread.join();
    }
};

ScanRun::ScanRun(ScanHost& host) : m_host(host), m_state(host.scanState()) { }

ScanRun::~ScanRun() = default;

void ScanRun::setMessageInterval(int ms)
{
    g_messageIntervalMs = ms;
}

void ScanRun::setPanel(int index, const QString& text)
{
    if (index == Scanning)
        m_walkedPath.clear(); // a text set now outdates the walked file's
    // A progress text set now must not be overwritten by a file's progress still to be written out.
    if (index == Filecount || index == Interprets || index == Titles)
        resolveProgress();
    if (m_panels[index] != text || !m_panelDirty[index]) {
        m_panels[index] = text;
        m_panelDirty[index] = true;
    }
}

void ScanRun::resolveProgress()
{
    if (!m_progress.pending)
        return;
    m_progress.pending = false;
    const ProgressTexts t = progressAfterFile(m_progress.from, m_progress.step, m_progress.elapsedSeconds,
                                              m_progress.done, m_progress.total, m_texts);
    if (t.caption != m_caption) {
        m_caption = t.caption;
        m_captionDirty = true;
    }
    setPanel(Filecount, t.percentText);
    setPanel(Interprets, t.remainingText);
    setPanel(Titles, t.elapsedText);
}

void ScanRun::flushDisplay()
{
    resolveProgress();
    if (!m_walkedPath.isNull()) {
        // The file walked last, its text made only when it is shown.
        const QString walked = std::exchange(m_walkedPath, QString());
        setPanel(Scanning, m_texts.scanning + walked);
    }
    for (int i = 0; i < 5; ++i)
        if (m_panelDirty[i]) {
            m_host.setPanelText(QString::fromLatin1(kPanelKeys[i]), m_panels[i]);
            m_panelDirty[i] = false;
        }
    if (m_captionDirty) {
        m_host.setCaption(m_caption);
        m_captionDirty = false;
    }
    // Summed steps of 100/n fall just short of 100; the bar takes the nearest whole value.
    const int bar = int(std::lround(m_state.ProgressValue));
    if (bar != m_bar) {
        m_host.setProgressValue(bar);
        m_bar = bar;
    }
}

void ScanRun::letMessagesThrough(bool force)
{
    // The walk reaches these points thousands of times a second; painting that often costs more
    // than the scan itself and nobody can read it.
    if (!force && m_sinceMessages.isValid() && m_sinceMessages.elapsed() < g_messageIntervalMs)
        return;
    if (m_writer)
        takeStoredFiles(false);
    flushDisplay();
    if (m_bulk)
        m_bulk->commitNow(); // what the window does meanwhile runs outside the scan's writes
    QCoreApplication::processEvents();
    m_sinceMessages.restart();
}

void ScanRun::advanceProgress(qint64 done, double total, int files)
{
    // The bar's value after every file; its texts only when they are shown (a few times a
    // second), since formatting them costs more than a quick scan's file.
    const float step = m_state.ProgressStep;
    float from = m_state.ProgressValue;
    for (int i = 1; i < files; ++i) // the same sum as file by file
        from = from + step <= 100.0f ? from + step : 100.0f;
    m_state.ProgressValue = from + step <= 100.0f ? from + step : 100.0f;
    m_progress = PendingProgress{true, from, step, m_sinceStart.elapsed() / 1000, done, total};
}

void ScanRun::StartScan()
{
    m_state.RunActive = true;
    // However the run ends, the window gets its controls back and the run lets go of it.
    struct AtEnd {
        ScanRun& run;
        ~AtEnd()
        {
            run.m_walker.reset();
            run.endOfRun();
            run.m_store.reset();
            run.m_state.RunActive = false;
        }
    } atEnd{*this};
    m_listEmptied = false;
    for (int i = 0; i < 5; ++i)
        m_host.setPanelText(QString::fromLatin1(kPanelKeys[i]), QString());
    m_panels = {};
    m_walkedPath = QString();
    m_progress = {};
    m_state.ScanLogFileCount = 0;
    m_state.ScanLogMegabytes = 0;
    m_state.ScanLogMinutes = 0;
    G().SuppressReload = true;
    m_state.ScanCancelled = false;
    m_options = m_host.scanOptions();
    m_texts = ScanTexts(); // the language may have changed since the last scan
    m_state.ScanRecursive = m_options.recursive;
    m_state.ScanQuick = m_options.quick;
    m_skipped.clear();

    QString folder;
    m_missingFolder.clear();
    m_standardFolder = readSettingInt(Setting::ScanpathValue) == 1;
    if (m_standardFolder) {
        folder = readSetting(Setting::Scanpath);
    } else {
        const std::optional<QString> chosen =
            platform::dialogs().folder(GetResString(TextId::ChooseFolder), QDir::homePath(), m_host.ownerWindow());
        folder = chosen.value_or(QString());
    }
    if (folder.isEmpty())
        return;

    m_host.SetControlsState(1);
    m_controlsTaken = true;
    try {
        std::optional<platform::WaitCursor> hourglass;
        if (!QFileInfo(folder).isDir())
            throwFolderMissing(folder);
        refreshMountTable();

        m_state.ScanFileCount = 0;
        m_state.ScanStatusText = GetResString(TextId::InitializingFolder);
        setPanel(Scanning, m_state.ScanStatusText);
        letMessagesThrough(true);
        // The walk lists the folders on a thread of its own from now on, beside the count.
        startWalk(folder);
        // A quick scan passes over the stored files: their paths are read beside the count and
        // handed to the walk.
        std::optional<FileStore::Preloaded> storedPaths;
        std::optional<StoreTask> pathsRead;
        if (m_state.ScanQuick)
            pathsRead.emplace(Db().path(), [&storedPaths, walker = m_walker.get()](platform::DbConnection& db) {
                storedPaths = FileStore::preloaded(db, true);
                if (walker)
                    walker->queue.setStoredPaths(storedPaths->paths.ids);
            });
        // A full scan stores every file: its writer reads the store's lookups and paths while the
        // count runs. A quick scan's writer starts with its first file.
        std::optional<ScanWriter> writer;
        const auto startWriter = [&writer](bool loadNow) {
            writer.emplace(ScanWriter::rulesOf(Db(), GetResString(TextId::Unknown), GetResString(TextId::NoAlbum)),
                           loadNow);
        };
        // Its last commit runs while the window answers.
        const auto endWriter = [this, &writer] {
            writer->end();
            waitUntil([&writer] { return writer->ended(); });
        };
        // Should the program end from inside the walk (exit() when the display goes), the files
        // handed over so far are still committed before the connections close.
        ExitStep commitHandedFiles([&writer] {
            if (writer)
                writer->finish();
        });
        if (!m_state.ScanQuick)
            startWriter(true);
        hourglass.emplace();
        GetFilesCount(folder);
        setPanel(Scanning, GetResString(TextId::InitializationComplete));
        hourglass.reset();

        if (m_state.ScanFileCount == 0 || m_state.ScanCancelled) {
            if (writer)
                endWriter();
            return;
        }

        if (G().ScanLog)
            OpenScanLog(m_state, m_host.ownerWindow());
        m_state.ProgressStep = float(100.0 / m_state.ScanFileCount);
        if (!QFileInfo(folder).isDir())
            throwFolderMissing(folder);
        m_host.emptyFileList();
        m_listEmptied = true;

        m_state.ScanCancelled = false;
        hourglass.emplace();
        G().ScanStartTime = QDateTime::currentDateTime();
        m_sinceStart.start();
        m_state.ScanFilesDone = 0;
        m_state.ProgressValue = 0;
        if (pathsRead) {
            finishTask(*pathsRead);
            m_store = std::make_unique<FileStore>(Db(), std::move(*storedPaths));
        } else {
            // Asked nothing during the walk: the writer stores through a store of its own.
            m_store = std::make_unique<FileStore>(Db(), false);
        }
        m_tags.clear();
        for (int i = 0; i < ReadAhead::workerCount(); ++i)
            m_tags.push_back(createTagObject());
        m_readTexts = FileInfoTexts::current();
        std::optional<BulkWrites> bulk;
        OggPassRun oggRun(*this, m_host.oggTools());
        m_oggRun = &oggRun;
        struct Forget {
            ScanRun& run;
            ~Forget()
            {
                run.m_bulk = nullptr;
                run.m_oggRun = nullptr;
                run.m_writer = nullptr;
                run.m_logQueue.clear();
            }
        } forget{*this};
        // What the writer knows of the store when it ends: the ogg files' store starts from it.
        std::optional<FileStore::Preloaded> knownRows;
        {
            if (!writer)
                startWriter(false);
            m_writer = &*writer;
            FileSearch(folder);
            waitForWriter(0);
            endWriter();
            takeStoredFiles(true);
            m_writer = nullptr;
            knownRows = writer->takeKnownRows();
            writer.reset();
        }
        flushDisplay(); // the last file's progress

        // The journal is copied into the store beside the window's last steps.
        bool journalled = knownRows.has_value();
        std::optional<StoreTask> checkpoint;
        if (!oggRun.files().isEmpty()) {
            // The ogg files go in after the walk's, through the window's connection and a store
            // that knows the rows the walk added.
            // When the walk stored no file, a quick scan's store still knows every stored path;
            // other lookups are asked of the store as they come.
            if (knownRows)
                m_store = std::make_unique<FileStore>(Db(), std::move(*knownRows));
            else if (!m_state.ScanQuick)
                m_store = std::make_unique<FileStore>(Db(), false);
            bulk.emplace(Db());
            m_bulk = &*bulk;
            G().ScanStartTime = QDateTime::currentDateTime();
            m_sinceStart.start();
            m_state.ScanFilesDone = 0;
            flushDisplay();
            oggRun.storeAll(); // the groups the walk started are stored, the rest described now
            m_bulk = nullptr;
            bulk->endWithoutCheckpoint();
            bulk.reset();
            journalled = true;
        }
        if (journalled)
            checkpoint.emplace(Db().path(), [](platform::DbConnection& db) {
                db.query(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            });
        finishSkippedSummary();

        hourglass.reset();
        m_state.ProgressValue = 0;
        flushDisplay();
        if (G().ScanLog)
            EnableScanLogClose(m_state);
        m_host.FillDriveCombo();
        m_host.FillAlbumCombo();
        if (!G().LoadOverSearch)
            m_host.LoadDatabase(QString());
        {
            // The date is on disk before the window is back (and shows it), the window answering
            // meanwhile.
            const QString today = shortDateToday();
            const SettingWrite lastScan(Setting::LastScan, today);
            if (checkpoint) {
                try {
                    finishTask(*checkpoint);
                } catch (const std::exception&) {
                    // The next commit checkpoints by itself.
                    logCurrentError("journal not checkpointed");
                }
            }
            waitUntil([&lastScan] { return lastScan.done(); });
            if (!lastScan.saved())
                writeSetting(Setting::LastScan, today); // kept for the run
        }
        endOfRun();
        tellFilesLeftOut(); // the window is back before the message
    } catch (const std::exception&) {
        m_store.reset();
        reportError(currentError());
    }
}

void ScanRun::endOfRun()
{
    if (m_controlsTaken) {
        m_controlsTaken = false;
        m_state.ProgressValue = 0;
        m_host.SetControlsState(0);
        setPanel(Scanning, QString());
        flushDisplay();
        m_host.setCaption(captions::windowTitle());
        m_caption.clear();
    }
    G().SuppressReload = false;
}

void ScanRun::reportError(const ErrorInfo& error)
{
    endOfRun(); // the window is back before the message
    if (G().ScanLog)
        EnableScanLogClose(m_state);
    if (error.number == kPathNotFound && !m_missingFolder.isEmpty())
        sayFolderMissing();
    else
        showError(error, m_host.ownerWindow());
    // The walk emptied the list; the files stored before the error are shown again.
    if (m_listEmptied && !G().LoadOverSearch) {
        try {
            m_host.LoadDatabase(QString());
        } catch (const std::exception&) {
            // The database that failed the scan may fail the reload too; the message is out.
        }
    }
}

void ScanRun::throwFolderMissing(const QString& folder)
{
    m_missingFolder = folder;
    throw AppError(kPathNotFound, QStringLiteral("Path not found"), QStringLiteral("StartScan"));
}

void ScanRun::sayFolderMissing()
{
    // The user's language, the folder by name, and the way out: another folder.
    QString text = GetResString(TextId::ScanFolderMissing) + QStringLiteral("\r\n") + m_missingFolder;
    if (m_standardFolder)
        text += QStringLiteral("\r\n\r\n") + GetResString(TextId::ScanFolderChooseAnother) + GetResString(TextId::MenuOptions)
                + QStringLiteral(" - ") + GetResString(TextId::MenuDefaultScanFolder);
    platform::msgBox(text, platform::MsgIcon::Exclamation, platform::MsgButtons::OK,
                     GetResString(TextId::ScanFolderMissingTitle), m_host.ownerWindow());
}

std::optional<ScanRun::TreePath> ScanRun::startFolder(const QString& folder)
{
    TreePath start{folder, QFile::encodeName(folder)};
    QByteArray real;
    QString text;
    SkipReason why{};
    if (realNativePath(start.native, real, why) && decodeNativeName(real, text))
        start = TreePath{text, real};
    if (mountTable().isVirtual(start.path))
        return std::nullopt;
    return start;
}

bool ScanRun::followLink(const TreePath& link, TreePath& real, std::optional<SkipReason>& why)
{
    SkipReason reason{};
    if (!realNativePath(link.native, real.native, reason)) {
        why = reason;
        return false;
    }
    if (!decodeNativeName(real.native, real.path)) {
        why = SkipReason::BadName;
        return false;
    }
    return true;
}

bool ScanRun::subFolderPath(const TreePath& folder, const SubFolder& sub, Visited& visited, TreePath& path,
                            std::optional<SkipReason>& why)
{
    path = TreePath{joinedPath(folder.path, sub.name), joinedNativePath(folder.native, sub.native)};
    why.reset();
    const Identity self{sub.device, sub.inode};
    if (std::find(visited.ancestors.begin(), visited.ancestors.end(), self) != visited.ancestors.end()) {
        why = SkipReason::LinkLoop;
        return false;
    }
    if (path.native.size() > kMaxPathBytes) {
        why = SkipReason::PathTooLong;
        return false;
    }
    // Reached through a link, the folder is walked under its real path, so no path is stored that
    // only the link makes; one inside the tree is walked where it lies.
    TreePath real = path;
    if (sub.linked && !followLink(path, real, why))
        return false;
    if (sub.linked && (visited.top == "/" || real.native.startsWith(visited.top + '/'))) {
        why = SkipReason::SeenBefore;
        return false;
    }
    if (mountTable().isVirtual(real.path)) {
        why = SkipReason::VirtualFileSystem;
        return false;
    }
    if (self != Identity{} && !firstMeeting(visited.folders, self, real.native, path.native, why))
        return false;
    path = std::move(real);
    return true;
}

bool ScanRun::filePath(const TreePath& folder, const FolderEntry& file, Visited& visited, TreePath& path,
                       std::optional<SkipReason>& why)
{
    path = TreePath{joinedPath(folder.path, file.name), joinedNativePath(folder.native, file.native)};
    why.reset();
    if (path.native.size() > kMaxPathBytes) {
        why = SkipReason::PathTooLong;
        return false;
    }
    TreePath real = path;
    if (file.linked) {
        if (!followLink(path, real, why))
            return false;
        if (mountTable().isVirtual(real.path)) {
            why = SkipReason::VirtualFileSystem;
            return false;
        }
    }
    if (!firstMeeting(visited.files, file.identity, real.native, path.native, why))
        return false;
    path = std::move(real);
    return true;
}

void ScanRun::GetFilesCount(const QString& folder)
{
    const std::optional<TreePath> start = startFolder(folder);
    if (!start)
        return;
    Visited visited;
    visited.top = start->native;
    count(*start, visited, true);
}

void ScanRun::count(const TreePath& folder, Visited& visited, bool top)
{
    if (isSystemVolumeFolder(folder.path) || m_state.ScanCancelled)
        return;
    letMessagesThrough();
    FolderListing listing;
    if (!listFolderOf(m_walker ? m_walker->folders.get() : nullptr, folder.native, listing, false)) {
        if (top)
            throw AppError(kPermissionDenied, QStringLiteral("Permission denied"), QStringLiteral("GetFilesCount"));
        return; // the walk names it in the log
    }
    const Identity self = identityOf(listing, folder.native);
    Ancestor ancestor(visited.ancestors, self);
    if (top && self != Identity{})
        visited.folders.emplace(self, qHash(folder.native));
    TreePath path;
    std::optional<SkipReason> why;
    for (const FolderEntry& file : listing.files) {
        if (!filePath(folder, file, visited, path, why))
            continue;
        countAnimationStep(m_state.ScanStatusText, m_panels[Scanning]);
        m_panelDirty[Scanning] = true;
        m_state.ScanFileCount += 1;
    }
    if (m_state.ScanRecursive)
        for (const SubFolder& sub : listing.folders) {
            if (!subFolderPath(folder, sub, visited, path, why))
                continue;
            count(path, visited, false);
            if (m_state.ScanCancelled)
                break;
        }
}

// The walk's side of the queue: files that are neither read nor stored go over as one entry per
// run of them, so a quick rescan hands the window little more than the files it reads. A quick
// scan's walk starts before the stored paths are read: what it meets meanwhile is held back.
class ScanRun::WalkOutput {
public:
    WalkOutput(WalkQueue& queue, bool quick) : m_queue(queue), m_waiting(quick) { }
    bool put(WalkQueue::Entry entry)
    {
        if (m_waiting)
            return hold(std::move(entry));
        return flush() && m_queue.put(std::move(entry));
    }
    // A file to read, unless a quick scan finds it stored.
    bool audio(WalkQueue::Entry entry)
    {
        if (m_waiting)
            return hold(std::move(entry));
        if (m_stored && m_stored->contains(entry.path))
            return pass(std::move(entry.path));
        return put(std::move(entry));
    }
    bool pass(QString path)
    {
        if (m_waiting)
            return hold(WalkQueue::Entry{WalkQueue::Kind::Passed, std::move(path), {}, {}, {}, {}, 1});
        m_passedLast = std::move(path);
        return ++m_passed < kPassedAtMost || flush();
    }
    bool leaveOut(QString path, SkipReason reason)
    {
        return put(WalkQueue::Entry{WalkQueue::Kind::LeftOut, std::move(path), {}, {}, {}, reason, 0});
    }
    // The files passed over so far; the display follows the walk per folder at least.
    bool flush()
    {
        if (m_passed == 0)
            return true;
        const int files = std::exchange(m_passed, 0);
        return m_queue.put(
            WalkQueue::Entry{WalkQueue::Kind::Passed, std::move(m_passedLast), {}, {}, {}, {}, files});
    }
    // The walk's end: everything goes over. False when the window stopped the walk.
    bool finish()
    {
        if (m_waiting) {
            const QHash<QString, qint64>* stored = m_queue.storedPaths();
            if (!stored || !release(stored))
                return false;
        }
        return flush();
    }
    bool stopped() const { return m_queue.stopped(); }

private:
    static constexpr int kPassedAtMost = 256;
    static constexpr std::size_t kHeldAtMost = 8192;
    bool hold(WalkQueue::Entry entry)
    {
        m_held.push_back(std::move(entry));
        if (const QHash<QString, qint64>* stored = m_queue.storedPathsIfKnown())
            return release(stored);
        if (m_held.size() < kHeldAtMost)
            return true;
        const QHash<QString, qint64>* stored = m_queue.storedPaths();
        return stored && release(stored);
    }
    bool release(const QHash<QString, qint64>* stored)
    {
        m_waiting = false;
        m_stored = stored;
        std::vector<WalkQueue::Entry> held = std::exchange(m_held, {});
        for (WalkQueue::Entry& entry : held) {
            const bool going = entry.kind == WalkQueue::Kind::Read     ? audio(std::move(entry))
                               : entry.kind == WalkQueue::Kind::Passed ? pass(std::move(entry.path))
                                                                       : put(std::move(entry));
            if (!going)
                return false;
        }
        return true;
    }

    WalkQueue& m_queue;
    bool m_waiting; // for the stored paths
    const QHash<QString, qint64>* m_stored = nullptr;
    std::vector<WalkQueue::Entry> m_held;
    int m_passed = 0;
    QString m_passedLast;
};

void ScanRun::startWalk(const QString& folder)
{
    m_walker.reset();
    const std::optional<TreePath> start = startFolder(folder);
    if (!start)
        return;
    auto walker = std::make_unique<Walker>();
    // The count and the walk go through the same folders: they are listed once, ahead of both.
    if (m_state.ScanRecursive)
        walker->folders = std::make_unique<FolderPrefetch>(
            start->path, start->native,
            [](const QString& path) { return !isSystemVolumeFolder(path) && !mountTable().isVirtual(path); },
            FolderPrefetch::threadCount());
    const WalkRules rules{m_state.ScanRecursive, m_options.mp3, m_options.wav, m_options.ogg, walker->folders.get()};
    const bool quick = m_state.ScanQuick;
    WalkQueue& queue = walker->queue;
    walker->thread = std::thread([&queue, top = *start, rules, quick] {
        try {
            Visited visited;
            visited.top = top.native;
            WalkOutput out(queue, quick);
            walk(top, visited, true, rules, out);
            if (!out.finish())
                return; // stopped
            queue.finish(nullptr);
        } catch (...) {
            queue.finish(std::current_exception());
        }
    });
    m_walker = std::move(walker);
}

void ScanRun::FileSearch(const QString& folder)
{
    if (!m_walker)
        startWalk(folder);
    if (!m_walker)
        return;
    WalkHold hold(m_state);
    ReadAhead ahead(m_tags, m_readTexts);
    m_ahead = &ahead;
    struct Forget {
        ScanRun& run;
        ~Forget()
        {
            run.m_steps.clear();
            run.m_ahead = nullptr;
            run.m_walker.reset(); // stops the walk when it did not end
        }
    } forget{*this};
    // The folders are listed on a thread of their own; this one reads, stores, shows and logs
    // the files in the order the walk met them.
    WalkQueue& queue = m_walker->queue;
    std::vector<WalkQueue::Entry> entries;
    bool walkEnded = false;
    while (!walkEnded && !m_state.ScanCancelled) {
        walkEnded = queue.take(entries, 0);
        if (entries.empty() && !walkEnded) {
            // The walk is listing: what was read meanwhile is completed.
            completeSteps(std::numeric_limits<std::size_t>::max());
            letMessagesThrough();
            walkEnded = queue.take(entries, 2);
        }
        for (WalkQueue::Entry& entry : entries) {
            walkEntry(entry);
            if (m_state.ScanCancelled)
                break;
        }
    }
    if (!m_state.ScanCancelled)
        completeSteps(0);
}

void ScanRun::walk(const TreePath& folder, Visited& visited, bool top, const WalkRules& rules, WalkOutput& out)
{
    if (isSystemVolumeFolder(folder.path) || out.stopped())
        return;
    FolderListing listing;
    SkipReason unlisted = SkipReason::Unreadable;
    if (!listFolderOf(rules.folders, folder.native, listing, true, &unlisted)) {
        if (top)
            throw AppError(kPermissionDenied, QStringLiteral("Permission denied"), QStringLiteral("FileSearch"));
        out.leaveOut(folder.path, unlisted);
        return;
    }
    const Identity self = identityOf(listing, folder.native);
    Ancestor ancestor(visited.ancestors, self);
    if (top && self != Identity{})
        visited.folders.emplace(self, qHash(folder.native));
    for (const SkippedEntry& s : listing.skipped)
        if (!out.leaveOut(joinedPath(folder.path, s.name), s.reason))
            return;

    // Every file of a folder lies on the folder's volume (a file mount point is too rare to ask
    // per file); a linked file may lie elsewhere.
    const QString drive = driveOf(folder.path);
    TreePath path;
    std::optional<SkipReason> why;
    for (const FolderEntry& file : listing.files) {
        if (!filePath(folder, file, visited, path, why)) {
            if (why && !out.leaveOut(path.path, *why))
                return;
            continue;
        }
        QString name = path.path.mid(path.path.lastIndexOf(QLatin1Char('/')) + 1);
        const QString type = name.right(4).toUpper();
        bool going = true;
        if (type == QLatin1String(".OGG") && rules.ogg) {
            going = out.put(WalkQueue::Entry{WalkQueue::Kind::Ogg, std::move(path.path), {}, {}, {}, {}, 1});
        } else if ((type == QLatin1String(".MP3") && rules.mp3) || (type == QLatin1String(".WAV") && rules.wav)) {
            // A quick scan leaves stored files alone without asking the disk about them: the stored
            // path opens the file here (a share shows only as the drive).
            QString fileDrive = file.linked ? driveOf(path.path) : drive;
            going = out.audio(WalkQueue::Entry{WalkQueue::Kind::Read, std::move(path.path), std::move(name),
                                               std::move(fileDrive), std::move(path.native), {}, 1});
        } else {
            going = out.pass(std::move(path.path));
        }
        if (!going)
            return;
    }
    if (!out.flush())
        return;
    if (rules.recursive)
        for (const SubFolder& sub : listing.folders) {
            if (!subFolderPath(folder, sub, visited, path, why)) {
                if (why && !out.leaveOut(path.path, *why))
                    return;
                continue;
            }
            if (isSystemVolumeFolder(path.path))
                continue;
            walk(path, visited, false, rules, out);
            if (out.stopped())
                return;
        }
}

void ScanRun::walkEntry(WalkQueue::Entry& entry)
{
    using Kind = WalkQueue::Kind;
    if (entry.kind == Kind::LeftOut) {
        leaveOut(entry.path, entry.reason);
        return;
    }
    WalkStep step{std::move(entry.path), std::move(entry.name), std::move(entry.drive), std::move(entry.native),
                  std::nullopt, std::nullopt, entry.files};
    if (entry.kind == Kind::Ogg)
        m_oggRun->queue(step.path);
    else if (entry.kind == Kind::Read)
        step.ticket = m_ahead->submit(step.path, step.native);
    m_steps.push_back(std::move(step));
    // Enough is read ahead to keep every worker busy while the store catches up.
    completeSteps(std::size_t(64) * m_tags.size());
}

void ScanRun::completeSteps(std::size_t waitingAtMost)
{
    while (!m_steps.empty() && !m_state.ScanCancelled) {
        std::optional<ReadOutcome> outcome;
        if (const std::optional<std::uint64_t> ticket = m_steps.front().ticket) {
            outcome = m_ahead->take(*ticket, 0);
            if (!outcome && m_steps.size() <= waitingAtMost)
                return;
            while (!outcome) {
                letMessagesThrough();
                if (m_state.ScanCancelled)
                    return;
                outcome = m_ahead->take(*ticket, 5);
            }
        }
        const WalkStep step = std::move(m_steps.front());
        m_steps.pop_front();
        completeStep(step, outcome);
    }
}

void ScanRun::completeStep(const WalkStep& step, const std::optional<ReadOutcome>& outcome)
{
    if (step.leftOut) {
        skipped(step.path, *step.leftOut);
        return;
    }
    m_state.ScanFilesDone += step.files;
    if (m_state.ScanCancelled)
        return;
    m_walkedPath = step.path;
    if (outcome) {
        if (outcome->skipped) {
            skipped(step.path, *outcome->skipped);
        } else {
            m_writer->store(fileRecordOf(outcome->info, step.name, step.path, outcome->facts.size,
                                         outcome->created, step.drive),
                            step.native);
            m_logQueue.push_back(LogEntry{true, {}, {}});
            if (m_writer->backlog() > kWriterBacklog)
                waitForWriter(kWriterBacklog / 2);
        }
        letMessagesThrough();
    }
    letMessagesThrough();
    advanceProgress(m_state.ScanFilesDone, m_state.ScanFileCount, step.files);
}

void ScanRun::leaveOut(const QString& path, SkipReason reason)
{
    // Logged in walk order with the files before it that are still being read.
    if (!m_steps.empty())
        m_steps.push_back(WalkStep{path, {}, {}, {}, std::nullopt, reason});
    else
        skipped(path, reason);
}

void ScanRun::skipped(const QString& path, SkipReason reason)
{
    ++m_skipped[reason];
    // In walk order with the stored files before it whose lines wait for the writer.
    if (!m_logQueue.empty())
        m_logQueue.push_back(LogEntry{false, path, reason});
    else if (G().ScanLog)
        AddSkippedToScanLog(m_state, path, int(reason));
}

void ScanRun::takeStoredFiles(bool finish)
{
    const std::vector<ScanWriter::Stored> stored = finish ? m_writer->finish() : m_writer->takeStored();
    auto next = stored.begin();
    while (!m_logQueue.empty()) {
        LogEntry& entry = m_logQueue.front();
        if (entry.stored) {
            if (next == stored.end())
                break;
            if (next->vanished) {
                ++m_skipped[SkipReason::Vanished];
                if (G().ScanLog)
                    AddSkippedToScanLog(m_state, next->path, int(SkipReason::Vanished));
            } else if (G().ScanLog) {
                AddToScanLog(m_state, next->path, next->size, QString::number(next->length));
            }
            ++next;
        } else if (G().ScanLog) {
            AddSkippedToScanLog(m_state, entry.path, int(entry.reason));
        }
        m_logQueue.pop_front();
    }
    if (finish)
        m_writer->takeStored(); // a failure of the last files
}

void ScanRun::waitForWriter(std::size_t backlog)
{
    // The store is behind: the walk waits, the window answering, until it catches up.
    while (m_writer->backlog() > backlog) {
        letMessagesThrough();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ScanRun::waitUntil(const std::function<bool()>& done)
{
    while (!done()) {
        letMessagesThrough();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ScanRun::finishTask(StoreTask& task)
{
    waitUntil([&task] { return task.done(); });
    task.finish();
}

QString ScanRun::skippedSummary(bool failuresOnly) const
{
    int total = 0;
    QStringList parts;
    for (const auto& [reason, n] : m_skipped) {
        // The system's own file systems and folders walked already under another path are
        // left out on purpose: no file of the user is missing for them.
        if (failuresOnly && (reason == SkipReason::VirtualFileSystem || reason == SkipReason::SeenBefore))
            continue;
        total += n;
        parts << GetResString(int(reason)) + QStringLiteral(": ") + QString::number(n);
    }
    if (total == 0)
        return {};
    return GetResString(TextId::SkippedTotal) + QString::number(total) + QStringLiteral(" (") +
           parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void ScanRun::finishSkippedSummary()
{
    if (!G().ScanLog)
        return;
    const QString summary = skippedSummary(false);
    if (summary.isEmpty())
        return;
    AddScanLogLine(m_state, QString());
    AddScanLogLine(m_state, summary);
}

void ScanRun::tellFilesLeftOut()
{
    // The log lists them; without it the user would not learn that files are missing.
    if (G().ScanLog)
        return;
    const QString summary = skippedSummary(true);
    if (summary.isEmpty())
        return;
    platform::msgBox(GetResString(TextId::ScanFilesNotStored) + QStringLiteral("\r\n") + summary,
                     platform::MsgIcon::Information, platform::MsgButtons::OK, captions::windowTitle(),
                     m_host.ownerWindow());
}

bool ScanRun::scanCancelled() const
{
    return m_state.ScanCancelled;
}

bool ScanRun::quickScan() const
{
    return m_state.ScanQuick;
}

void ScanRun::setScanningText(const QString& text)
{
    setPanel(Scanning, text);
    flushDisplay();
}

void ScanRun::startProgress(int total)
{
    m_state.ProgressValue = 0;
    m_state.ProgressStep = total > 0 ? float(100.0 / total) : 0.0f;
    flushDisplay();
}

void ScanRun::showProgress(int done, int total)
{
    m_state.ScanFilesDone = done;
    advanceProgress(done, total);
    letMessagesThrough();
}

void ScanRun::endProgress()
{
    setPanel(Interprets, m_texts.remaining + QStringLiteral("00:00:00"));
    setPanel(Titles, m_texts.elapsed + QStringLiteral("00:00:00"));
    m_state.ProgressValue = 0;
    flushDisplay();
}

void ScanRun::logStoredFile(const QString& path, qint64 sizeBytes, qint64 lengthSeconds)
{
    if (G().ScanLog)
        AddToScanLog(m_state, path, QString::number(sizeBytes), QString::number(lengthSeconds));
}

void ScanRun::logSkippedFile(const QString& path, SkipReason reason)
{
    skipped(path, reason);
}

void ScanRun::logUnreadableValue(const QString& path, const QString& what)
{
    if (G().ScanLog)
        AddUnreadableValueToScanLog(m_state, path, what);
}

FileStore& ScanRun::fileStore()
{
    return *m_store;
}

void runScanCommand(ScanHost& host)
{
    ScanState& state = host.scanState();
    state.ScanRunning = true;
    struct Clear {
        ScanState& state;
        ~Clear() { state.ScanRunning = false; }
    } clear{state};
    ScanRun run(host);
    run.StartScan();
}

void CancelScan(ScanState& state)
{
    state.ScanCancelled = true;
}
