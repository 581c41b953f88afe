#include "scanner/OggPass.h"
#include "core/Errors.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "audioinfo/VorbisComments.h"
#include "platform/Database.h"
#include "platform/ProcessPool.h"
#include "platform/ProcessRunner.h"
#include "platform/ThreadPriority.h"
#include "store/FileStore.h"
#include "scanner/OggListing.h"
#include "scanner/OggStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <deque>
#include <limits>
#include <memory>
#include <QStandardPaths>
#include <optional>

namespace {
constexpr int kGroupSize = 10;

QString toolOnPath(const QString& setting, const QString& name)
{
    if (!setting.isEmpty())
        return setting;
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? name : found;
}

// A file of a group as the tools described it, or why it is left out.
struct GroupFile {
    OggListedFile listed;
    std::optional<SkipReason> skip;
};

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

// Describes groups of files with up to one tool run per core at once. Each file of a group
// gets exactly one result, in the group's order, as describe() gives it.
class ParallelDescriber {
public:
    ParallelDescriber(int maxRunning, const OggTools& tools)
        : m_tools(tools), m_infoProgram(oggInfoProgram(tools.infoProgram)),
          m_commentProgram(vorbisCommentProgram(tools.commentProgram)), m_pool(maxRunning)
    {
    }

    // Filled in on the tools' thread; read by the pass once done() says so.
    struct Group {
        QStringList files;
        std::vector<GroupFile> described; // one per file, in the order of `files`
        std::atomic<int> pending{0};
        bool done() const { return pending.load(std::memory_order_acquire) == 0; }
    };

    void setMaxRunning(int maxRunning) { m_pool.setMaxRunning(maxRunning); }

    // Starts describing `group`'s files; its results fill in as its tools end.
    void start(const std::shared_ptr<Group>& group)
    {
        std::vector<int> all(std::size_t(group->files.size()));
        for (int i = 0; i < int(group->files.size()); ++i)
            all[std::size_t(i)] = i;
        describeInfo(group, all);
    }

private:
    platform::ProcessRequest request(const QString& program, const QStringList& arguments) const
    {
        platform::ProcessRequest r;
        r.program = program;
        r.arguments = arguments;
        r.extraEnvironment = {QStringLiteral("LC_ALL=C.UTF-8")};
        r.timeoutMs = m_tools.timeoutMs;
        r.keptOutput = std::numeric_limits<int>::max(); // the whole listing is read
        return r;
    }

    static void finishFile(Group& group, int index, std::optional<SkipReason> skip)
    {
        GroupFile& file = group.described[std::size_t(index)];
        if (file.listed.facts.path.isEmpty())
            file.listed.facts.path = group.files.at(index);
        file.skip = skip;
        if (group.pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
            wakeThePass();
    }

    void describeInfo(const std::shared_ptr<Group>& group, const std::vector<int>& indexes)
    {
        QStringList paths;
        for (int i : indexes)
            paths << group->files.at(i);
        // "--" ends the options, so a name that starts with "-" stays a name.
        m_pool.enqueue(request(m_infoProgram, QStringList{QStringLiteral("--")} + paths),
                       [this, group, indexes, paths](const platform::ProcessResult& result) {
                           if (result.timedOut) {
                               if (indexes.size() == 1) {
                                   finishFile(*group, indexes.front(), SkipReason::TimedOut);
                                   return;
                               }
                               // One slow file must not cost the others: each is tried alone.
                               for (int i : indexes)
                                   describeInfo(group, {i});
                               return;
                           }
                           const QString output =
                               result.started ? QString::fromUtf8(result.standardOutput) : QString();
                           const std::vector<OggListedFile> listed = parseOggListing(output, paths);
                           std::vector<int> described;
                           for (int i : indexes) {
                               const QString& path = group->files.at(i);
                               const auto it = std::find_if(listed.begin(), listed.end(), [&](const OggListedFile& l) {
                                   return l.facts.path == path;
                               });
                               // Names the tool could not open at all get no entry in its listing.
                               if (it == listed.end() || !it->described()) {
                                   finishFile(*group, i, SkipReason::Unreadable);
                                   continue;
                               }
                               group->described[std::size_t(i)].listed = *it;
                               described.push_back(i);
                           }
                           std::vector<int> forTool;
                           for (int i : described)
                               if (!readComments(*group, i))
                                   forTool.push_back(i);
                           // The tool reads one file per run; it is started directly, never through a
                           // shell, so a file name reaches it as one argument and nothing else.
                           for (int i : forTool)
                               describeComments(group, i);
                       });
    }

    // Reads the comments from the file's header pages, which spares a tool run (most of the
    // pass's time); false leaves the file to the comment tool, which lists it the same way.
    bool readComments(Group& group, int index) const
    {
        const std::string path = QFile::encodeName(group.files.at(index)).toStdString();
        const OggCommentReader reader = m_tools.commentReader;
        const std::optional<std::string> listing =
            reader ? reader(path) : audioinfo::readVorbisCommentListing(path);
        if (!listing)
            return false;
        applyComments(QString::fromUtf8(listing->data(), qsizetype(listing->size())),
                      group.described[std::size_t(index)].listed.facts);
        finishFile(group, index, std::nullopt);
        return true;
    }

    static QStringList commentArguments(const QString& path)
    {
        // Escaped, so that a line break inside a comment cannot start another field.
        return {QStringLiteral("-l"), QStringLiteral("-R"), QStringLiteral("-e"), QStringLiteral("--"), path};
    }

    void describeComments(const std::shared_ptr<Group>& group, int index)
    {
        m_pool.enqueue(request(m_commentProgram, commentArguments(group->files.at(index))),
                       [group, index](const platform::ProcessResult& result) {
                           if (result.timedOut) {
                               finishFile(*group, index, SkipReason::TimedOut);
                               return;
                           }
                           applyComments(result.started ? QString::fromUtf8(result.standardOutput) : QString(),
                                         group->described[std::size_t(index)].listed.facts);
                           finishFile(*group, index, std::nullopt);
                       });
    }

    // The pass waits for its next group in the window's event loop.
    static void wakeThePass()
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
    }

