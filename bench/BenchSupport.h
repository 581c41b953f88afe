#pragma once
// What every benchmark needs: the median of its runs, timed runs, one value of a query.
#include "core/Globals.h"
#include "platform/Database.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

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

} // namespace bench
