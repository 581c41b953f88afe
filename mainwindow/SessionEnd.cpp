#include "mainwindow/SessionEnd.h"
#include "core/Globals.h"
#include "core/MainWindowInterface.h"
#include "core/Registry.h"
#include "core/AppLifetime.h"
#include "platform/SettingsStore.h"
#include "player/PlayerWindow.h"
#include "player/frmPlayer.h"
#include "platform/FailureLog.h"

#include <QApplication>
#include <QDialog>

namespace {
// The main window writes what it keeps for the next start, as its close would.
void saveMainWindowSettings(MainWindowInterface* window)
{
    if (window && G().MainWindowOpen) {
        // Nobody is left to read a message about it.
        if (!window->saveSettings())
            platform::logFailure("session end", QStringLiteral("the settings could not be written to %1")
                                                    .arg(platform::SettingsStore::filePath(kAppPath)));
    }
}

// The windows write what they keep for the next start; then the program ends.
[[noreturn]] void endNow(const PlayerWindow& players, MainWindowInterface* window)
{
    // The player's own close writes its position; with the main window open it leaves the end to us.
    if (frmPlayer* player = players.existing(); player && G().PlayerOpen)
        player->close();
    saveMainWindowSettings(window);
    AppShutdown();
}

// A question the scan is waiting on is answered as Escape would answer it.
void rejectOpenDialogs()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
}
} // namespace

SessionEnd::SessionEnd(const PlayerWindow& players) : m_players(players)
{
    connect(&m_signals, &platform::EndSignals::endRequested, this, &SessionEnd::requested);
    // A session manager that logs out asks first; a scan would refuse the close that follows,
    // and the display may be gone before it ends. The settings are written now.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { saveMainWindowSettings(m_window); });
}

void SessionEnd::setMainWindow(MainWindowInterface* window)
{
    disconnect(m_windowGone);
    m_window = window;
    if (window)
        m_windowGone = connect(window->widget(), &QObject::destroyed, this, [this] { m_window = nullptr; });
}

void SessionEnd::requested(int signalNumber)
{
    qInfo("Vellomar: ending on signal %d", signalNumber);
    if (m_window && m_window->scanRunning()) {
        // The scan command's handler is below us on the stack: it stops at its next check,
        // commits what it stored and returns, and then the end goes on.
        m_window->endSessionAfterScan();
        rejectOpenDialogs();
        return;
    }
    endNow(m_players, m_window);
}

void endSessionAfterItsScan(const PlayerWindow& players, MainWindowInterface& window)
{
    endNow(players, &window);
}
