#include "capture/ShortcutRecorderView.h"

#include "platform/HotkeyRegistrar.h"
#include "platform/KeyCombination.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

ShortcutRecorderView::ShortcutRecorderView(HotkeyRegistrar& registrar, const QString& name, QWidget* parent)
    : QWidget(parent), registrar_(registrar), name_(name), edit_(new QKeySequenceEdit(this)),
      clear_(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit_);
    layout->addWidget(clear_);
    clear_->setText(QStringLiteral("×"));
    // Narrow, so a long label beside the recorder keeps its width in the fixed-size popover.
    clear_->setFixedWidth(20);
    clear_->setToolTip(tr("Remove shortcut"));
    edit_->setAccessibleName(tr("Shortcut"));
    edit_->installEventFilter(this);
    fitHint();
    connect(edit_, &QKeySequenceEdit::editingFinished, this, &ShortcutRecorderView::store);
    connect(clear_, &QToolButton::clicked, this, [this] {
        registrar_.setShortcut(name_, std::nullopt);
        showStored();
    });
    connect(&registrar_, &HotkeyRegistrar::shortcutChanged, this, [this](const QString& changed) {
        if (changed == name_ && !edit_->hasFocus())
            showStored();
    });
    connect(&registrar_, &HotkeyRegistrar::registrationFailed, this,
            [this](const QString& failed, const QString& description) {
                if (failed == name_)
                    edit_->setToolTip(description);
            });
    showStored();
}

ShortcutRecorderView::~ShortcutRecorderView() {
    if (suspendedByUs_)
        registrar_.setSuspended(false);
}

// The field is never narrower than its own hint ("Press shortcut"), whatever the row around it allows: the
// text in the field's font, QLineEdit's 2-pixel margins on each side, its frame, and room for the cursor.
void ShortcutRecorderView::fitHint() {
    const auto* line = edit_->findChild<QLineEdit*>();
    if (!line)
        return;
    const int frame = line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, line);
    const QMargins margins = line->textMargins();
    edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance(line->placeholderText()) + margins.left() +
                           margins.right() + 2 * 2 + 2 * frame + 4);
}

bool ShortcutRecorderView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::FontChange)
        fitHint();
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn && !registrar_.isSuspended()) {
            registrar_.setSuspended(true);
            suspendedByUs_ = true;
        } else if (event->type() == QEvent::FocusOut) {
            store();
            if (suspendedByUs_) {
                registrar_.setSuspended(false);
                suspendedByUs_ = false;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShortcutRecorderView::showStored() {
    const auto stored = registrar_.shortcut(name_);
    edit_->setKeySequence(stored ? QKeySequence::fromString(stored->toString(), QKeySequence::PortableText)
                                 : QKeySequence());
    edit_->setToolTip(QString());
}

void ShortcutRecorderView::store() {
    const QKeySequence typed = edit_->keySequence();
    if (typed.isEmpty()) {
        showStored();
        return;
    }
    // Only a single key with its modifiers can be a global shortcut: the first one typed counts.
    if (const auto combination = KeyCombination::fromKeySequence(typed))
        registrar_.setShortcut(name_, combination);
    showStored();
}
