#pragma once
#include <QObject>

#include "platform/EndSignals.h"

class MainWindowInterface;
class PlayerWindow;

// The end of the session (SIGTERM or SIGHUP: logout, shutdown, the session manager) as a close
// nobody can refuse: a running scan stops and keeps what it has stored, the windows write their
// settings, and the program ends with exit code 0. Made once, in main, beside the owner of the
// player window (`players`), whose open window is closed as its own close button would, before
// the main window exists.
class SessionEnd final : public QObject {
    Q_OBJECT
public:
    explicit SessionEnd(const PlayerWindow& players);
    // Start-up hands over the main window it made; it is forgotten when the window goes.
    void setMainWindow(MainWindowInterface* window);

private:
    void requested(int signalNumber);
    platform::EndSignals m_signals;
    const PlayerWindow& m_players;
    MainWindowInterface* m_window = nullptr;
    QMetaObject::Connection m_windowGone;
};

// The session end that waited for the scan of `window` goes on, once the scan command is over.
[[noreturn]] void endSessionAfterItsScan(const PlayerWindow& players, MainWindowInterface& window);
