#pragma once
#include <QElapsedTimer>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <utility>
#include <vector>

#include "audioinfo/modMp3Info.h"
#include "core/ErrorReport.h"
#include "scanner/FolderListing.h"
#include "scanner/OggPass.h"
#include "scanner/ScanState.h"
#include "scanner/WalkQueue.h"

class FileStore;
class BulkWrites;
class ScanWriter;
class StoreTask;
class ReadAhead;
struct ReadOutcome;
namespace brantag {
class ID3v2;
}

// The texts of the progress display after a walked (or, in the ogg pass, stored) file.
struct ProgressTexts {
    float value = 0; // the bar's new value
    int percent = 0;
    QString caption;   // "Vellomar - 45 %"
    QString percentText;   // panel "Filecount"
    QString remainingText; // panel "Interprets"
    QString elapsedText;   // panel "Titles"
};
// The texts a scan shows, fetched once per scan (each fetch reads the language setting).
struct ScanTexts {
    ScanTexts();
    QString scanning;  // 343
    QString percent;   // 344
    QString remaining; // 345
    QString elapsed;   // 346
};
// One step of the display: the bar grows by `step` up to 100; times from the elapsed seconds.
ProgressTexts progressAfterFile(float value, float step, qint64 elapsedSeconds, qint64 done, double total,
                                const ScanTexts& texts = ScanTexts());
// "01:02:05"; hours above 99 keep all their digits, a negative time keeps its sign.
QString formatScanTime(qint64 seconds);
// The counting animation: "Initializing folder" with one more dot per counted file, then the bare text again.
// `statusText` is ScanStatusText, `panelText` what the panel shows; both change.
void countAnimationStep(QString& statusText, QString& panelText);
// Today in the user's short date form with a four-digit year.
QString shortDateToday();

// One scan of a folder tree into the database, run inside the handler of the scan command.
class FolderPrefetch;

class ScanRun final : public OggPassHost {
public:
    explicit ScanRun(ScanHost& host);
    ~ScanRun() override;
    ScanRun(const ScanRun&) = delete;
    ScanRun& operator=(const ScanRun&) = delete;

    void StartScan();
    // Adds the files of `folder` (and, recursive, of its sub-folders) to ScanFileCount.
    void GetFilesCount(const QString& folder);
    // Reads and stores the mp3 and wav files of `folder` (and its sub-folders); queues ogg files.
    void FileSearch(const QString& folder);

    // The ogg pass reports through these.
    bool scanCancelled() const override;
    bool quickScan() const override;
    void setScanningText(const QString& text) override;
    void startProgress(int total) override;
    void showProgress(int done, int total) override;
    void endProgress() override;
    void logStoredFile(const QString& path, qint64 sizeBytes, qint64 lengthSeconds) override;
    void logSkippedFile(const QString& path, SkipReason reason) override;
    void logUnreadableValue(const QString& path, const QString& what) override;
    FileStore& fileStore() override;

