#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <vector>

class QWidget;
class QEvent;

// Lets a window see chosen messages of another window (and its children) before and
// after that window handles them. A Before handler that sets uMsg to 0 swallows the message.
class MsgHook {
public:
    using BeforeHandler = std::function<void(int& uMsg, qintptr& wParam, qintptr& lParam, qintptr& retVal)>;
    using AfterHandler = std::function<void(int& uMsg, qintptr& wParam, qintptr& lParam)>;

    MsgHook() = default;
    ~MsgHook();
    MsgHook(const MsgHook&) = delete;
    MsgHook& operator=(const MsgHook&) = delete;

    // No message numbers: every message. Raises AppError for a number given twice.
    void Hook(QWidget* hWnd, const std::vector<int>& messages = {});
    void Unhook();
    void RaiseBefore(int& uMsg, qintptr& wParam, qintptr& lParam, qintptr& retVal);
    void RaiseAfter(int& uMsg, qintptr& wParam, qintptr& lParam);
    int slot() const { return m_slot; }

    BeforeHandler Before;
    AfterHandler After;

private:
    int m_slot = 0;
};

// The window-message table behind MsgHook.
namespace MsgHookProc {
inline constexpr int WM_MOUSEWHEEL = 522;

int HookWindow(MsgHook* owner, QWidget* hWnd, const std::vector<int>& messages);
void UnhookWindow(int slot);
// The message number of an event, as the window system numbers it (never 0).
int messageNumber(const QEvent* event);
// The two parameters of an event's message (wheel: delta in the high word; the position).
void messageParameters(const QEvent* event, qintptr& wParam, qintptr& lParam);
// Slot count of the table and the slot found for a window through the window index (tests).
int slotCount();
int slotOfWindow(QWidget* hWnd);
} // namespace MsgHookProc
