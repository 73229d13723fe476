#pragma once

#include <QSlider>

// A horizontal bar that acts on a left click only: the value under the click (x ×
// maximum ÷ width, rounded) is reported and the owner decides whether the bar takes
// it. Dragging does nothing. Mouse moves report the value under the pointer.
class TClickBar : public QSlider {
    Q_OBJECT
public:
    explicit TClickBar(const QString &name, QWidget *parent = nullptr);
    int ValueAt(int x) const;

signals:
    void clickedAt(int value);
    void hoveredAt(int value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};
