#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ProcessPool.h"

class QWidget;

// The conversion's settings as one run uses them.
struct KonvertOptions {
    QString targetFolder; // an existing folder; empty: each mp3 beside its wav
    QString bitrate;      // the stored text; a rate outside the list leaves the encoder's default
    bool mono = false;
    bool combine = false;
    bool noGap = false;
    bool deleteInputs = false;
};

// The encoder's options for bit rate and channel mode.
QStringList encoderOptions(const KonvertOptions& options);

// What one conversion did, for the report at its end.
struct KonvertReport {
    QStringList converted;    // mp3 files written
    QStringList failed;       // "file: reason"
    QStringList notWav;       // selected files that are no wav files
    QStringList outputExists; // wav files whose mp3 exists already (not overwritten)
    QStringList deleted;      // wav files deleted after their mp3 was written
    QStringList cancelled;    // wav files left unconverted because the conversion was cancelled
    QString message() const;
    bool hasFailures() const { return !failed.isEmpty(); }
};

// What the conversion needs of the main window.
struct KonvertHost {
    QWidget* window = nullptr;
    std::function<void(const QString& key, const QString& text)> setPanelText;
    // Called after `mp3` was made of `wavs` and before they are deleted: the collection
    // takes the mp3 in their place. Empty when that worked, else the reason; the wavs stay then.
    std::function<QString(const QStringList& wavs, const QString& mp3)> storeConverted;
};

class KonvertRun;

// Runs the encoder on the main window's behalf: several files at once, up to one per core,
// while the window goes on working. Progress shows in the status bar; each run ends with
// a report.
class Konverter : public QObject {
    Q_OBJECT
public:
    // At most `maxRunning` encoders at once; 0: one per processor core.
    explicit Konverter(KonvertHost host, QObject* parent = nullptr, int maxRunning = 0);
    ~Konverter() override;

    // The encoder program, or empty when it is not installed.
    static QString encoderPath();

    // Starts converting `inputs` and returns at once. The report is shown when all of
    // them are done, and `finished` is emitted.
    void start(const QStringList& inputs, const KonvertOptions& options);
    bool busy() const { return !m_runs.empty(); }
    // Ends every running encoder and the runs waiting, removes their unfinished outputs
    // and keeps every wav not yet converted. Each run still reports what it did.
    void cancel();
    // Whether the end of a run shows its report (tests read `finished` instead).
    void setShowReport(bool on) { m_showReport = on; }
    platform::ProcessPool& pool() { return m_pool; }
    const KonvertHost& host() const { return m_host; }

Q_SIGNALS:
    void finished(const KonvertReport& report);
    // A first run started, or the last one ended.
    void busyChanged(bool busy);

private:
    friend class KonvertRun;
    void stepDone();
    void runDone(KonvertRun* run);
    void showProgress();

    KonvertHost m_host;
    platform::ProcessPool m_pool;
    std::vector<std::unique_ptr<KonvertRun>> m_runs;
    int m_steps = 0;
    int m_stepsDone = 0;
    bool m_showReport = true;
};

// The main window's conversion of the selected rows' files: shows the options first when
// the setting asks for it, checks the output folder and the encoder, then starts.
void ConvertSelectedFiles(Konverter& konverter, const QStringList& selectedPaths);