    const OggTools m_tools;
    const QString m_infoProgram;
    const QString m_commentProgram;
    platform::ProcessPool m_pool; // last: ends its runs before the groups go
};

// The describer on a thread of its own: a tool that ends is read, and the next one started, at
// once, however busy the window's thread is with the walk. The describer is made, used and
// ended on that thread only.
class DescriberThread {
public:
    DescriberThread(int maxRunning, const OggTools& tools)
    {
        m_thread.setObjectName(QStringLiteral("ogg tools"));
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this, maxRunning, &tools] {
                platform::lowerThisThreadsPriority(); // and so the tools it starts
                m_describer = std::make_unique<ParallelDescriber>(maxRunning, tools);
            },
            Qt::BlockingQueuedConnection);
    }
    ~DescriberThread()
    {
        // Ends the tools still running before the thread goes.
        QMetaObject::invokeMethod(&m_context, [this] { m_describer.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    DescriberThread(const DescriberThread&) = delete;
    DescriberThread& operator=(const DescriberThread&) = delete;

    // At most `maxRunning` tools at once from now on.
    void setMaxRunning(int maxRunning)
    {
        QMetaObject::invokeMethod(&m_context, [this, maxRunning] { m_describer->setMaxRunning(maxRunning); },
                                  Qt::QueuedConnection);
    }

    std::shared_ptr<ParallelDescriber::Group> start(const QStringList& files)
    {
        auto group = std::make_shared<ParallelDescriber::Group>();
        group->files = files;
        group->described.resize(std::size_t(files.size()));
        group->pending.store(int(files.size()), std::memory_order_release);
        QMetaObject::invokeMethod(&m_context, [this, group] { m_describer->start(group); }, Qt::QueuedConnection);
        return group;
    }

private:
    QThread m_thread;
    QObject m_context; // lives on m_thread
    std::unique_ptr<ParallelDescriber> m_describer;
};
} // namespace

QString oggInfoProgram(const QString& program)
{
    return toolOnPath(program, QStringLiteral("ogginfo"));
}

QString vorbisCommentProgram(const QString& program)
{
    return toolOnPath(program, QStringLiteral("vorbiscomment"));
}

// While the walk reads, a tool run per core would take the cores from the walk's readers, and
// tools started side by side cost more each (on an 8-core machine one alone took 7 ms of CPU,
// each of eight at once 26 ms): three in eight cores describe then, every core once the walk
// is over.
int oggToolsBesideTheWalk()
{
    return std::max(2, platform::ProcessPool::coreCount() * 3 / 8);
}

struct OggPassRun::Impl {
    Impl(OggPassHost& h, const OggTools& tools) : host(h), describer(oggToolsBesideTheWalk(), tools) { }

    // Starts the groups of the queued files not started yet: the full ones, and with `all`
    // the last part-filled one too.
    void startGroups(bool all)
    {
        const int total = int(files.size());
        while (total - next >= kGroupSize || (all && next < total)) {
            QStringList group;
            FileStore& fileStore = host.fileStore();
            for (int i = next; i < std::min(next + kGroupSize, total); ++i) {
                if (!host.quickScan() || !fileStore.isStored(files.at(i)))
                    group << files.at(i);
            }
            next = std::min(next + kGroupSize, total);
            if (!group.isEmpty())
                inFlight.push_back(describer.start(group));
        }
    }

    OggPassHost& host;
    QStringList files;
    int next = 0; // the first queued file whose group has not started
    // The groups are stored one after the other in the order of the queue, so the ids are
    // those of a pass group by group, however the tools finish.
    std::deque<std::shared_ptr<ParallelDescriber::Group>> inFlight;
    DescriberThread describer; // last: ends its tool runs before the groups go
};

OggPassRun::OggPassRun(OggPassHost& host, const OggTools& tools) : d(std::make_unique<Impl>(host, tools)) { }

OggPassRun::~OggPassRun() = default;

void OggPassRun::queue(const QString& path)
{
    d->files << path;
    d->startGroups(false);
}

const QStringList& OggPassRun::files() const
{
    return d->files;
}

void OggPassRun::storeAll()
{
    OggPassHost& host = d->host;
    const int total = int(d->files.size());
    if (total == 0)
        return;
    host.setScanningText(GetResString(TextId::ReadingOggFiles));
    host.startProgress(total);
    d->describer.setMaxRunning(platform::ProcessPool::coreCount());
    FileStore& fileStore = host.fileStore();
    int done = 0;
    // Wakes the wait below now and then, so that cancel is seen while the tools run.
    QTimer wake;
    wake.start(20);

    while (true) {
        if (host.scanCancelled())
            return; // the groups not stored yet are left as if not begun; their tools are ended
        QCoreApplication::processEvents();
        d->startGroups(true);
        if (d->inFlight.empty())
            break;
        host.setScanningText(GetResString(TextId::AddingOggFiles));
        const std::shared_ptr<ParallelDescriber::Group> group = d->inFlight.front();
        while (!group->done()) {
            if (host.scanCancelled())
                return;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        d->inFlight.pop_front();

        for (GroupFile& file : group->described) {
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

void runOggPass(const QStringList& files, OggPassHost& host, const OggTools& tools)
{
    OggPassRun run(host, tools);
    for (const QString& path : files)
        run.queue(path);
    run.storeAll();
}
