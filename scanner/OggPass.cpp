#include "scanner/OggPass.h"
#include "core/Globals.h"
#include "core/MainWindowInterface.h"
#include "core/Resources.h"
#include "core/Startup.h"
#include "platform/Database.h"
#include "platform/ProcessRunner.h"
#include "scanner/FileStore.h"
#include "scanner/OggListing.h"
#include "scanner/OggStore.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace {
constexpr int kGroupSize = 10;

OggPassHost*& currentHost()
{
    static OggPassHost* host = nullptr;
    return host;
}

QString& programSetting()
{
    static QString program;
    return program;
}

// Runs the pass when no scan put its own host in place: nothing to cancel, every file read.
class QuietHost final : public OggPassHost {
public:
    QuietHost() : m_store(Db(), false) { }
    bool scanCancelled() const override { return false; }
    bool quickScan() const override { return false; }
    void setScanningText(const QString& text) override
    {
        if (MainWindowInterface* window = mainWindow())
            window->setPanelText(QStringLiteral("Scanning"), text);
    }
    void startProgress(int) override { }
    void showProgress(int, int) override { }
    void endProgress() override { }
    void logStoredFile(const QString&, qint64, qint64) override { }
    void logSkippedFile(const QString&) override { }
    FileStore& fileStore() override { return m_store; }

private:
    FileStore m_store;
};

// One run of the tool over a group; the listing it printed, empty when it could not run.
QString describeGroup(const QStringList& group)
{
    platform::ProcessRequest request;
    request.program = oggInfoProgram();
    // "--" ends the options, so a name that starts with "-" stays a name.
    request.arguments = QStringList{QStringLiteral("--")} + group;
    request.extraEnvironment = {QStringLiteral("LC_ALL=C.UTF-8")};
    request.timeoutMs = kOggInfoTimeoutMs;
    const platform::ProcessResult result = platform::runProcess(request);
    if (!result.started || result.timedOut)
        return {};
    return QString::fromUtf8(result.standardOutput);
}
} // namespace

ScopedOggPassHost::ScopedOggPassHost(OggPassHost& host) : m_previous(currentHost())
{
    currentHost() = &host;
}

ScopedOggPassHost::~ScopedOggPassHost()
{
    currentHost() = m_previous;
}

QString oggInfoProgram()
{
    if (!programSetting().isEmpty())
        return programSetting();
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ogginfo"));
    return found.isEmpty() ? QStringLiteral("ogginfo") : found;
}

QString setOggInfoProgram(const QString& program)
{
    QString previous = programSetting();
    programSetting() = program;
    return previous;
}

void runOggPass(const QStringList& files, OggPassHost& host)
{
    const int total = int(files.size());
    if (total == 0)
        return;
    host.setScanningText(GetResString(352));
    host.startProgress(total);
    FileStore& store = host.fileStore();
    int done = 0;

    for (int first = 0; first < total; first += kGroupSize) {
        if (host.scanCancelled())
            return;
        QCoreApplication::processEvents();

        QStringList group;
        for (int i = first; i < std::min(first + kGroupSize, total); ++i) {
            if (!host.quickScan() || !store.isStored(files.at(i)))
                group << files.at(i);
        }
        if (group.isEmpty())
            continue;

        host.setScanningText(GetResString(353));
        std::vector<OggListedFile> listed = parseOggListing(describeGroup(group), group);

        QStringList notListed = group;
        for (OggListedFile& file : listed) {
            notListed.removeOne(file.facts.path);
            if (file.described() && SaveOggFileToDatabase(file.facts, store))
                host.logStoredFile(file.facts.path, file.facts.size.toLongLong(), file.facts.length.toLongLong());
            else
                host.logSkippedFile(file.facts.path);
            host.showProgress(++done, total);
        }
        // Names the tool could not open at all get no entry in its listing.
        for (const QString& path : notListed) {
            host.logSkippedFile(path);
            host.showProgress(++done, total);
        }
    }
    host.endProgress();
}

void RunOggPass()
{
    const QStringList files = G().OggFiles;
    G().OggFiles.clear();
    if (OggPassHost* host = currentHost()) {
        runOggPass(files, *host);
        return;
    }
    QuietHost quiet;
    runOggPass(files, quiet);
}
