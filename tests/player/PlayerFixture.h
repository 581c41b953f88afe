/*
 * Helpers for player tests that fill the database, make files on disk and drive widgets.
 * `storeFile` calls `lookup` once each for artist, title and quality, and puts the three returned
 * ids into the new Files row, so a database must be open first. The input helpers act on a widget
 * directly and fall back to its centre when no point is given.
 */
#pragma once
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QSlider>
#include <QtTest>

#include "core/Globals.h"
#include "core/Registry.h"
#include "core/AppLifetime.h"
#include "platform/Database.h"
#include "ui/PictureButton.h"
#include "player/PlayListModel.h"
#include "player/frmPlayer.h"
#include "support/FakeMediaBackend.h"
#include "support/TestSupport.h"

namespace playertest {

// Table and column are spliced into the statement because SQL placeholders can only stand for
// values. Each call inserts a row, even for a value stored before.
inline qint64 lookup(const char* table, const char* column, const QVariant& value)
{
    Db().execute(QStringLiteral("Insert into %1 (%2) values (?)").arg(QLatin1String(table), QLatin1String(column)),
                 {value});
    return Db().lastInsertId();
}

// A stored file with its artist, title and quality rows; a null length stays NULL.
inline qint64 storeFile(const QString& path, const QString& artist, const QString& title, const QVariant& length,
                        int quality = 192)
{
    const qint64 a = lookup("Interpret", "Interpret", artist);
    const qint64 t = lookup("Titel", "Name", title);
    const qint64 q = lookup("Quality", "Quality", quality);
    Db().execute(QStringLiteral("Insert into Files (Name, Path, Inter_id, Title_id, Quality_id, Length) "
                                "values (?, ?, ?, ?, ?, ?)"),
                 {QFileInfo(path).fileName(), path, a, t, q, length});
    return Db().lastInsertId();
}

// An existing file is truncated and rewritten.
inline void touch(const QString& path, const QByteArray& bytes = "data")
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// The row texts of the list.
inline QStringList rows(frmPlayer& w)
{
    QStringList out;
    for (int i = 0; i < w.list().count(); ++i)
        out << w.list().text(i);
    return out;
}

inline QString screenshotFolder()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    return dir;
}

// A click at a point of a widget, delivered through the application.
inline void click(QWidget* w, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(w, button, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
}

// Sent straight to the widget, so the real pointer stays put. A null point means the centre, so
// (0, 0) cannot be targeted.
inline void mouseMove(QWidget* w, QPoint at = {})
{
    const QPoint p = at.isNull() ? w->rect().center() : at;
    QMouseEvent e(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace playertest
