/*
 * Holds a stack of pages in a window that takes its size from the stack's fixed size, and turns a
 * request to close into hiding. Others follow it through its signals.
 */
#include "app/MainWindow.h"

#include "app/ContentView.h"
#include "platform/Icons.h"

#include <QCloseEvent>
#include <QLayout>
#include <QStackedWidget>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), pages_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Corvellan"));
    setWindowIcon(Icons::applicationIcon());
    pages_->setFixedSize(ContentView::contentSize);
    setCentralWidget(pages_);
    // The window is as large as its content and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event stops Qt from closing the window, so it and its pages can be shown again.
    // The signal comes after hide(), so receivers find the window already hidden.
    event->ignore();
    hide();
    Q_EMIT closed();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    Q_EMIT moved();
}
