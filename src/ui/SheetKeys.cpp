/*
 * Turns Return and Enter into a click on the focused button or into the sheet's default action. A
 * sheet can call handleReturn() from its own key handler, or install() can attach a filter that
 * makes the same call.
 */
#include "ui/SheetKeys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace SheetKeys {

bool handleReturn(QWidget* sheet, QKeyEvent* event, const std::function<void()>& defaultAction) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // Enter on the number pad carries KeypadModifier, so it counts as plain; Shift+Return does
    // not.
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier)
        return false;
    // A focused button that is disabled or hidden does not act; the default does.
    if (auto* button = qobject_cast<QAbstractButton*>(sheet->focusWidget());
        button && button->isEnabled() && button->isVisibleTo(sheet)) {
        button->click();
    } else if (defaultAction) {
        defaultAction();
    }
    event->accept();
    return true;
}

namespace {

class ReturnFilter : public QObject {
public:
    ReturnFilter(QWidget* sheet, std::function<void()> defaultAction)
        : QObject(sheet), sheet_(sheet), defaultAction_(std::move(defaultAction)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == sheet_ && event->type() == QEvent::KeyPress)
            return handleReturn(sheet_, static_cast<QKeyEvent*>(event), defaultAction_);
        return false;
    }

private:
    QWidget* sheet_;
    std::function<void()> defaultAction_;
};

} // namespace

void install(QWidget* sheet, std::function<void()> defaultAction) {
    sheet->installEventFilter(new ReturnFilter(sheet, std::move(defaultAction)));
}

} // namespace SheetKeys
