/*
 * Watches the events of the whole application through one filter and acts only on combo boxes and
 * spin boxes.
 */
#include "ui/FocusedWheel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace FocusedWheel {

namespace {

bool changesOnWheel(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object);
}

class Filter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!changesOnWheel(watched))
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // WheelFocus is several bits that include those of StrongFocus, so the whole mask is
        // compared; a widget with a narrower policy keeps it.
        if (event->type() == QEvent::Polish && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
            widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel || widget->hasFocus())
            return false;
        // Not taken here, so the toolkit hands it on to the page around.
        event->ignore();
        return true;
    }
};

} // namespace

void install(QApplication& application) {
    // The application is the filter's parent and deletes it.
    application.installEventFilter(new Filter(&application));
}

} // namespace FocusedWheel
