#pragma once
// Real audio files for the audioinfo tests, made with Debian's sox and lame.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "support/TestSupport.h"

namespace fixtures {

// A 10-second stereo tone at `rate` Hz, made once per folder.
inline QString tone(const QString& dir, int rate = 44100, int channels = 2, int seconds = 10)
{
    const QString path = QStringLiteral("%1/tone_%2_%3_%4.wav").arg(dir).arg(rate).arg(channels).arg(seconds);
    if (!QFile::exists(path)) {
        // Noise with a tone in it, so VBR bitrates land in a realistic range.
        const int rc = testsupport::run(QStringLiteral("sox"),
                                        {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate),
                                         QStringLiteral("-c"), QString::number(channels), QStringLiteral("-b"),
                                         QStringLiteral("16"), path, QStringLiteral("synth"),
                                         QString::number(seconds), QStringLiteral("pinknoise"),
                                         QStringLiteral("vol"), QStringLiteral("0.3")});
        if (rc != 0)
            return {};
    }
    return path;
}

// lame with the given options over `input`; the mp3's path, or "" when lame failed.
inline QString lame(const QString& input, const QString& output, const QStringList& options)
{
    QStringList args {QStringLiteral("--quiet")};
    args << options << input << output;
    return testsupport::run(QStringLiteral("lame"), args) == 0 ? output : QString();
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// An ID3v1 trailer: "TAG" and the fields, padded with NULs.
inline QByteArray id3v1Trailer(const QByteArray& title, const QByteArray& artist, const QByteArray& album,
                               quint8 genre)
{
    QByteArray t(128, '\0');
    t.replace(0, 3, "TAG");
    t.replace(3, qMin<qsizetype>(30, title.size()), title.left(30));
    t.replace(33, qMin<qsizetype>(30, artist.size()), artist.left(30));
    t.replace(63, qMin<qsizetype>(30, album.size()), album.left(30));
    t[127] = char(genre);
    return t;
}

} // namespace fixtures
