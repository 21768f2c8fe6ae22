/*
 * Builds a column of an optional title, a box with the editor and an optional help line. Editor
 * and placeholder share one grid cell in the box, so the hint lies over the empty text. All text
 * changes, typed or set in code, pass through one handler that updates the hint and then emits the
 * new text.
 */
#include "ui/AppTextEditor.h"

#include "ui/FormText.h"
#include "ui/InputBox.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

AppTextEditor::AppTextEditor(const QString& title, const QString& placeholder, int minHeight, int fontSize,
                             const QString& helpText, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Without a title no label is made and titleLabel() stays null; the help line below works the
    // same way.
    if (!title.isEmpty()) {
        title_ = FormText::label(title, this);
        title_->setContentsMargins(0, 0, 0, 0);
        column->addWidget(title_);
    }
    auto* box = new InputBox(1, std::nullopt, this);
    box->setMinimumHeight(minHeight);
    auto* layers = new QGridLayout(box);
    layers->setContentsMargins(0, 0, 0, 0);
    editor_ = new QPlainTextEdit(box);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(Theme::systemFont(fontSize, QFont::Light));
    editor_->setUndoRedoEnabled(true);
    editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor_->document()->setDocumentMargin(10);
    // The callback reads the colour anew on each run and replaces only the text role, so the rest
    // of the palette is kept.
    Theme::follow(editor_, [this] {
        QPalette palette = editor_->palette();
        palette.setColor(QPalette::Text, Theme::color(NamedColor::AppTextPrimary, editor_));
        editor_->setPalette(palette);
    });
    layers->addWidget(editor_, 0, 0);
    // Made after the editor under the same parent, which stacks it on top; made earlier it would
    // lie beneath.
    placeholder_ = new QLabel(placeholder, box);
    // Regular weight: the light strokes of a hint never reach its colour and read under 4.5:1.
    placeholder_->setFont(Theme::systemFont(fontSize));
    // The top margin equals the editor's document margin, so the hint starts level with the first
    // typed line.
    placeholder_->setContentsMargins(13, 10, 10, 0);
    placeholder_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The hint grey reads 3.5:1 at most; the secondary text colour reads in both schemes.
    Theme::followTextColor(placeholder_, NamedColor::AppTextSecondary);
    layers->addWidget(placeholder_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    // The stretch gives spare height to the box rather than to the title or help line.
    column->addWidget(box, 1);
    if (!helpText.isEmpty()) {
        help_ = FormText::help(helpText, this);
        help_->setContentsMargins(3, 0, 0, 0);
        column->addWidget(help_);
    }
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        updatePlaceholder();
        Q_EMIT textChanged(editor_->toPlainText());
    });
}

QString AppTextEditor::text() const {
    return editor_->toPlainText();
}

void AppTextEditor::setText(const QString& text) {
    // Setting the text again would reset the cursor and the undo history. The check also ends the
    // loop when a listener writes back the text it was just sent.
    if (editor_->toPlainText() != text)
        editor_->setPlainText(text);
    // Needed although the change handler does the same: that handler does not run while the
    // editor's signals are blocked.
    updatePlaceholder();
}

// Read-only rather than disabled, so the text can still be selected and copied. This hides the
// non-virtual QWidget::setDisabled, which a call through a QWidget pointer would still reach.
void AppTextEditor::setDisabled(bool disabled) {
    editor_->setReadOnly(disabled);
}

void AppTextEditor::updatePlaceholder() {
    // A space or a line break counts as text and hides the hint.
    placeholder_->setVisible(editor_->document()->isEmpty());
}
