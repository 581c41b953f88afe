// SIGTERM and SIGHUP reach the event loop as a Qt signal; the handling before comes back after.
#include <QSignalSpy>
#include <QtTest>
#include <csignal>

#include "platform/EndSignals.h"

namespace {
// The handler may write this object because the language permits volatile sig_atomic_t there. 0 is
// no signal number, so it stands for "not called yet".
volatile sig_atomic_t g_caughtBefore = 0;
extern "C" void catchBefore(int number)
{
    g_caughtBefore = number;
}
} // namespace

class EndSignalsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachSignalArrivesInTheEventLoop_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void eachSignalArrivesInTheEventLoop()
    {
        QFETCH(int, number);
        platform::EndSignals ends;
        QSignalSpy spy(&ends, &platform::EndSignals::endRequested);
        // raise() returns after the handler has run on this thread, so a count of 0 right after it
        // shows that the handler itself emitted nothing.
        QCOMPARE(::raise(number), 0);
        // Nothing happens inside the handler: the Qt signal comes from the event loop.
        QCOMPARE(spy.count(), 0);
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), number);
    }

    void twoSignalsAreTwoRequests()
    {
        platform::EndSignals ends;
        QSignalSpy spy(&ends, &platform::EndSignals::endRequested);
        QCOMPARE(::raise(SIGHUP), 0);
        QCOMPARE(::raise(SIGTERM), 0);
        // One wait may bring in one request or both. The loop tests the count first, so it does
        // not wait for a second signal that has already come, which would time out.
        while (spy.count() < 2)
            QVERIFY(spy.wait(10000));
        QCOMPARE(spy.at(0).at(0).toInt(), int(SIGHUP));
        QCOMPARE(spy.at(1).at(0).toInt(), int(SIGTERM));
    }

    void theHandlingBeforeComesBack()
    {
        struct sigaction mine {};
        mine.sa_handler = catchBefore;
        sigemptyset(&mine.sa_mask);
        struct sigaction original {};
        QCOMPARE(::sigaction(SIGTERM, &mine, &original), 0);
        {
            // Built after catchBefore is installed and destroyed before the raise below, so its
            // destructor has to put catchBefore back. With the default handling in place instead,
            // SIGTERM would end the test program.
            platform::EndSignals ends;
        }
        g_caughtBefore = 0;
        QCOMPARE(::raise(SIGTERM), 0);
        QCOMPARE(int(g_caughtBefore), int(SIGTERM));
        ::sigaction(SIGTERM, &original, nullptr);
    }
};

QTEST_GUILESS_MAIN(EndSignalsTest)
#include "tst_endsignals.moc"