    // Pending window messages are let through at the walk's points, but at most once per
    // interval (0: at every point; tests).
    static void setMessageInterval(int ms);

private:
    using Identity = FileIdentity;
    // A folder or file of the tree, named by its real path.
    struct TreePath {
        QString path;
        QByteArray native;
    };
    // What one pass (the count or the walk) has met so far, with the path it took it under.
    struct Visited {
        // Each identity met, with a hash of the real path it is known by: the hash only tells
        // "met under this same path" from "under another", and keeps no path in memory.
        std::map<Identity, size_t> folders;
        std::map<Identity, size_t> files;
        std::vector<Identity> ancestors; // of the folder being listed
        QByteArray top;                  // the real path the pass started at
    };
    void count(const TreePath& folder, Visited& visited, bool top);
    // What the walk's thread needs to know of the run.
    struct WalkRules {
        bool recursive = true;
        bool mp3 = true;
        bool wav = true;
        bool ogg = true;
        FolderPrefetch* folders = nullptr; // lists the folders ahead; none: the walk lists them itself
    };
    class WalkOutput;
    // Lists the tree on the walk's own thread: each file and each entry left out goes to `out`
    // in walk order. Throws when the folder it starts at cannot be listed.
    static void walk(const TreePath& folder, Visited& visited, bool top, const WalkRules& rules, WalkOutput& out);
    // The walk's thread with its queue; stopped and joined when destroyed.
    struct Walker;
    // Starts the walk of `folder` on its own thread (the window takes its entries in FileSearch).
    void startWalk(const QString& folder);
    // The real path of the folder a pass starts at; nullopt when it is not one to walk.
    static std::optional<TreePath> startFolder(const QString& folder);
    // The real path of `link`; false, with the reason, when it has none a pass can take.
    static bool followLink(const TreePath& link, TreePath& real, std::optional<SkipReason>& why);
    // Whether a pass goes on with the sub-folder `sub` of `folder`, under its real path (set in
    // `path`). When not, `why` says why (a loop, a folder met or to be met under another path, a
    // virtual file system, ...); no reason when it was met under this same path (nothing is missed).
    static bool subFolderPath(const TreePath& folder, const SubFolder& sub, Visited& visited, TreePath& path,
                              std::optional<SkipReason>& why);
    // The same for the file `file` of `folder`: each file (device and inode) is taken once.
    static bool filePath(const TreePath& folder, const FolderEntry& file, Visited& visited, TreePath& path,
                         std::optional<SkipReason>& why);
    void walkEntry(WalkQueue::Entry& entry);
    // A walked file, or an entry the walk leaves out, whose display, log line and store follow
    // in walk order once its reading (done ahead in worker threads) is there.
    struct WalkStep {
        QString path;
        QString name;
        QString drive;
        QByteArray native;
        std::optional<std::uint64_t> ticket; // the file is read ahead and stored
        std::optional<SkipReason> leftOut;   // not a file of the count, only its log line
        int files = 1;                       // files passed over: how many the step stands for
    };
    // Completes the walk's steps in order: every step whose reading is there, and waiting
    // (the window's messages let through) while more than `waitingAtMost` are left.
    void completeSteps(std::size_t waitingAtMost);
    void completeStep(const WalkStep& step, const std::optional<ReadOutcome>& outcome);
    void skipped(const QString& path, SkipReason reason);
    // Writes the log lines of the files the writer stored since the last call, with the lines of
    // the entries left out between them; `finish` waits for the writer to store everything first.
    // Throws what stopped the writer.
    void takeStoredFiles(bool finish);
    // Lets the window's messages through until the writer holds at most `backlog` files.
    void waitForWriter(std::size_t backlog);
    // Lets the window's messages through until `done` says so.
    void waitUntil(const std::function<bool()>& done);
    // Waits so for `task`; throws what it threw.
    void finishTask(StoreTask& task);
    // `skipped` for an entry the walk leaves out.
    void leaveOut(const QString& path, SkipReason reason);
    // The bar grows by one step for each of `files` files.
    void advanceProgress(qint64 done, double total, int files = 1);
    // Writes the texts of the last file's progress into the panels and the caption.
    void resolveProgress();
    void letMessagesThrough(bool force = false);
    void setPanel(int index, const QString& text);
    void flushDisplay();
    // Gives the window back after a run: its controls (once), panel, caption and reloads.
    void endOfRun();
    void reportError(const ErrorInfo& error);
    // The folder to scan is gone: remembered for the report, which names it.
    [[noreturn]] void throwFolderMissing(const QString& folder);
    void sayFolderMissing();
    void finishSkippedSummary();
    // The files left out, counted by reason, as the log's last line gives them; with
    // `failuresOnly` without those left out on purpose. Empty when none is counted.
    QString skippedSummary(bool failuresOnly) const;
    // Without the scan log: a box when files found could not be stored.
    void tellFilesLeftOut();

    ScanHost& m_host;
    ScanState& m_state;
    ScanOptions m_options;
    ScanTexts m_texts;
    std::unique_ptr<FileStore> m_store;
    // The scan's own tag objects, one per reading thread: a window reading the program's one
    // keeps what it read.
    std::vector<std::shared_ptr<brantag::ID3v2>> m_tags;
    ReadAhead* m_ahead = nullptr;  // while the walk runs
    OggPassRun* m_oggRun = nullptr; // while the scan runs: the ogg files' tools start during the walk
    std::deque<WalkStep> m_steps;  // walked, not completed yet
    std::unique_ptr<Walker> m_walker; // from the count until the walk's end
    FileInfoTexts m_readTexts;
    BulkWrites* m_bulk = nullptr; // the open group of stored ogg files while the ogg pass runs
    ScanWriter* m_writer = nullptr; // stores the walked files while the walk runs
    // A line of the scan log in walk order: a stored file's (once the writer has stored it) or
    // an entry left out.
    struct LogEntry {
        bool stored = false;
        QString path;
        SkipReason reason{};
    };
    std::deque<LogEntry> m_logQueue; // not written yet: a stored file's line at the front waits
    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceMessages;
    // What the status panels, the caption and the bar should show; written out when messages go through.
    std::array<QString, 5> m_panels;
    std::array<bool, 5> m_panelDirty{};
    QString m_caption;
    // The file the "Scanning" panel names next time the display is written; null when none.
    QString m_walkedPath;
    // The last file's progress, its texts not formatted yet.
    struct PendingProgress {
        bool pending = false;
        float from = 0;
        float step = 0;
        qint64 elapsedSeconds = 0;
        qint64 done = 0;
        double total = 0;
    } m_progress;
    int m_bar = -1;
    bool m_captionDirty = false;
    bool m_controlsTaken = false; // the window's controls are off for the run
    std::map<SkipReason, int> m_skipped;
    bool m_listEmptied = false; // the walk began: a failed scan reloads the list
    QString m_missingFolder;      // the folder to scan, when it was not found
    bool m_standardFolder = false; // the run scans the default scan folder
};

// The scan command: the host's ScanRunning for the length of the run (the window will not
// close meanwhile).
void runScanCommand(ScanHost& host);
// The toolbar's cancel button: the scan running on `state` stops at its next check.
void CancelScan(ScanState& state);
