#pragma once

#include "app/DictationCoordinator.h"
#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AppServices;
class Clock;
class HotkeyRegistrar;
class MainView;
class MainWindow;
class ModesViewModel;
class ModeSelectionCoordinator;
class Pasteboard;
class StatusBarController;
class UserDefaults;

// Runs the launch sequence once the single running instance is settled, keeps the dictation coordinator
// and the tray icon for the life of the process, places and remembers the main window, and answers the
// main menu's actions.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr const char* windowFrameKey = "MainWindowFrame";
    static constexpr const char* windowPositionKey = "MainWindowPosition";
    static constexpr const char* hideDockIconKey = "hideDockIcon";

    struct Dependencies {
        UserDefaults& defaults;
        Clock& clock;
        HotkeyRegistrar& hotkeys;
        Pasteboard& pasteboard;
        // Makes the one dictation coordinator; empty while the dictation session does not provide one.
        DictationCoordinator::Factory makeCoordinator;
        ModeSelectionCoordinator* modeSelection = nullptr;
        QString recordingsFolder;
        // Whether the desktop shows a tray now; empty asks the desktop itself.
        std::function<bool()> trayAvailable = {};
    };

    static constexpr const char* noTrayTitle = "Corvellan Is Still Running";
    static constexpr const char* noTrayMessage =
        "Corvellan keeps running for the hotkey. Start Corvellan again to open its window.";

    // The services are made up to the last layer and outlive the delegate.
    AppDelegate(const AppServices& services, Dependencies dependencies, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence for the window the application built. The caller has made sure that no other
    // instance runs and made the services (the database is open). Starts the model preload and the recordings
    // clean-up now; the window set-up, the coordinator and the tray follow from the event loop, in that
    // order.
    void applicationDidFinishLaunching(MainWindow& window);

    DictationCoordinator* coordinator() const { return coordinator_.get(); }
    // The user's modes, from launch on.
    ModesViewModel* modes() const { return modes_.get(); }
    StatusBarController* statusBarController() const { return statusBarController_.get(); }
    MainWindow* mainWindow() const;

    // The taskbar entry follows "hideDockIcon": none when true.
    void applyDockIconVisibility();

    // Main menu actions.
    void checkForUpdates();
    void showPreferences();
    void hideApplication();

    // Brings the main window forward, restoring it when minimised or closed.
    void showMainWindow();

    // Window placement.
    void restoreWindowFrame();
    void ensureWindowOnScreen();
    void saveWindowFrame();

Q_SIGNALS:
    // The coordinator exists from now on.
    void coordinatorReady();

private:
    void setupMainWindow();
    void createCoordinatorAndStatusBar();
    MainView* makeMainView();
    void applicationDidBecomeActive();
    void applicationWillTerminate();
    void watchScreens();
    void mainWindowClosed();
    void noticeWithoutTray();
    bool isTrayAvailable() const;

    const AppServices& services_;
    Dependencies deps_;
    QPointer<MainWindow> window_;
    std::unique_ptr<DictationCoordinator> coordinator_;
    std::unique_ptr<StatusBarController> statusBarController_;
    bool launched_ = false;
    std::unique_ptr<ModesViewModel> modes_; // from launch on
    bool terminated_ = false;
    bool noTrayNoticeShown_ = false;
};
