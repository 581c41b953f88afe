#pragma once
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace platform {

// Hourglass pointer for the lifetime of the guard.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// No repaint of the widget while the guard lives (a refill of many items).
class UpdatesLock {
public:
    explicit UpdatesLock(QWidget* widget) : m_widget(widget), m_was(widget && widget->updatesEnabled())
    {
        if (m_widget)
            m_widget->setUpdatesEnabled(false);
    }
    ~UpdatesLock()
    {
        if (m_widget && m_was)
            m_widget->setUpdatesEnabled(true);
    }
    UpdatesLock(const UpdatesLock&) = delete;
    UpdatesLock& operator=(const UpdatesLock&) = delete;

private:
    QPointer<QWidget> m_widget;
    bool m_was;
};

} // namespace platform
