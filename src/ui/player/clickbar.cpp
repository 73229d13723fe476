/*
 * Turns mouse positions on a slider into values and signals them, without passing the events to
 * QSlider, so the bar moves only when its owner calls setValue.
 */
#include "clickbar.h"

#include "player/playersetup.h"

#include <QMouseEvent>

TClickBar::TClickBar(const QString &name, QWidget *parent) : QSlider(Qt::Horizontal, parent) {
    setObjectName(name);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

int TClickBar::ValueAt(int x) const {
    return BarClickValue(x, maximum(), width());
}

void TClickBar::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        emit clickedAt(ValueAt(qRound(event->position().x())));
    event->accept();
}

void TClickBar::mouseMoveEvent(QMouseEvent *event) {
    emit hoveredAt(ValueAt(qRound(event->position().x())));
    event->accept();
}

void TClickBar::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
}

void TClickBar::keyPressEvent(QKeyEvent *event) {
    // An ignored key goes on to the parent widget, where the window can handle it.
    event->ignore();
}

void TClickBar::wheelEvent(QWheelEvent *event) {
    event->ignore();
}
