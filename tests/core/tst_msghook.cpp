/*
 * Hooks real widgets, sends them wheel, key and focus events, and checks which of these arrive as
 * numbered messages in the Before and After callbacks. Before runs ahead of the widget and can
 * swallow the message; After follows once the widget has had it. Counters in the widgets and in an
 * event filter show whether hooking changed the normal delivery. Hooks share one table of slots
 * across windows, in which 0 means not hooked.
 */
#include <QApplication>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include "core/Errors.h"
#include "core/MsgHook.h"
#include "support/TestSupport.h"

namespace {
// A widget that counts the wheel events it handles itself.
class WheelCounter : public QWidget {
public:
    int wheels = 0;
    int keys = 0;

protected:
    void wheelEvent(QWheelEvent* e) override
    {
        ++wheels;
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        ++keys;
        e->accept();
    }
};

void sendWheel(QWidget* target, int delta)
{
    QWheelEvent ev(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent() marks the event as not spontaneous, so it is meant for this one widget. Tests
    // about handing a turn on to the parents use deliverWheel() instead.
    QApplication::sendEvent(target, &ev);
}

// A wheel turn as the window system delivers it: spontaneous, handed on to the parents of
// a widget that does not take it.
void deliverWheel(QWidget* target, int delta)
{
    QWheelEvent ev(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&ev);
    // notify() is called directly because sendEvent() would clear the spontaneous mark set on the
    // line before.
    QApplication::instance()->notify(target, &ev);
}

// Counts the wheel messages that reach a widget's own filters.
class FilterCounter : public QObject {
public:
    int wheels = 0;
    bool take = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::Wheel)
            return false;
        ++wheels;
        // Returning true keeps the turn from the watched widget, but Qt looks at the accepted flag
        // to decide about the parents. Without accept() the window above could still get it.
        if (take)
            e->accept();
        return take;
    }
};
} // namespace

class MsgHookTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wheelRaisesBeforeAndAfter()
    {
        WheelCounter window;
        window.show();
        MsgHook hook;
        QList<int> before, after;
        int delta = 0;
        hook.Before = [&](int& msg, qintptr& w, qintptr&, qintptr&) {
            before << msg;
            // The turn sits in the upper 16 bits of w as a signed number. For -120 these bits are
            // 0xFF88, which would read as 65416 without the cast to qint16.
            delta = qint16(w >> 16);
        };
        hook.After = [&](int& msg, qintptr&, qintptr&) { after << msg; };
        hook.Hook(&window, {MsgHookProc::WM_MOUSEWHEEL});
        sendWheel(&window, -120);
        QCOMPARE(before, QList<int>{522});
        QCOMPARE(after, QList<int>{522});
        QCOMPARE(window.wheels, 1);
        QCOMPARE(delta, -120);
        // A message the hook did not ask for is not raised.
        QTest::keyClick(&window, Qt::Key_A);
        // The key press reached the window, as its own counter shows next, but the hook's list
        // stays at the one wheel message.
        QCOMPARE(before.size(), 1);
        QCOMPARE(window.keys, 1);
    }

    // Focus-out (8) falls into the wheel's bucket (522 = 2 * 257 + 8): the bucket lets it past the
    // first test, the message set decides.
    void sharedBucketRaisesOnlyTheHookedMessage()
    {
        for (const bool hookBoth : {false, true}) {
            WheelCounter window;
            window.show();
            MsgHook hook;
            QList<int> before;
            hook.Before = [&](int& msg, qintptr&, qintptr&, qintptr&) { before << msg; };
            hook.Hook(&window, hookBoth ? std::vector<int>{MsgHookProc::WM_MOUSEWHEEL, 8}
                                       : std::vector<int>{MsgHookProc::WM_MOUSEWHEEL});
            QFocusEvent out(QEvent::FocusOut);
            QApplication::sendEvent(&window, &out);
            sendWheel(&window, 120);
            // With the wheel alone hooked, message 8 passes the bucket test and must be stopped by
            // the message set. With both hooked, the two come through in the order sent, so the
            // set does not merely drop whatever shares a bucket.
            QCOMPARE(before, hookBoth ? (QList<int>{8, 522}) : QList<int>{522});
        }
    }

    void childrenOfTheWindowAreSeenToo()
    {
        QWidget window;
        auto* child = new WheelCounter;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(child);
        window.show();
        MsgHook hook;
        int raised = 0;
        hook.Before = [&](int&, qintptr&, qintptr&, qintptr&) { ++raised; };
        hook.Hook(&window, {MsgHookProc::WM_MOUSEWHEEL});
        // The event goes straight to the child and the hook was given the window alone, so a count
        // of 1 shows that the hook covers the widgets inside it.
        sendWheel(child, 120);
        QCOMPARE(raised, 1);
        QCOMPARE(child->wheels, 1);
    }

    void oneMessageIsRaisedOnceAndReachesTheWidgetsFilters()
    {
        WheelCounter window;
        auto* child = new QWidget; // takes no wheel: Qt hands the turn on to the window
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(child);
        window.show();
        FilterCounter filter;
        child->installEventFilter(&filter);
        MsgHook hook;
        int before = 0, after = 0;
        hook.Before = [&](int&, qintptr&, qintptr&, qintptr&) { ++before; };
        hook.After = [&](int&, qintptr&, qintptr&) { ++after; };
        hook.Hook(&window, {MsgHookProc::WM_MOUSEWHEEL});
        deliverWheel(child, -120);
        // The turn visits two widgets, first the child, which ignores it, and then the window.
        // Both lie under the hook, so raising once per visit would give 2 here.
        QCOMPARE(before, 1);
        QCOMPARE(after, 1);
        QCOMPARE(filter.wheels, 1);
        QCOMPARE(window.wheels, 1);
        // A filter of the widget that takes the turn ends it there.
        filter.take = true;
        deliverWheel(child, -120);
        // Before is raised ahead of the widget's own filters, so it counts this turn as well,
        // although the filter then takes it and the window's count stays at 1.
        QCOMPARE(before, 2);
        QCOMPARE(filter.wheels, 2);
        QCOMPARE(window.wheels, 1);
    }

    void beforeCanSwallow()
    {
        WheelCounter window;
        window.show();
        MsgHook hook;
        bool afterRaised = false;
        // Setting msg to 0 is what swallows the message: the widget never sees it and After is not
        // raised. The last argument carries the result of the message.
        hook.Before = [](int& msg, qintptr&, qintptr&, qintptr& ret) {
            msg = 0;
            ret = 1;
        };
        hook.After = [&](int&, qintptr&, qintptr&) { afterRaised = true; };
        hook.Hook(&window, {MsgHookProc::WM_MOUSEWHEEL});
        sendWheel(&window, 120);
        QCOMPARE(window.wheels, 0);
        QVERIFY(!afterRaised);
    }

    void noNumbersMeansEveryMessage()
    {
        WheelCounter window;
        window.show();
        MsgHook hook;
        QSet<int> seen;
        hook.Before = [&](int& msg, qintptr&, qintptr&, qintptr&) { seen.insert(msg); };
        // Without a list of numbers there is no selection by message: the wheel arrives as 522 and
        // the key press as 256. Watching takes nothing away, since the window still counts its
        // key.
        hook.Hook(&window);
        sendWheel(&window, 120);
        QTest::keyClick(&window, Qt::Key_B);
        QVERIFY(seen.contains(522));
        QVERIFY(seen.contains(256));
        QCOMPARE(window.keys, 1);
    }

    void tenthWindowFoundThroughTheIndex()
    {
        // Declared before the hooks, so at the end of the function the hooks are destroyed first,
        // while their windows still exist.
        std::vector<std::unique_ptr<WheelCounter>> windows;
        std::vector<std::unique_ptr<MsgHook>> hooks;
        int raisedOnTenth = 0;
        for (int i = 0; i < 10; ++i) {
            windows.push_back(std::make_unique<WheelCounter>());
            windows.back()->show();
            hooks.push_back(std::make_unique<MsgHook>());
            hooks.back()->Hook(windows.back().get(), {MsgHookProc::WM_MOUSEWHEEL});
        }
        // The callback is set after Hook() and still takes effect, so it is looked up when a
        // message arrives and not copied while hooking.
        hooks[9]->Before = [&](int&, qintptr&, qintptr&, qintptr&) { ++raisedOnTenth; };
        // Makes sure that this window really lies past the first nine slots; otherwise the lookup
        // that follows would not test what it is meant to.
        QVERIFY(hooks[9]->slot() > 9);
        QCOMPARE(MsgHookProc::slotOfWindow(windows[9].get()), hooks[9]->slot());
        sendWheel(windows[9].get(), 120);
        QCOMPARE(raisedOnTenth, 1);
        hooks[9]->Unhook();
        QCOMPARE(MsgHookProc::slotOfWindow(windows[9].get()), 0);
        sendWheel(windows[9].get(), 120);
        QCOMPARE(raisedOnTenth, 1);
        // Both turns reached the widget, the one under the hook and the one after Unhook(), so
        // removing the hook leaves normal delivery intact.
        QCOMPARE(windows[9]->wheels, 2);
        // Eleven and more: the table doubles.
        std::vector<std::unique_ptr<MsgHook>> more;
        std::vector<std::unique_ptr<WheelCounter>> moreWindows;
        // Nine of the first ten hooks still hold their slots, and these ten bring the number in
        // use at once to 19.
        for (int i = 0; i < 10; ++i) {
            moreWindows.push_back(std::make_unique<WheelCounter>());
            more.push_back(std::make_unique<MsgHook>());
            more.back()->Hook(moreWindows.back().get(), {MsgHookProc::WM_MOUSEWHEEL});
        }
        QVERIFY(MsgHookProc::slotCount() >= 18);
    }

    void destroyingTheHookRestoresTheWindow()
    {
        WheelCounter window;
        window.show();
        int raised = 0;
        {
            // The hook lives just to the end of this block and the window outlives it. The second
            // turn must reach the widget without calling the lambda: one raise, two wheels.
            MsgHook hook;
            hook.Before = [&](int&, qintptr&, qintptr&, qintptr&) { ++raised; };
            hook.Hook(&window, {MsgHookProc::WM_MOUSEWHEEL});
            sendWheel(&window, 120);
        }
        sendWheel(&window, 120);
        QCOMPARE(raised, 1);
        QCOMPARE(window.wheels, 2);
    }

    void sameNumberTwiceIsAnError()
    {
        QWidget window;
        MsgHook hook;
        // The list is refused as a whole. The slot stays 0, so a failed Hook() leaves no half-made
        // registration behind.
        QVERIFY_THROWS_EXCEPTION(AppError, hook.Hook(&window, {522, 522}));
        QCOMPARE(hook.slot(), 0);
    }
};

VELLOMAR_TEST_MAIN(MsgHookTest)
#include "tst_msghook.moc"
