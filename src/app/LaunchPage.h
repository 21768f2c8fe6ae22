#pragma once

#include <QWidget>

// What the main window shows while the program starts: the themed page with the program's mark.
class LaunchPage : public QWidget {
    Q_OBJECT
public:
    explicit LaunchPage(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
