#include "platform/Opener.h"
#include "platform/UiGuards.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace platform {

namespace {
std::unique_ptr<Opener>& slot()
{
    static std::unique_ptr<Opener> service = std::make_unique<DesktopOpener>();
    return service;
}

// Waits for the opener's answer. Painting goes on; the user's input waits until the answer
// is in, so no second command starts meanwhile.
bool handedOver(QProcess& process, int waitMs)
{
    process.start();
    if (!process.waitForStarted())
        return false;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    {
        const WaitCursor hourglass;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (process.state() != QProcess::NotRunning)
        return true;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

Opener& opener()
{
    return *slot();
}

std::unique_ptr<Opener> setOpener(std::unique_ptr<Opener> replacement)
{
    std::unique_ptr<Opener> old = std::move(slot());
    slot() = replacement ? std::move(replacement) : std::make_unique<DesktopOpener>();
    return old;
}

bool DesktopOpener::open(const QString& fileOrUrl)
{
    // Local paths become file URLs; anything with a scheme is taken as it is.
    QUrl url;
    if (fileOrUrl.startsWith(QLatin1Char('/')) || QFileInfo::exists(fileOrUrl))
        url = QUrl::fromLocalFile(QFileInfo(fileOrUrl).absoluteFilePath());
    else
        url = QUrl(fileOrUrl, QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return false;

    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return QDesktopServices::openUrl(url); // a desktop without it: Qt's own way
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    // An absolute path or a URL with a scheme: neither can be taken for an option.
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    const bool ok = handedOver(*process, m_answerWaitMs);
    if (process->state() != QProcess::NotRunning) {
        // Still running the program it started: deleting the process object would end it.
        // It goes when it ends; one still running when the program ends is left running.
        QProcess* running = process.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    }
    return ok;
}

} // namespace platform
