#pragma once
// What every benchmark needs: a private home, a fresh database, the median of its runs, timed
// runs, one value of a query.
#include "core/Globals.h"
#include "platform/Database.h"
#include "platform/MediaBackend.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryFile>
#include <QVariantList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

// Settings, data and Qt's runtime files go to `home`, so a benchmark never touches the user's;
// Qt draws offscreen unless a platform is set. Call before the application object is made.
inline void usePrivateHome(const QString& home)
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home));
    qunsetenv("XDG_DOCUMENTS_DIR");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A copy of the empty database beside the program at `path` (an older copy and its journal
// replaced), opened as the program's connection; a copy that cannot be opened ends the run.
inline void openFreshDatabase(const QString& path)
{
    closeDb();
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    const QString templ = QCoreApplication::applicationDirPath() + QStringLiteral("/Vellomar.mdb");
    auto db = std::make_unique<platform::DbConnection>();
    QString why;
    if (!QFile::copy(templ, path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner) ||
        !openStore(*db, path, &why)) {
        std::fprintf(stderr, "cannot open a copy of %s: %s\n", qPrintable(templ), qPrintable(why));
        std::exit(1);
    }
    adoptDb(std::move(db));
}

// A window's control, found by its name as a user finds it; a missing one ends the run.
template <class T>
T* control(const QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("%s has no %s named \"%s\"", qPrintable(window.objectName()), T::staticMetaObject.className(), name);
    return found;
}

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Seconds `f` takes.
template <typename F>
double seconds(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

// The median milliseconds of the program's runs and of the shell's, taken in turns (the
// program first in even runs, the shell first in odd ones); `prepare` runs untimed before each
// pair, `program` is timed here, `shell` returns its own milliseconds.
struct Paired {
    double program = 0;
    double shell = 0;        // the shell's statements
    double shellProcess = 0; // the shell's whole process
};
template <typename Shell>
Paired timePaired(int runs, const std::function<void(int)>& prepare, const std::function<void(int)>& program,
                  Shell&& shell)
{
    std::vector<double> ours, statements, process;
    auto runShell = [&](int i) {
        const auto run = shell(i);
        statements.push_back(run.statementsMs);
        process.push_back(run.processMs);
    };
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare(i);
        if (i % 2)
            runShell(i);
        ours.push_back(seconds([&] { program(i); }) * 1e3);
        if (i % 2 == 0)
            runShell(i);
    }
    return {median(ours), median(statements), median(process)};
}

// The median milliseconds of `runs` runs of `body`; `prepare` runs untimed before each.
inline double timeRuns(int runs, const std::function<void(int)>& body, const std::function<void(int)>& prepare = {})
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare(i);
        ms.push_back(seconds([&] { body(i); }) * 1e3);
    }
    return median(ms);
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline long statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines)
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts the process's peak resident size (VmHWM) anew from its present size.
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The first value of a query's first row on the program's database.
inline qint64 scalar(const QString& sql, const QVariantList& params = {})
{
    return Db().query(sql, params).value(0, 0).toLongLong();
}

// Categories whose entries' positions are not exactly 1..n.
inline qint64 categoryPositionGaps()
{
    return scalar(QStringLiteral("Select count(*) from (Select Category_id, count(*) as n, min([Position]) as lo, "
                                 "max([Position]) as hi, count(distinct [Position]) as d from FileCategories "
                                 "group by Category_id) where lo <> 1 or hi <> n or d <> n"));
}

// The machine's load averages (1, 5, 15 minutes) as /proc/loadavg gives them: other programs
// at work slow every run, the program's and the shell's alike.
inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> parts = f.readAll().split(' ');
    return QString::fromLatin1(parts.mid(0, 3).join(' '));
}

