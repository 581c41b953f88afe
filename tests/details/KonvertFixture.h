#pragma once
// What the conversion tests share: a stand-in encoder and a look at running processes.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace konvertfixture {

// A stand-in encoder on PATH for the cases the real one cannot show (a failing run, a
// slow one).
class FakeEncoder {
public:
    explicit FakeEncoder(const QString& script)
    {
        const QString path = m_dir.filePath(QStringLiteral("lame"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + script.toUtf8() + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ":" + m_oldPath);
    }
    ~FakeEncoder() { qputenv("PATH", m_oldPath); }
    FakeEncoder(const FakeEncoder&) = delete;
    FakeEncoder& operator=(const FakeEncoder&) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

// An encoder that writes part of its output (a file, or the first file of a gapless
// output folder), then waits long: a conversion that is still running.
inline const char* const kSlowEncoder =
    "for x; do out=\"$x\"; done; if [ -d \"$out\" ]; then printf part > \"$out/1.mp3\"; else printf part > \"$out\"; fi\n"
    "exec /usr/bin/python3 -c 'import time; time.sleep(120)' \"$@\"";

// The processes whose command line mentions `text` (and starts with `program`).
inline QStringList processesWith(const QString& text, const QByteArray& program = {})
{
    QStringList found;
    const QByteArray needle = QFile::encodeName(text);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toLongLong() <= 0 || pid.toLongLong() == QCoreApplication::applicationPid())
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = cmdline.readAll();
        if (line.contains(needle) && line.startsWith(program))
            found << pid;
    }
    return found;
}

// Hidden files and folders a conversion works in.
inline QStringList hiddenLeftovers(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".vellomar-*")}, QDir::Hidden | QDir::AllEntries | QDir::System);
}

} // namespace konvertfixture
