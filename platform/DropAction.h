#pragma once
#include <QDropEvent>

namespace platform {

// Every drop into the program answers Copy, whatever the source proposes: a file manager
// that is told "moved" may delete its file, and the program only ever refers to it.
inline void acceptAsCopy(QDropEvent& event)
{
    event.setDropAction(Qt::CopyAction);
    event.accept();
}

} // namespace platform
