#pragma once

#include <QDialog>

#include <functional>

// Why the program needs to post keys into other windows and how a user gets that here: an X11 session.
// The sheet never closes itself: its presenter closes it in the two callbacks. Without an open callback
// (no settings page of the desktop can help) it shows no "Open System Settings".
class AccessibilityHelperView : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize sheetSize{480, 420};

    AccessibilityHelperView(std::function<void()> onOpenSystemSettings, std::function<void()> onDismiss,
                            QWidget* parent = nullptr);

    static QStringList steps();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> onDismiss_;
};
