#pragma once

#include <QMainWindow>

class QStackedWidget;

// The one main window: a fixed 1020 by 640 content under the program's menu bar, inside the window
// manager's frame. Closing it only hides it; the program goes on in the tray.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Holds the page of the current phase: launch, then the main content.
    QStackedWidget* pages() const { return pages_; }

Q_SIGNALS:
    void moved();
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QStackedWidget* pages_;
};
