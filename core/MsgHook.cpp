#include "core/MsgHook.h"
#include "core/Errors.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPair>
#include <QSet>
#include <QWheelEvent>
#include <QWidget>
#include <array>
#include <memory>

namespace MsgHookProc {
namespace {

constexpr int kFixedSlots = 9;
constexpr int kBuckets = 257;

struct Slot {
    QPointer<QWidget> window;
    MsgHook* owner = nullptr; // not owned; the hook unhooks before it dies
    int messageCount = 0;
    std::array<bool, kBuckets> buckets{};
    QSet<int> messages;
};

class Dispatcher;

struct Table {
    std::vector<Slot> slots; // index 0 is slot 1
    QHash<QWidget*, int> windows; // slots above the fixed ones, found by window
    std::unique_ptr<Dispatcher> dispatcher;
    int dispatching = 0;
    // (slot, message) pairs whose message is being handled by the hooked window right now.
    QSet<QPair<int, int>> handling;
};

Table& table();

bool sees(const Slot& s, int uMsg)
{
    if (s.messageCount <= 0)
        return true;
    const int bucket = ((uMsg % kBuckets) + kBuckets) % kBuckets;
    if (!s.buckets[std::size_t(bucket)])
        return false;
    return s.messages.contains(uMsg);
}

// The window whose slot serves a widget: the widget itself or its top-level window.
int slotFor(Table& t, QWidget* w)
{
    for (QWidget* cur = w; cur; cur = cur->parentWidget()) {
        for (int i = 0; i < kFixedSlots && i < int(t.slots.size()); ++i)
            if (t.slots[std::size_t(i)].owner && t.slots[std::size_t(i)].window == cur)
                return i + 1;
        const auto it = t.windows.constFind(cur);
        if (it != t.windows.constEnd())
            return it.value();
        if (cur->isWindow())
            break;
    }
    return 0;
}

// One application-wide filter stands in for the replaced window procedures.
class Dispatcher final : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!receiver->isWidgetType())
            return false;
        Table& t = table();
        const int slot = slotFor(t, static_cast<QWidget*>(receiver));
        if (slot == 0)
            return false;
        int uMsg = messageNumber(event);
        if (!sees(t.slots[std::size_t(slot - 1)], uMsg))
            return false;
        // The window's own handling of a message this hook has raised already: Qt hands it
        // to the widget's own filters and, while nobody takes it, on to the parents inside
        // the window. It is one message, raised once.
        const QPair<int, int> key(slot, uMsg);
        if (t.handling.contains(key))
            return false;
        MsgHook* owner = t.slots[std::size_t(slot - 1)].owner;
        qintptr wParam = 0, lParam = 0, retVal = 0;
        messageParameters(event, wParam, lParam);
        ++t.dispatching;
        struct Leave {
            Table& t;
            ~Leave() { --t.dispatching; }
        } leave{t};
        owner->RaiseBefore(uMsg, wParam, lParam, retVal);
        if (uMsg == 0) {
            event->setAccepted(retVal != 0);
            return true;
        }
        // The window's own handling, through the receiver's own filters as for any message,
        // then After. Qt passes an unhandled message to the parents within that delivery;
        // accepted here, it is not handed on a second time.
        {
            t.handling.insert(key);
            struct Done {
                Table& t;
                QPair<int, int> key;
                ~Done() { t.handling.remove(key); }
            } done{t, key};
            // notify, not sendEvent: a message from the window system stays one, so Qt
            // still hands it to the parents when the receiver leaves it.
            QCoreApplication::instance()->notify(receiver, event);
        }
        owner->RaiseAfter(uMsg, wParam, lParam);
        event->accept();
        return true;
    }
};

Table& table()
{
    static Table t;
    if (!t.dispatcher) {
        t.slots.resize(kFixedSlots);
        t.dispatcher = std::make_unique<Dispatcher>();
        if (qApp)
            qApp->installEventFilter(t.dispatcher.get());
    }
    return t;
}
} // namespace

