/*
 * Builds the data of a file manager drag and plays the drag on a widget as enter, move and drop
 * events, delivered one after the other before the call returns.
 */
#include "support/DragDrop.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QUrl>
#include <QWidget>

namespace testsupport {

std::unique_ptr<QMimeData> fileManagerData(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

DragResult dragAndDrop(QWidget* target, const QMimeData* data, QPoint at, Qt::KeyboardModifiers modifiers,
                       Qt::DropActions actions)
{
    // QPoint(0, 0) is null, so the exact top left corner cannot be aimed at.
    if (at.isNull())
        at = target->rect().center();
    DragResult r;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    r.entered = enter.isAccepted();
    // A target that refuses the enter event gets no further events.
    if (!r.entered)
        return r;
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &move);
    r.moved = move.isAccepted();
    // Sent even after a refused move, so callers that care must check moved.
    QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &drop);
    r.dropped = drop.isAccepted();
    r.action = drop.dropAction();
    return r;
}

} // namespace testsupport
