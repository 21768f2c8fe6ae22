/*
 * Registers a factory that Qt's accessibility layer asks when a widget needs an interface. For a
 * matching button the factory returns one that reports the radio role, the checked state and the
 * press and toggle actions; for anything else it returns null, which leaves the object to the
 * other factories.
 */
#include "ui/AccessibleRadioButtons.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QRadioButton>

namespace {

class RadioInterface : public QAccessibleWidget {
public:
    explicit RadioInterface(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QString text(QAccessible::Text kind) const override {
        const QString own = QAccessibleWidget::text(kind);
        // An accessible name set on the widget wins; the button's own text fills in only when
        // there is none.
        if (kind == QAccessible::Name && own.isEmpty())
            return button()->text();
        return own;
    }

    QAccessible::State state() const override {
        QAccessible::State shown = QAccessibleWidget::state();
        // The base class knows only what is common to all widgets, so the checked state has to
        // come from the button.
        shown.checkable = true;
        shown.checked = button()->isChecked();
        return shown;
    }

    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }

    void doAction(const QString& action) override {
        if (!button()->isEnabled())
            return;
        // Either way the button ends checked: one of a set is never unchecked by itself.
        if (action == pressAction() || action == toggleAction())
            button()->click();
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// The class name is ignored: the answer depends on the button's properties at the time of asking.
// Real radio buttons are left to the toolkit, which already gives them this role.
QAccessibleInterface* radioFactory(const QString&, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button || qobject_cast<QRadioButton*>(button) || !button->isCheckable() || !button->autoExclusive())
        return nullptr;
    return new RadioInterface(button);
}

} // namespace

namespace AccessibleRadioButtons {

void install() {
    QAccessible::installFactory(radioFactory);
}

} // namespace AccessibleRadioButtons
