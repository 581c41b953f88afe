#pragma once
#include <QObject>

#include "platform/EndSignals.h"

// The end of the session (SIGTERM or SIGHUP: logout, shutdown, the session manager) as a close
// nobody can refuse: a running scan stops and keeps what it has stored, the windows write their
// settings, and the program ends with exit code 0. Made once, in main.
class SessionEnd final : public QObject {
    Q_OBJECT
public:
    SessionEnd();

private:
    void requested(int signalNumber);
    platform::EndSignals m_signals;
};

// Called by the scan command when its run is over: a session end that waited for it goes on.
void endSessionIfAsked();
