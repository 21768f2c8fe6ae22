#include "app/AppDelegate.h"

#include "app/AppServices.h"
#include "app/DatabaseRecoveryAlert.h"
#include "app/MainView.h"
#include "app/MainWindow.h"
#include "app/NotificationBridge.h"
#include "app/OpenMainWindowHandler.h"
#include "app/SidebarTab.h"
#include "app/StatusBarController.h"
#include "app/UpdateManager.h"
#include "app/WindowPlacement.h"
#include "history/LocalTranscriptionManager.h"
#include "models/FileDownload.h"
#include "models/ModelSources.h"
#include "modes/ContextManager.h"
#include "modes/ModeDatabase.h"
#include "modes/ModeSelectionCoordinator.h"
#include "modes/ModesViewModel.h"
#include "platform/Clock.h"
#include "platform/TaskbarEntry.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/RecordingsCleanup.h"
#include "transcription/WhisperService.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

constexpr int dockPolicyAfterCloseMs = 100;
constexpr int dockPolicyAfterShowMs = 300;
constexpr int moveIntoScreenMs = 250;

} // namespace

AppDelegate::AppDelegate(const AppServices& services, Dependencies dependencies, QObject* parent)
    : QObject(parent), services_(services), deps_(std::move(dependencies)) {}

AppDelegate::~AppDelegate() {
    applicationWillTerminate();
}

MainWindow* AppDelegate::mainWindow() const {
    return window_;
}

void AppDelegate::applicationDidFinishLaunching(MainWindow& window) {
    window_ = &window;
    // The window first, before the work that start-up queued (the preferences' first write among it);
    // then, queued, the coordinator and the tray.
    setupMainWindow();
    QTimer::singleShot(0, this, &AppDelegate::createCoordinatorAndStatusBar);

    // Open the database now, before any screen needs it; a file that could not be used is reported once
    // the window is up.
    if (services_.database().recovery()) {
        QTimer::singleShot(
            0, this, [this] { DatabaseRecoveryAlert::present(*services_.database().recovery(), window_); });
    }
    // What a run killed mid-download left in the models folder; a download of this run keeps its file.
    FileDownload::removeLeftovers(services_.modelSources().modelsDirectory());
    // The selected model loads on the service's own worker, ready for the first dictation.
    launched_ = true;
    services_.whisper().preloadModel();

    // The modes' model lives on this thread, where its context refresh runs; the dictation's mode choice
    // reads it from now on.
    modes_ = std::make_unique<ModesViewModel>(services_.modes(), services_.modeContext());
    if (deps_.modeSelection)
        deps_.modeSelection->setModeCatalog(modes_.get());

    // Deleting runs off the GUI thread; only the settings and the folder's existence are checked here.
    RecordingsCleanup::start(deps_.defaults, deps_.clock.now(), deps_.recordingsFolder);

    applyDockIconVisibility();

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
    connect(window_, &MainWindow::moved, this, &AppDelegate::saveWindowFrame);
    connect(window_, &MainWindow::closed, this, &AppDelegate::mainWindowClosed);
    watchScreens();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

void AppDelegate::watchScreens() {
    const auto queueCheck = [this] { QTimer::singleShot(0, this, &AppDelegate::ensureWindowOnScreen); };
    const auto watch = [this, queueCheck](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, queueCheck);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [watch, queueCheck](QScreen* screen) {
        watch(screen);
        queueCheck();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, queueCheck);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, queueCheck);
}

void AppDelegate::mainWindowClosed() {
    QTimer::singleShot(dockPolicyAfterCloseMs, this, &AppDelegate::applyDockIconVisibility);
    noticeWithoutTray();
}

void AppDelegate::noticeWithoutTray() {
    // Without a tray nothing on screen leads back to the program: say once how to reach it again.
    if (noTrayNoticeShown_ || isTrayAvailable())
        return;
    noTrayNoticeShown_ = true;
    services_.notificationBridge().show(QString::fromLatin1(noTrayTitle), QString::fromLatin1(noTrayMessage),
                                        QStringLiteral("info"));
}

