#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Sizing the Preview window to a picture on a screen of limited size.
namespace PreviewGeometry {

// Frame assumed around a window before the window manager has told its real size
// (title bar and borders of the common desktops, rounded up).
QMargins AssumedFrame();

// The window's inner size for a picture of `picture` pixels shown above controls
// `controlsHeight` high: the picture at its own size, the window at least `minimum`,
// the picture shrunk with its shape kept when the window with its `frame` would not
// fit in `available`. An invalid picture gives `minimum` (bounded the same way).
QSize ClientSizeFor(QSize picture, int controlsHeight, QSize minimum, const QMargins &frame,
                    const QRect &available);

// `client` made to fit in `available` with its frame around it.
QSize BoundedClientSize(QSize client, const QMargins &frame, const QRect &available);

// Where a window whose frame is `frameRect` goes so that it lies inside `available`:
// its own place when it already does, else moved just enough (to the available
// area's top-left corner when it is larger). The result is the frame's top-left.
QPoint KeptInside(const QRect &frameRect, const QRect &available);

} // namespace PreviewGeometry
