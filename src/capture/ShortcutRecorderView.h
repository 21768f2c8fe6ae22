#pragma once

#include <QString>
#include <QWidget>

class HotkeyRegistrar;
class QKeySequenceEdit;
class QToolButton;

// Lets the user press a new key combination for a named global shortcut and stores it through the
// registrar. While the field has the focus all global shortcuts are let go, so the keys reach the field.
// A combination the desktop refuses stays stored and the field's tool tip says why.
class ShortcutRecorderView : public QWidget {
    Q_OBJECT
public:
    ShortcutRecorderView(HotkeyRegistrar& registrar, const QString& name, QWidget* parent = nullptr);
    ~ShortcutRecorderView() override;

    QString name() const { return name_; }
    QKeySequenceEdit* editor() const { return edit_; }
    QToolButton* clearButton() const { return clear_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitHint();
    void showStored();
    void store();

    HotkeyRegistrar& registrar_;
    QString name_;
    QKeySequenceEdit* edit_;
    QToolButton* clear_;
    bool suspendedByUs_ = false;
};