bool AppDelegate::isTrayAvailable() const {
    return deps_.trayAvailable ? deps_.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

void AppDelegate::setupMainWindow() {
    if (!window_)
        return;
    restoreWindowFrame();
    window_->show();
    window_->raise();
}

void AppDelegate::createCoordinatorAndStatusBar() {
    if (deps_.makeCoordinator && !coordinator_)
        coordinator_ = deps_.makeCoordinator();
    // The tray icon is the program's presence on the desktop; it is there whether or not a coordinator
    // exists yet, and its popover shows the coordinator's state once there is one.
    statusBarController_ = std::make_unique<StatusBarController>(StatusBarController::Dependencies{
        deps_.defaults, deps_.pasteboard, deps_.clock, [this] { return makeMainView(); },
        [this] { return coordinator_.get(); }, &services_.localHistory()});
    // Without a notification service a notice goes to the tray's own message, when there is a tray.
    QPointer<QSystemTrayIcon> tray = statusBarController_->statusItem();
    services_.notificationBridge().setFallback([this, tray](const DesktopNotice& notice) {
        if (!tray || !tray->isVisible() || !isTrayAvailable())
            return false;
        tray->showMessage(notice.title, notice.body,
                          notice.urgency == DesktopNotice::Urgency::critical ? QSystemTrayIcon::Critical
                                                                             : QSystemTrayIcon::Information);
        return true;
    });
    if (coordinator_)
        Q_EMIT coordinatorReady();
}

MainView* AppDelegate::makeMainView() {
    auto* view = new MainView(MainView::Services{deps_.hotkeys, deps_.pasteboard, deps_.modeSelection,
                                                 [this] { showMainWindow(); }, &services_.permissions()});
    view->setCoordinator(coordinator_.get());
    return view;
}

void AppDelegate::applyDockIconVisibility() {
    if (window_)
        TaskbarEntry::setShown(window_,
                               !deps_.defaults.boolValue(QString::fromLatin1(hideDockIconKey), false));
}

void AppDelegate::checkForUpdates() {
    services_.updates().checkForUpdates();
}

void AppDelegate::showPreferences() {
    if (!window_)
        return;
    window_->show();
    window_->raise();
    window_->activateWindow();
    // The item says where it leads: the Settings tab, once the main screens are up.
    SidebarTabs::navigate(SidebarTab::localTranscription);
}

void AppDelegate::hideApplication() {
    if (window_)
        window_->hide();
    if (statusBarController_ && statusBarController_->popover())
        statusBarController_->popover()->hide();
    noticeWithoutTray();
}

void AppDelegate::showMainWindow() {
    QTimer::singleShot(0, this, [this] {
        if (window_)
            TaskbarEntry::setShown(window_, true);
        if (!window_) {
            if (const auto& handler = openMainWindowHandler())
                handler();
            return;
        }
        if (window_->isMinimized())
            window_->showNormal();
        window_->show();
        window_->raise();
        window_->activateWindow();
        QTimer::singleShot(dockPolicyAfterShowMs, this, &AppDelegate::applyDockIconVisibility);
    });
}

void AppDelegate::applicationDidBecomeActive() {
    if (coordinator_)
        coordinator_->reregisterHotkeys();
    ensureWindowOnScreen();
}

void AppDelegate::restoreWindowFrame() {
    if (!window_)
        return;
    const WindowPlacement::Screens screens = WindowPlacement::Screens::current();
    const QString saved = deps_.defaults.stringValue(QString::fromLatin1(windowFrameKey));
    const QRect frame = WindowPlacement::frameFromString(saved);
    // Before its layout has run the window has Qt's default size, not its fixed one: centring that would
    // leave the real window's right part past the screen's edge.
    if (QLayout* layout = window_->layout())
        layout->activate();
    const QSize size = window_->size();
    // Only the place is the user's: the window is as large as its page makes it now, which may not be the
    // size it had when the frame was stored, and that is what must fit on the screen.
    const QRect placed(frame.topLeft(), size);
    if (!saved.isEmpty() && WindowPlacement::isFrameVisible(placed, screens)) {
        const QRect adjusted = WindowPlacement::adjustFrameToVisibleScreen(placed, screens);
        window_->move(adjusted.topLeft());
        return;
    }
    window_->move(WindowPlacement::centeredFrame(size, screens).topLeft());
}

void AppDelegate::ensureWindowOnScreen() {
    if (!window_ || !window_->isVisible())
        return;
    const WindowPlacement::Screens screens = WindowPlacement::Screens::current();
    const QRect frame = window_->frameGeometry();
    if (WindowPlacement::isFrameVisible(frame, screens))
        return;
    auto* move = new QPropertyAnimation(window_, "pos", window_);
    move->setDuration(moveIntoScreenMs);
    move->setEndValue(WindowPlacement::adjustFrameToVisibleScreen(frame, screens).topLeft());
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

void AppDelegate::saveWindowFrame() {
    // A window that never came on screen has no place of its own to remember.
    if (!window_ || !window_->windowHandle())
        return;
    // The frame the window manager draws is part of what the user placed.
    const QRect frame = window_->frameGeometry();
    deps_.defaults.setValue(QString::fromLatin1(windowFrameKey), WindowPlacement::frameToString(frame));
    deps_.defaults.setValue(QString::fromLatin1(windowPositionKey),
                            WindowPlacement::pointToString(frame.topLeft()));
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_)
        return;
    terminated_ = true;
    services_.notificationBridge().setFallback({});
    saveWindowFrame();
    deps_.defaults.sync();
    // A model still loading would otherwise run on into the teardown of what it uses.
    if (launched_)
        services_.whisper().finishPendingWork();
}
