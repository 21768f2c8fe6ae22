#include "support/AccessibleControls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <functional>

namespace AccessibleControls {

namespace {

// Visits the accessible objects under object, depth first, until visit says stop.
bool walk(QAccessibleInterface* object, const std::function<bool(QAccessibleInterface*)>& visit,
          int depth = 0) {
    if (!object || depth > 40)
        return false;
    if (visit(object))
        return true;
    for (int i = 0; i < object->childCount(); ++i) {
        if (walk(object->child(i), visit, depth + 1))
            return true;
    }
    return false;
}

bool isButton(QAccessibleInterface* object) {
    return object->role() == QAccessible::Button && !object->state().invisible;
}

// The widget and the visible dialogs it owns: a dialog is a window of its own, outside its parent's
// accessible tree.
bool walkWindows(QWidget* widget, const std::function<bool(QAccessibleInterface*)>& visit) {
    if (walk(QAccessible::queryAccessibleInterface(widget), visit))
        return true;
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        if (child->isWindow() && child->isVisible() &&
            walk(QAccessible::queryAccessibleInterface(child), visit))
            return true;
    }
    return false;
}

} // namespace

QStringList buttonNames(QWidget* widget) {
    QStringList names;
    walkWindows(widget, [&](QAccessibleInterface* object) {
        if (isButton(object))
            names << object->text(QAccessible::Name);
        return false;
    });
    return names;
}

bool press(QWidget* widget, const QString& name) {
    return walkWindows(widget, [&](QAccessibleInterface* object) {
        if (!isButton(object) || object->text(QAccessible::Name) != name)
            return false;
        QAccessibleActionInterface* actions = object->actionInterface();
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            return false;
        // The press is animated: the click comes when the button is let go, a moment later.
        QPointer<QAbstractButton> button = qobject_cast<QAbstractButton*>(object->object());
        actions->doAction(QAccessibleActionInterface::pressAction());
        (void)QTest::qWaitFor([&] { return !button || !button->isDown(); }, 2000);
        return true;
    });
}

} // namespace AccessibleControls
