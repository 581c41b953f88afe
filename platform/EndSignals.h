#pragma once
#include <QObject>
#include <memory>

class QSocketNotifier;

namespace platform {

// SIGTERM and SIGHUP (the session ends, the system shuts down) as a Qt signal in the thread
// that made the object. The handler itself only writes the signal's number into a pipe; all
// the work is done from the event loop. One object at a time; the old handling comes back
// when it goes.
class EndSignals final : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

Q_SIGNALS:
    void endRequested(int signalNumber);

private:
    void readPipe();

    int m_read = -1;
    int m_write = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace platform
