/*
 * Lets the user type a shortcut into a key field and keeps that field in step with the registrar,
 * which holds the stored value. Gaining focus suspends the registrar; finishing the edit or losing
 * focus stores the combination and then resumes it. Changes made elsewhere under the same name
 * come back through shortcutChanged and refresh the field.
 */
#include "app/SmartkeyRecorder.h"

#include "platform/HotkeyRegistrar.h"
#include "platform/KeyCombination.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QToolButton>

SmartkeyRecorder::SmartkeyRecorder(HotkeyRegistrar& registrar, const QString& name, QWidget* parent)
    : QWidget(parent), registrar_(registrar), name_(name), field_(new QKeySequenceEdit(this)),
      clear_(new QToolButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    field_->setFixedWidth(120);
    field_->installEventFilter(this);
    clear_->setText(QStringLiteral("×"));
    clear_->setAutoRaise(true);
    clear_->setToolTip(QStringLiteral("Clear"));
    row->addWidget(field_);
    row->addWidget(clear_);
    connect(field_, &QKeySequenceEdit::editingFinished, this, [this] {
        store();
        setSuspended(false);
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        registrar_.setShortcut(name_, std::nullopt);
        refresh();
    });
    // The registrar reports changes of every name, so those of other shortcuts are filtered out.
    connect(&registrar_, &HotkeyRegistrar::shortcutChanged, this, [this](const QString& changed) {
        if (changed == name_)
            refresh();
    });
    connect(&registrar_, &HotkeyRegistrar::registrationFailed, this,
            [this](const QString& failed, const QString& description) {
                if (failed == name_)
                    field_->setToolTip(description);
            });
    refresh();
}

// A recorder destroyed while its field has the focus would otherwise leave the registrar
// suspended.
SmartkeyRecorder::~SmartkeyRecorder() {
    setSuspended(false);
}

void SmartkeyRecorder::refresh() {
    const auto stored = registrar_.shortcut(name_);
    const QKeySequence shown =
        stored ? QKeySequence(QKeyCombination(stored->modifiers, Qt::Key(stored->key))) : QKeySequence();
    // Set only on a difference, so a refresh with nothing new does not disturb the field.
    if (field_->keySequence() != shown)
        field_->setKeySequence(shown);
    field_->setToolTip(QString());
}

void SmartkeyRecorder::store() {
    const auto combination = KeyCombination::fromKeySequence(field_->keySequence());
    if (!combination) {
        refresh(); // a lone modifier is no shortcut: show what is stored
        return;
    }
    // Leaving the field without a change ends here, and so does the second of two calls when
    // editingFinished is followed by a loss of focus: the registrar is not written again.
    if (combination == registrar_.shortcut(name_)) {
        refresh();
        return;
    }
    registrar_.setShortcut(name_, combination);
    refresh();
}

bool SmartkeyRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::FocusIn)
            setSuspended(true);
        else if (event->type() == QEvent::FocusOut) {
            // Focus can leave before the field reports editingFinished, which comes only after a
            // pause in typing. What was typed is stored first, then the suspension ends.
            store();
            setSuspended(false);
        }
    }
    // The events are only observed; the field still receives them.
    return QWidget::eventFilter(watched, event);
}

// Repeated calls are dropped, so the overlapping ends of an edit reach the registrar as a single
// resume.
void SmartkeyRecorder::setSuspended(bool suspended) {
    if (suspended == suspended_)
        return;
    suspended_ = suspended;
    registrar_.setSuspended(suspended);
}
