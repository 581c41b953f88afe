#pragma once
// What every benchmark needs: a private home, a fresh database, the median of its runs, timed
// runs, one value of a query.
#include "core/Globals.h"
#include "platform/Database.h"
#include "platform/MediaBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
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
    G().DbConnection.reset();
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    const QString templ = QCoreApplication::applicationDirPath() + QStringLiteral("/Vellomar.mdb");
    auto db = std::make_unique<platform::DbConnection>();
    QString why;
    if (!QFile::copy(templ, path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner) ||
        !db->open(path, &why)) {
        std::fprintf(stderr, "cannot open a copy of %s: %s\n", qPrintable(templ), qPrintable(why));
        std::exit(1);
    }
    G().DbConnection = std::move(db);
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
