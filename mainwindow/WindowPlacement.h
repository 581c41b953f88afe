#pragma once
#include <QRect>

// Where a restored window goes: its whole frame on the screen's free area.
namespace placement {

// `frame` moved onto `available` so that all of it lies there; a frame larger than the
// area is first cut to the area's size. An empty area leaves the frame as it is.
QRect fitOnto(const QRect& frame, const QRect& available);

} // namespace placement
