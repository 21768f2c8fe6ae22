#pragma once

#include "app/AppDelegate.h"

#include <QObject>

#include <memory>

class AppServices;
class ContentView;
class DemoDataManager;
class LoadingView;
class WelcomeView;
class MainWindow;
class ReadinessPoll;
class UserDefaults;

// The application: builds the main window with its menu bar and decides what the window shows: the welcome
// flow while onboarding is incomplete, then the launch screen until the program is ready (the dictation
// coordinator exists and, when the tutorial runs, the user pressed Continue), then the main content. Each
// change fades.
class CorvellanApp : public QObject {
    Q_OBJECT
public:
    static constexpr int fadeMs = 500;
    static constexpr int bringToFrontDelayMs = 600;

    // The services are made up to the last layer and outlive the application.
    CorvellanApp(const AppServices& services, AppDelegate::Dependencies dependencies,
                 QObject* parent = nullptr);
    ~CorvellanApp() override;

    // Runs the launch sequence; the window comes on screen from the event loop.
    void launch();

    AppDelegate& delegate() { return *delegate_; }
    MainWindow& window() { return *window_; }
    bool isCoordinatorReady() const { return isCoordinatorReady_; }
    ContentView* contentView() const { return content_; } // null until ready
    WelcomeView* welcomeView() const { return welcome_; } // null while onboarding is complete
    LoadingView* loadingView() const { return loading_; }

    // Brings the main window forward, opening it when it was closed.
    void openMainWindow();
    void markCoordinatorReady();

private:
    void startReadinessPoll();
    void handleContentAppear();
    void showWelcome();
    void onboardingChanged(bool completed);
    void tutorialContinued();
    void fadeTo(QWidget* page);
    DemoDataManager demoData() const;

    const AppServices& services_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<MainWindow> window_;
    WelcomeView* welcome_ = nullptr;
    LoadingView* loading_ = nullptr;
    ContentView* content_ = nullptr;
    ReadinessPoll* poll_ = nullptr;
    Clock& clock_;
    UserDefaults& defaults_;
    bool isCoordinatorReady_ = false;
    bool tutorialContinued_ = false;
};
