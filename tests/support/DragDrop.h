#pragma once
#include <QMimeData>
#include <QPoint>
#include <QStringList>
#include <memory>

class QWidget;

namespace testsupport {

// Files dragged out of a file manager: text/uri-list with file:// URIs, names percent-encoded.
std::unique_ptr<QMimeData> fileManagerData(const QStringList& paths);

struct DragResult {
    bool entered = false; // the target accepted the drag entering it
    bool moved = false;   // ... and the move over the point
    bool dropped = false; // ... and the drop
    Qt::DropAction action = Qt::IgnoreAction; // what the target answered on the drop
};

// A drag entering `target`, moving to `at` (its centre when null) and dropped there, each event
// delivered through the application as the platform delivers it. `actions` are what the
// source offers; Shift makes Move the proposed one, as a file manager does.
DragResult dragAndDrop(QWidget* target, const QMimeData* data, QPoint at = {},
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::DropActions actions = Qt::CopyAction);

// Files from the file manager dropped on the centre of `target`; whether the drag was taken.
inline bool dropFiles(QWidget* target, const QStringList& paths)
{
    const auto data = fileManagerData(paths);
    const DragResult r = dragAndDrop(target, data.get());
    return r.entered && r.dropped;
}

} // namespace testsupport
