/*
 * Installs one application-wide event filter that clears the background of QPlainTextEdit and
 * QTextEdit viewports whenever such a widget is polished or resized.
 */
#include "ui/TransparentTextViews.h"

#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace TransparentTextViews {

namespace {

class Filter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish || event->type() == QEvent::Resize) {
            QAbstractScrollArea* area = qobject_cast<QPlainTextEdit*>(watched);
            if (!area)
                area = qobject_cast<QTextEdit*>(watched);
            if (area)
                makeTransparent(area);
        }
        // The event is only observed; returning true would keep it from its widget.
        return false;
    }

private:
    static void makeTransparent(QAbstractScrollArea* area) {
        QWidget* viewport = area->viewport();
        // Resizes come often and setting a palette sends change events of its own, so a viewport
        // that is already clear is left alone.
        if (!viewport->autoFillBackground() && viewport->palette().color(QPalette::Base) == Qt::transparent)
            return;
        QPalette palette = viewport->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        viewport->setPalette(palette);
        viewport->setAutoFillBackground(false);
        area->setAutoFillBackground(false);
    }
};

} // namespace

void install(QApplication& application) {
    // The application is the filter's parent and deletes it.
    application.installEventFilter(new Filter(&application));
}

} // namespace TransparentTextViews
