#include "scanner/OggPass.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "core/MainWindowInterface.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "core/Startup.h"
#include "platform/Database.h"
#include "platform/ProcessRunner.h"
#include "scanner/FileStore.h"
#include "scanner/OggListing.h"
#include "scanner/OggStore.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <optional>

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

QString& commentProgramSetting()
{
    static QString program;
    return program;
}

int& toolTimeout()
{
    static int ms = kOggInfoTimeoutMs;
    return ms;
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
    void logSkippedFile(const QString&, SkipReason) override { }
    void logUnreadableValue(const QString&, const QString&) override { }
    FileStore& fileStore() override { return m_store; }

private:
    FileStore m_store;
};

QString toolOnPath(const QString& setting, const QString& name)
{
    if (!setting.isEmpty())
        return setting;
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? name : found;
}

struct ToolRun {
    enum Outcome { Done, TimedOut, Stopped } outcome = Done;
    QString output; // empty when the tool could not run
};

// One run of a tool while the window keeps working; the scan's cancel ends it at once.
ToolRun runTool(const QString& program, const QStringList& arguments, OggPassHost& host)
{
    platform::ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.extraEnvironment = {QStringLiteral("LC_ALL=C.UTF-8")};
    request.timeoutMs = toolTimeout();
    const platform::ProcessResult result =
        platform::runProcessResponsive(request, [&host] { return host.scanCancelled(); });
    if (result.stopped)
        return {ToolRun::Stopped, {}};
    if (result.timedOut)
        return {ToolRun::TimedOut, {}};
    return {ToolRun::Done, result.started ? QString::fromUtf8(result.standardOutput) : QString()};
}

// A file of a group as the tools described it, or why it is left out.
struct GroupFile {
    OggListedFile listed;
    std::optional<SkipReason> skip;
};

// Describes `group` into `out`: stream facts from the information tool, tags from the
// comment tool. False when the scan was cancelled while a tool ran (nothing is kept then).
bool describe(const QStringList& group, OggPassHost& host, std::vector<GroupFile>& out)
{
    // "--" ends the options, so a name that starts with "-" stays a name.
    const ToolRun info = runTool(oggInfoProgram(), QStringList{QStringLiteral("--")} + group, host);
    if (info.outcome == ToolRun::Stopped)
        return false;
    if (info.outcome == ToolRun::TimedOut) {
        if (group.size() == 1) {
            out.push_back({{}, SkipReason::TimedOut});
            out.back().listed.facts.path = group.first();
            return true;
        }
        // One slow file must not cost the others: each is tried alone.
        for (const QString& path : group)
            if (!describe({path}, host, out))
                return false;
        return true;
    }
    const std::vector<OggListedFile> listed = parseOggListing(info.output, group);
    for (const QString& path : group) {
        GroupFile file;
        const auto it = std::find_if(listed.begin(), listed.end(),
                                     [&](const OggListedFile& l) { return l.facts.path == path; });
        if (it == listed.end() || !it->described()) {
            // Names the tool could not open at all get no entry in its listing.
            file.listed.facts.path = path;
            file.skip = SkipReason::Unreadable;
            out.push_back(std::move(file));
            continue;
        }
        file.listed = *it;
        // Escaped, so that a line break inside a comment cannot start another field.
        const ToolRun comments = runTool(
            vorbisCommentProgram(), {QStringLiteral("-l"), QStringLiteral("-R"), QStringLiteral("-e"), QStringLiteral("--"), path},
            host);
        if (comments.outcome == ToolRun::Stopped)
            return false;
        if (comments.outcome == ToolRun::TimedOut)
            file.skip = SkipReason::TimedOut;
        else
            applyComments(comments.output, file.listed.facts);
        out.push_back(std::move(file));
    }
    return true;
}

// Stores one described file; false when it is left out. A value that does not parse never
// ends the pass; a failing store (the database itself) does.
bool store(OggFileFacts& facts, FileStore& fileStore, OggPassHost& host)
{
    try {
        if (!SaveOggFileToDatabase(facts, fileStore))
            return false;
    } catch (const AppError& e) {
        if (e.number() == ErrNo::Database)
            throw;
        host.logUnreadableValue(facts.path, e.description());
        return false;
    }
    for (const QString& what : facts.unreadable)
        host.logUnreadableValue(facts.path, what);
    return true;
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
    return toolOnPath(programSetting(), QStringLiteral("ogginfo"));
}

QString setOggInfoProgram(const QString& program)
{
    QString previous = programSetting();
    programSetting() = program;
    return previous;
}

QString vorbisCommentProgram()
{
    return toolOnPath(commentProgramSetting(), QStringLiteral("vorbiscomment"));
}

QString setVorbisCommentProgram(const QString& program)
{
    QString previous = commentProgramSetting();
    commentProgramSetting() = program;
    return previous;
}

int setOggToolTimeout(int ms)
{
    const int previous = toolTimeout();
    toolTimeout() = ms;
    return previous;
}

void runOggPass(const QStringList& files, OggPassHost& host)
{
    const int total = int(files.size());
    if (total == 0)
        return;
    host.setScanningText(GetResString(TextId::ReadingOggFiles));
    host.startProgress(total);
    FileStore& fileStore = host.fileStore();
    int done = 0;

    for (int first = 0; first < total; first += kGroupSize) {
        if (host.scanCancelled())
            return;
        QCoreApplication::processEvents();

        QStringList group;
        for (int i = first; i < std::min(first + kGroupSize, total); ++i) {
            if (!host.quickScan() || !fileStore.isStored(files.at(i)))
                group << files.at(i);
        }
        if (group.isEmpty())
            continue;

        host.setScanningText(GetResString(TextId::AddingOggFiles));
        std::vector<GroupFile> described;
        if (!describe(group, host, described))
            return; // cancelled while a tool ran: the group is left as if not begun

        for (GroupFile& file : described) {
            OggFileFacts& facts = file.listed.facts;
            if (!file.skip && store(facts, fileStore, host))
                host.logStoredFile(facts.path, facts.size.toLongLong(), facts.length.toLongLong());
            else
                host.logSkippedFile(facts.path, file.skip.value_or(SkipReason::Unreadable));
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
