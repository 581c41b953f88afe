#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "scanner/FolderListing.h"
#include "scanner/OggTools.h"

class FileStore;
class OggPassRun;

// What the pass needs of the scan that runs it: its options, its cancel flag, its progress
// display and its scan log.
class OggPassHost {
public:
    virtual ~OggPassHost() = default;
    virtual bool scanCancelled() const = 0;
    virtual bool quickScan() const = 0;
    // The status panel "Scanning".
    virtual void setScanningText(const QString& text) = 0;
    // The progress bar to 0; the step per file is 100 / `total`.
    virtual void startProgress(int total) = 0;
    // The display after each file, as the walk shows it: bar, caption, percent, remaining and
    // elapsed time; the window's messages are let through here, as the walk lets them through.
    virtual void showProgress(int done, int total) = 0;
    // Panels 3 and 4 back to "00:00:00", the bar to 0.
    virtual void endProgress() = 0;
    // A line of the scan log for a stored file (only when the log option is on).
    virtual void logStoredFile(const QString& path, qint64 sizeBytes, qint64 lengthSeconds) = 0;
    // A file the tool could not describe, that timed out or that is gone: left out, the pass goes on.
    virtual void logSkippedFile(const QString& path, SkipReason reason) = 0;
    // A value of a stored file that did not parse and was left out (`what`: the listing's line).
    virtual void logUnreadableValue(const QString& path, const QString& what) = 0;
    // The store the scan writes through (its lookups loaded once).
    virtual FileStore& fileStore() = 0;
};

// Describes the ogg files `files` with the ogg information tool, ten at a time, reads their
// comments from their headers (the comment tool for a file whose headers the reader cannot
// vouch for), and stores each one, reporting to `host`. The tools run while the window keeps
// working; the host's cancel flag ends a running tool at once. A group whose tool times out is
// described again file by file, so only the file that hangs is left out.
void runOggPass(const QStringList& files, OggPassHost& host, const OggTools& tools = {});

// The pass over a queue that still grows while the walk runs: each full group of ten starts
// its tools at once (they run while the walk goes on, oggToolsBesideTheWalk() at a time);
// storeAll() describes the rest, a tool per core, and stores every file in queue order, with
// the pass's display.
class OggPassRun {
public:
    explicit OggPassRun(OggPassHost& host, const OggTools& tools = {});
    ~OggPassRun();
    OggPassRun(const OggPassRun&) = delete;
    OggPassRun& operator=(const OggPassRun&) = delete;

    void queue(const QString& path);
    const QStringList& files() const;
    void storeAll();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// How many tool runs describe at once while the walk still queues files.
int oggToolsBesideTheWalk();

// The ogg information tool: Debian's ogginfo on the search path unless `program` names another.
QString oggInfoProgram(const QString& program = QString());
// The comment tool: Debian's vorbiscomment on the search path unless `program` names another.
QString vorbisCommentProgram(const QString& program = QString());
