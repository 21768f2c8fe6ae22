#pragma once

#include <QWidget>

class HotkeyRegistrar;
class QKeySequenceEdit;
class QToolButton;

// Records the key combination of one named global shortcut and stores it through the registrar; the
// clear button removes it. While a combination is typed nothing is bound, so the keys reach the field.
// A combination the desktop refuses is kept and the field says why.
class SmartkeyRecorder : public QWidget {
    Q_OBJECT
public:
    SmartkeyRecorder(HotkeyRegistrar& registrar, const QString& name, QWidget* parent = nullptr);
    ~SmartkeyRecorder() override;

    QString name() const { return name_; }
    QKeySequenceEdit* field() const { return field_; }
    QToolButton* clearButton() const { return clear_; }

    // Shows what is stored for the name now.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void store();
    void setSuspended(bool suspended);

    HotkeyRegistrar& registrar_;
    QString name_;
    QKeySequenceEdit* field_;
    QToolButton* clear_;
    bool suspended_ = false;
};
