#include "app/MainMenu.h"

#include "app/AppDelegate.h"
#include "app/MainWindow.h"

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>

namespace MainMenu {

void build(MainWindow& window, AppDelegate& delegate) {
    QMenuBar* bar = window.menuBar();
    const QString name = QApplication::applicationName();

    QMenu* application = bar->addMenu(name);
    application->addAction(QStringLiteral("About ") + name, &window, [&window, name] {
        QMessageBox::about(&window, QStringLiteral("About ") + name,
                           QStringLiteral("%1 %2").arg(name, QStringLiteral(CORVELLAN_VERSION)));
    });
    application->addSeparator();
    application->addAction(QStringLiteral("Check for Updates..."), &delegate, &AppDelegate::checkForUpdates);
    application->addSeparator();
    QAction* preferences =
        application->addAction(QStringLiteral("Preferences..."), &delegate, &AppDelegate::showPreferences);
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    application->addSeparator();
    QAction* hide =
        application->addAction(QStringLiteral("Hide ") + name, &delegate, &AppDelegate::hideApplication);
    hide->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    application->addSeparator();
    // exit, not quit: quit asks every window to close first, and the main window refuses (it hides to the
    // tray).
    QAction* quit =
        application->addAction(QStringLiteral("Quit ") + name, qApp, [] { QCoreApplication::exit(0); });
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* file = bar->addMenu(QStringLiteral("File"));
    QAction* close = file->addAction(QStringLiteral("Close"), &window, &QWidget::close);
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // No View menu: the desktop adds nothing to one, so it would open empty.
}

} // namespace MainMenu
