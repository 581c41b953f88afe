/*
 * Cuts a frame to the free area's size before shifting it, so the clamp bounds never cross.
 */
#include "mainwindow/WindowPlacement.h"

#include <algorithm>

namespace placement {

QRect fitOnto(const QRect& frame, const QRect& available)
{
    if (available.isEmpty())
        return frame;
    QRect r(frame.topLeft(), frame.size().boundedTo(available.size()));
    // QRect::right() is left + width - 1, hence the + 1: an area of 0..1919 and a width of 800
    // allow 0..1120.
    r.moveLeft(std::clamp(r.left(), available.left(), available.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), available.top(), available.bottom() - r.height() + 1));
    return r;
}

} // namespace placement
