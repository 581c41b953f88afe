/*
 * Runs other programs, either waiting for the end or detached, and condenses their output to one
 * line. runProcess() lets prepare() set folder, environment and input before the start, then fills
 * the result in stages: `started` first, then either `timedOut` or the exit code. The exit code
 * stays -1 for a run that did not start, timed out or crashed, so the flags must be read with it.
 */
#include "platform/ProcessRunner.h"

#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <signal.h>

namespace platform {

namespace {
void prepare(QProcess& process, const ProcessRequest& request)
{
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    if (!request.extraEnvironment.isEmpty()) {
        // A process environment replaces the inherited one as a whole, so the additions go on top
        // of a copy of it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : request.extraEnvironment) {
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            // The first '=' divides: "A=b=c" sets A to "b=c". An entry without '=' or without a
            // name is skipped.
            if (eq > 0)
                env.insert(entry.left(eq), entry.mid(eq + 1));
        }
        process.setProcessEnvironment(env);
    }
    // A tool that asks for input reads end of file at once instead of hanging until the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
}
} // namespace

ProcessResult runProcess(const ProcessRequest& request)
{
    ProcessResult result;
    QProcess process;
    prepare(process, request);
    process.start(request.program, request.arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(10000))
        return result;
    result.started = true;
    if (!process.waitForFinished(request.timeoutMs)) {
        result.timedOut = true;
        process.kill();
        // kill() does not wait for the end; this does, for up to five seconds, so output written
        // before it can still be collected.
        process.waitForFinished(5000);
        result.standardOutput = process.readAllStandardOutput();
        result.standardError = process.readAllStandardError();
        return result;
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

QString readableToolText(const QByteArray& output, int maxLength)
{
    QString text = QString::fromLocal8Bit(output);
    // Terminal sequences go whole: control sequences (colours, cursor moves), window titles,
    // and the short forms (character sets, ...): ESC, intermediates, a final character.
    static const QRegularExpression escapes(
        QStringLiteral("\\x1B(?:\\[[0-9;?]*[ -/]*[@-~]|\\][^\\x07\\x1B]*(?:\\x07|\\x1B\\\\)?|[ -/]*[0-~])"));
    text.remove(escapes);
    // Progress lines end in a carriage return: each counts as a line of its own.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\\r\\n]")), Qt::SkipEmptyParts);
    // Searched from the end for a line with something left after cleaning: "10%\r100%\r\n \n"
    // gives "100%", because the blank last line simplifies to nothing.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line;
        for (const QChar c : *it) {
            if (c == QLatin1Char('\t'))
                line += QLatin1Char(' ');
            else if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
                line += c;
        }
        line = line.simplified();
        if (!line.isEmpty())
            return line.left(maxLength);
    }
    return {};
}

bool processAlive(qint64 pid)
{
    // For kill(), zero and negative ids mean process groups, not one process.
    if (pid <= 0)
        return false;
    // Signal 0 delivers nothing and only checks the id; EPERM means the process exists but belongs
    // to another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory)
{
    return QProcess::startDetached(program, arguments, workingDirectory);
}

} // namespace platform
