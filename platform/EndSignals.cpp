/*
 * Carries a process signal into Qt's event loop through a non-blocking pipe. The constructor opens
 * the pipe, watches its read end and installs the handler last; the handler writes one byte, the
 * notifier wakes, and readPipe() emits endRequested. A handler is given no object, so it finds the
 * write end in a file-level variable.
 */
#include "platform/EndSignals.h"
#include "platform/FailureLog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {
volatile sig_atomic_t g_writeFd = -1;
constexpr int kSignals[] = {SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kSignals)];

extern "C" void onEndSignal(int number)
{
    // Only what is safe in a signal handler: one write, errno kept for the code it interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (g_writeFd >= 0)
        (void)!::write(g_writeFd, &byte, 1);
    errno = saved;
}
} // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without it the session's end is not noticed; the program still ends with its window.
        logFailure("no pipe for the end of the session", QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_read = fds[0];
    m_write = fds[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_read, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &EndSignals::readPipe);
    // Set before the handlers go in, so the first signal already finds the pipe.
    g_writeFd = m_write;
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

EndSignals::~EndSignals()
{
    // No pipe was made, so no handler was installed and there is nothing to put back.
    if (m_write < 0)
        return;
    // The old handling returns first: a late signal must not write to a closed descriptor.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_writeFd = -1;
    m_notifier.reset();
    ::close(m_read);
    ::close(m_write);
}

void EndSignals::readPipe()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(m_read, bytes, sizeof bytes);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i)
                Q_EMIT endRequested(bytes[i]);
            continue;
        }
        // An empty pipe gives EAGAIN instead of blocking, which ends the loop.
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
}

} // namespace platform
