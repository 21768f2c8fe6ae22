#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

// A labelled one-line input on the form background with a rounded border. The text belongs to the caller:
// textChanged reports every change but those of setText (keystrokes, and text set over the accessibility
// interface), setText replaces what is shown, committed reports the end of editing.
class AppTextField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString helpText; // none when empty
        bool isDisabled = false;
        int height = 44;
        int labelSpacing = 4;
        int helpSpacing = 4;
        int borderWidth = 1;
        std::optional<QColor> borderColor; // "AppThemeBorder" when none
    };

    AppTextField(const QString& title, const QString& placeholder, Options options,
                 QWidget* parent = nullptr);
    AppTextField(const QString& title, const QString& placeholder, QWidget* parent = nullptr)
        : AppTextField(title, placeholder, Options{}, parent) {}

    QString text() const;
    // Leaves the cursor and selection alone when the text is already what is shown.
    void setText(const QString& text);
    void setDisabled(bool disabled);

    QLineEdit* lineEdit() const { return edit_; }
    QLabel* titleLabel() const { return title_; } // null without a title
    QLabel* helpLabel() const { return help_; }   // null without help text
    QWidget* box() const { return box_; }

Q_SIGNALS:
    void textChanged(const QString& text);
    void committed(); // editing ended: focus left, Return or Tab

private:
    QLabel* title_ = nullptr;
    QLabel* help_ = nullptr;
    QWidget* box_;
    QLineEdit* edit_;
    bool settingText_ = false;
};