int HookWindow(MsgHook* owner, QWidget* hWnd, const std::vector<int>& messages)
{
    Table& t = table();
    std::size_t index = 0;
    while (index < t.slots.size() && t.slots[index].owner)
        ++index;
    if (index == t.slots.size()) {
        if (t.dispatching > 0)
            throw AppError(ErrNo::InvalidArgument, QStringLiteral("The hook table cannot grow while a message is handled"),
                           QStringLiteral("HookWindow"));
        t.slots.resize(t.slots.size() * 2);
    }
    Slot fresh;
    fresh.messageCount = int(messages.size());
    for (int m : messages) {
        if (fresh.messages.contains(m))
            throw AppError(457, QStringLiteral("This key is already associated with an element of this collection"),
                           QStringLiteral("HookWindow"));
        fresh.messages.insert(m);
        fresh.buckets[std::size_t(((m % kBuckets) + kBuckets) % kBuckets)] = true;
    }
    fresh.window = hWnd;
    fresh.owner = owner;
    const int slot = int(index) + 1;
    if (slot > kFixedSlots)
        t.windows.insert(hWnd, slot);
    t.slots[index] = std::move(fresh);
    return slot;
}

void UnhookWindow(int slot)
{
    if (slot <= 0)
        return;
    Table& t = table();
    if (slot > int(t.slots.size()))
        return;
    Slot& s = t.slots[std::size_t(slot - 1)];
    if (slot > kFixedSlots) {
        for (auto it = t.windows.begin(); it != t.windows.end();) {
            if (it.value() == slot)
                it = t.windows.erase(it);
            else
                ++it;
        }
    }
    s.owner = nullptr;
    s.buckets.fill(false);
    s.messages.clear();
}

int slotCount()
{
    return int(table().slots.size());
}

int slotOfWindow(QWidget* hWnd)
{
    return table().windows.value(hWnd, 0);
}

int messageNumber(const QEvent* event)
{
    auto button = [](const QEvent* e, int left, int right, int middle) {
        const auto* m = static_cast<const QMouseEvent*>(e);
        if (m->button() == Qt::RightButton)
            return right;
        if (m->button() == Qt::MiddleButton)
            return middle;
        return left;
    };
    switch (event->type()) {
    case QEvent::Wheel: return WM_MOUSEWHEEL;
    case QEvent::KeyPress: return 256;
    case QEvent::KeyRelease: return 257;
    case QEvent::MouseMove: return 512;
    case QEvent::MouseButtonPress: return button(event, 513, 516, 519);
    case QEvent::MouseButtonRelease: return button(event, 514, 517, 520);
    case QEvent::MouseButtonDblClick: return button(event, 515, 518, 521);
    case QEvent::Paint: return 15;
    case QEvent::Resize: return 5;
    case QEvent::Move: return 3;
    case QEvent::Close: return 16;
    case QEvent::FocusIn: return 7;
    case QEvent::FocusOut: return 8;
    case QEvent::Show:
    case QEvent::Hide: return 24;
    default: break;
    }
    // Events the window system has no number for get one above its own range.
    return 0xC000 + int(event->type());
}

void messageParameters(const QEvent* event, qintptr& wParam, qintptr& lParam)
{
    wParam = 0;
    lParam = 0;
    if (event->type() == QEvent::Wheel) {
        const auto* w = static_cast<const QWheelEvent*>(event);
        const int delta = w->angleDelta().y() != 0 ? w->angleDelta().y() : w->angleDelta().x();
        wParam = qintptr((qint32(qint16(delta)) << 16) | int(w->buttons() & 0xFFFF));
        const QPoint p = w->globalPosition().toPoint();
        lParam = qintptr((qint32(qint16(p.y())) << 16) | (p.x() & 0xFFFF));
    } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        wParam = static_cast<const QKeyEvent*>(event)->nativeVirtualKey();
    }
}

} // namespace MsgHookProc

MsgHook::~MsgHook()
{
    Unhook();
}

void MsgHook::Hook(QWidget* hWnd, const std::vector<int>& messages)
{
    Unhook();
    m_slot = MsgHookProc::HookWindow(this, hWnd, messages);
}

void MsgHook::Unhook()
{
    MsgHookProc::UnhookWindow(m_slot);
    m_slot = 0;
}

void MsgHook::RaiseBefore(int& uMsg, qintptr& wParam, qintptr& lParam, qintptr& retVal)
{
    if (Before)
        Before(uMsg, wParam, lParam, retVal);
}

void MsgHook::RaiseAfter(int& uMsg, qintptr& wParam, qintptr& lParam)
{
    if (After)
        After(uMsg, wParam, lParam);
}
