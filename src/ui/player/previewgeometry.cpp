/*
 * Works out Preview window sizes and positions as pure arithmetic on rectangles, with frame
 * margins first taken off the available area and every size held within what is left.
 */
#include "previewgeometry.h"

#include <algorithm>

namespace PreviewGeometry {

QMargins AssumedFrame() {
    return QMargins(8, 40, 8, 8);
}

namespace {
// The floor of 1 keeps the size valid when the frame is larger than the area.
QSize Inner(const QMargins &frame, const QRect &available) {
    return QSize(std::max(1, available.width() - frame.left() - frame.right()),
                 std::max(1, available.height() - frame.top() - frame.bottom()));
}
} // namespace

QSize BoundedClientSize(QSize client, const QMargins &frame, const QRect &available) {
    return client.boundedTo(Inner(frame, available));
}

QSize ClientSizeFor(QSize picture, int controlsHeight, QSize minimum, const QMargins &frame,
                    const QRect &available) {
    const QSize inner = Inner(frame, available);
    QSize client = minimum;
    if (picture.isValid() && !picture.isEmpty()) {
        // With an inner area of 1904x992 and controls 100 high, a 1920x1080 picture gets room
        // 1904x892 and shrinks to 1585x892.
        const QSize room(inner.width(), std::max(1, inner.height() - controlsHeight));
        QSize shown = picture;
        if (shown.width() > room.width() || shown.height() > room.height())
            shown = picture.scaled(room, Qt::KeepAspectRatio);
        client = QSize(std::max(shown.width(), minimum.width()),
                       std::max(shown.height() + controlsHeight, minimum.height()));
    }
    return client.boundedTo(inner);
}

QPoint KeptInside(const QRect &frameRect, const QRect &available) {
    int x = frameRect.x(), y = frameRect.y();
    if (frameRect.right() > available.right())
        x = available.right() - frameRect.width() + 1;
    if (frameRect.bottom() > available.bottom())
        y = available.bottom() - frameRect.height() + 1;
    // Left and top are applied last, so an oversized frame keeps its top-left corner visible.
    x = std::max(x, available.left());
    y = std::max(y, available.top());
    return QPoint(x, y);
}

} // namespace PreviewGeometry
