#pragma once
#include <QString>
#include <QStringList>
#include <memory>

class FileStore;

// What the pass needs of the scan that runs it: its options, its cancel flag, its progress
// display and its scan log. The scan run puts one in place with ScopedOggPassHost.
class OggPassHost {
public:
    virtual ~OggPassHost() = default;
    virtual bool scanCancelled() const = 0;
    virtual bool quickScan() const = 0;
    // The status panel "Scanning".
    virtual void setScanningText(const QString& text) = 0;
    // The progress bar to 0; the step per file is 100 / `total`.
    virtual void startProgress(int total) = 0;
    // The display after each file, as the walk shows it: bar, caption, percent, remaining and elapsed time.
    virtual void showProgress(int done, int total) = 0;
    // Panels 3 and 4 back to "00:00:00", the bar to 0.
    virtual void endProgress() = 0;
    // A line of the scan log for a stored file (only when the log option is on).
    virtual void logStoredFile(const QString& path, qint64 sizeBytes, qint64 lengthSeconds) = 0;
    // A file the tool could not describe or that is gone: left out, the pass goes on.
    virtual void logSkippedFile(const QString& path) = 0;
    // The store the scan writes through (its lookups loaded once).
    virtual FileStore& fileStore() = 0;
};

// Makes `host` the one RunOggPass() reports to while the guard lives.
class ScopedOggPassHost {
public:
    explicit ScopedOggPassHost(OggPassHost& host);
    ~ScopedOggPassHost();
    ScopedOggPassHost(const ScopedOggPassHost&) = delete;
    ScopedOggPassHost& operator=(const ScopedOggPassHost&) = delete;

private:
    OggPassHost* m_previous;
};

// Describes the ogg files queued during a scan (G().OggFiles) with the ogg
// information tool, ten at a time, and stores each one. Empties the queue.
// Without a host in place it runs quietly: no cancel, no quick scan, no display.
void RunOggPass();

// The same on `files` with `host`.
void runOggPass(const QStringList& files, OggPassHost& host);

// The ogg information tool: Debian's ogginfo on the search path unless set otherwise.
QString oggInfoProgram();
// Uses `program` instead (tests count its runs); empty restores the default. Returns the previous setting.
QString setOggInfoProgram(const QString& program);
// How long one group may take before the tool is ended.
inline constexpr int kOggInfoTimeoutMs = 120000;
