/*
 * Builds a column of an optional title, a bordered box around a one-line edit and an optional help
 * line. The edit holds the text, and its change signal is forwarded unless settingText_ is up,
 * which setText() raises around its own write. This lets a caller push its value in without
 * hearing it back.
 */
#include "ui/AppTextField.h"

#include "ui/FormText.h"
#include "ui/InputBox.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

AppTextField::AppTextField(const QString& title, const QString& placeholder, Options options, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!title.isEmpty()) {
        title_ = FormText::label(title, this);
        // The column has no spacing, so the gaps are margins of the labels themselves and vanish
        // along with an absent title or help line.
        title_->setContentsMargins(0, 0, 0, options.labelSpacing);
        column->addWidget(title_);
    }
    box_ = new InputBox(options.borderWidth, options.borderColor, this);
    box_->setFixedHeight(options.height);
    auto* inner = new QHBoxLayout(box_);
    // The upper and lower margins take 16 of the default height of 44.
    inner->setContentsMargins(12, 8, 12, 8);
    edit_ = new QLineEdit(box_);
    edit_->setFrame(false);
    edit_->setPlaceholderText(placeholder);
    edit_->setFont(Fonts::shared().bodyFont);
    edit_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    Theme::follow(edit_, [this] {
        QPalette palette = edit_->palette();
        // A transparent base lets the box behind the edit show through.
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, Theme::color(NamedColor::AppTextPrimary, edit_));
        palette.setColor(QPalette::PlaceholderText, Theme::color(NamedColor::AppTextSecondary, edit_));
        edit_->setPalette(palette);
    });
    edit_->setReadOnly(options.isDisabled);
    inner->addWidget(edit_);
    column->addWidget(box_);
    if (!options.helpText.isEmpty()) {
        help_ = FormText::help(options.helpText, this);
        help_->setContentsMargins(3, options.helpSpacing, 0, 0);
        column->addWidget(help_);
    }
    // Every change the caller did not make itself: keystrokes, and text a screen reader or voice control
    // sets through the accessibility interface, which edits the line without a keystroke.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!settingText_)
            Q_EMIT textChanged(text);
    });
    connect(edit_, &QLineEdit::editingFinished, this, &AppTextField::committed);
}

QString AppTextField::text() const {
    return edit_->text();
}

void AppTextField::setText(const QString& text) {
    // QLineEdit::setText moves the cursor to the end. A caller that writes back each text it
    // receives would otherwise lose the cursor whenever the user types in the middle.
    if (edit_->text() == text)
        return;
    // The edit emits its signal inside setText and the handler runs directly, so the flag is up
    // for exactly that call and has to be lowered right after it.
    settingText_ = true;
    edit_->setText(text);
    settingText_ = false;
}

void AppTextField::setDisabled(bool disabled) {
    // Blocks typing only: setText() still works, and the text can be selected and copied.
    edit_->setReadOnly(disabled);
}
