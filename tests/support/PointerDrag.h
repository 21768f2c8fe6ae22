#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// Presses the left button on a widget, moves through the given screen points and lets go at the last one,
// every event going to that widget as the pointer grab would deliver it. No points is a plain click.
inline void dragPointer(QWidget* target, const QList<QPoint>& path) {
    const auto send = [target](QEvent::Type type, QPoint global, Qt::MouseButton button,
                               Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    const QPoint start = target->mapToGlobal(target->rect().center());
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (const QPoint& point : path)
        send(QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, path.isEmpty() ? start : path.last(), Qt::LeftButton, Qt::NoButton);
}
