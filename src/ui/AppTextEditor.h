#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

// A labelled multi-line input on the form background. The placeholder shows only while the text is empty
// and lets clicks through to the editor.
class AppTextEditor : public QWidget {
    Q_OBJECT
public:
    AppTextEditor(const QString& title, const QString& placeholder, int minHeight, int fontSize,
                  const QString& helpText = {}, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text); // replaces what is shown only when it differs
    void setDisabled(bool disabled);

    QPlainTextEdit* editor() const { return editor_; }
    QLabel* placeholderLabel() const { return placeholder_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* helpLabel() const { return help_; }

Q_SIGNALS:
    void textChanged(const QString& text);

private:
    void updatePlaceholder();

    QLabel* title_ = nullptr;
    QLabel* help_ = nullptr;
    QPlainTextEdit* editor_;
    QLabel* placeholder_;
};
