#pragma once
#include <QObject>

#include "platform/EndSignals.h"

class PlayerWindow;

// The end of the session (SIGTERM or SIGHUP: logout, shutdown, the session manager) as a close
// nobody can refuse: a running scan stops and keeps what it has stored, the windows write their
// settings, and the program ends with exit code 0. Made once, in main, beside the owner of the
// player window (`players`), whose open window is closed as its own close button would.
class SessionEnd final : public QObject {
    Q_OBJECT
public:
    explicit SessionEnd(const PlayerWindow& players);

private:
    void requested(int signalNumber);
    platform::EndSignals m_signals;
    const PlayerWindow& m_players;
};

// Called by the scan command when its run is over: a session end that waited for it goes on.
void endSessionIfAsked(const PlayerWindow& players);