// A text as an SQL literal for the shell.
inline QString sqlText(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The settings the program's connection makes, so the shell writes under the same rules.
inline QByteArray shellSettings()
{
    return "PRAGMA busy_timeout=5000;\nPRAGMA synchronous=NORMAL;\nPRAGMA temp_store=MEMORY;\n"
           "PRAGMA cache_size=-32768;\n";
}

// One run of the sqlite3 shell: the milliseconds of the whole process (its start included) and
// the sum of what its timer gives for the timed statements alone.
struct ShellRun {
    double processMs = 0;
    double statementsMs = 0;
};

// Runs `warmUp` (untimed: reads that bring the pages into the shell's cache as the program's
// cache holds them), then `sql` with the shell's timer on, on the store at `path`, after the
// program's settings. Without `timed` the shell's timer stays off (its line per statement
// would slow many small statements) and only the process is timed. A failure ends the run.
inline ShellRun shellRun(const QString& path, const QByteArray& sql, const QByteArray& warmUp = {}, bool timed = true)
{
    QTemporaryFile script;
    if (!script.open() || script.write(shellSettings() + warmUp + (timed ? ".timer on\n" : "") + sql) < 0
        || !script.flush()) {
        std::fprintf(stderr, "cannot write the shell's statements\n");
        std::exit(1);
    }
    QProcess shell;
    shell.setStandardInputFile(script.fileName());
    QElapsedTimer t;
    t.start();
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
    QByteArray out;
    while (shell.state() != QProcess::NotRunning) {
        shell.waitForReadyRead(600000);
        out += shell.readAllStandardOutput();
    }
    ShellRun run;
    run.processMs = double(t.nsecsElapsed()) / 1e6;
    out += shell.readAllStandardOutput();
    if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        std::fprintf(stderr, "the sqlite3 shell failed: %s\n", shell.readAllStandardError().constData());
        std::exit(1);
    }
    // "Run Time: real 0.012 user 0.008000 sys 0.004000", one line per statement.
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("Run Time: real "))
            run.statementsMs += line.mid(15).split(' ').value(0).toDouble() * 1e3;
    if (!timed)
        run.statementsMs = run.processMs;
    return run;
}

// Reads every page of the category tables and their indexes (as the program's store has them).
inline QByteArray shellWarmUp(platform::DbConnection& db)
{
    QByteArray sql = "Select count(*) from Categories where length(Category) >= 0;\n"
                     "Select sum(length(Parent) + length(ParentKey) + length(Filename) + length(FilenameKey)) "
                     "from FileCategories;\n";
    // Each index read whole in its own order.
    db.forEachRow(QStringLiteral("Select m.name, (Select group_concat('[' || i.name || ']') from pragma_index_info(m.name) i) "
                                 "from sqlite_master m where m.type = 'index' and m.tbl_name = 'FileCategories' "
                                 "and m.sql is not null"),
                  {}, [&](const platform::RowReader& row) {
                      const QByteArray columns = row.text(1).toUtf8();
                      sql += "Select count(*) from (Select " + columns + " from FileCategories indexed by "
                             + row.text(0).toUtf8() + " order by " + columns + ");\n";
                  });
    return sql;
}

// A copy of the program's store for the shell: everything written so far is moved from the
// journal into the file first, so the copy holds the same rows in the same pages.
inline void copyStore(platform::DbConnection& db, const QString& to)
{
    db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(suffix));
    if (!QFile::copy(db.path(), to)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(db.path()));
        std::exit(1);
    }
}

// A media control that plays nothing: the figures are the program's, not the sound system's.
class SilentMedia final : public platform::MediaBackend {
public:
    quint64 setFileName(const QString& path) override
    {
        m_file = path;
        return ++m_load;
    }
    QString fileName() const override { return m_file; }
    void play() override { }
    void pause() override { }
    void stop() override { }
    double currentPosition() const override { return 0; }
    void setCurrentPosition(double) override { }
    double duration() const override { return 0; }
    void setVolume(int) override { }
    int volume() const override { return 0; }
    bool isPlaying() const override { return false; }

private:
    QString m_file;
    quint64 m_load = 0;
};

// Every player made from now on plays through a SilentMedia.
inline void playNothing()
{
    platform::setMediaBackendFactory([] { return std::make_unique<SilentMedia>(); });
}

} // namespace bench
