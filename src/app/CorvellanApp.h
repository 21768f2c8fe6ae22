#pragma once

#include "app/AppDelegate.h"

#include <QObject>

#include <memory>

class ContentView;
class LaunchPage;
class MainWindow;
class ReadinessPoll;

// The application: builds the main window with its menu bar and decides what the window shows while the
// program starts. The launch page stays until the dictation coordinator exists; then the main content
// fades in. The welcome flow and the launch screen's tutorial are not part of the program yet, so a user
// who has not finished onboarding and one who has both go this way.
class CorvellanApp : public QObject {
    Q_OBJECT
public:
    static constexpr int fadeMs = 500;
    static constexpr int bringToFrontDelayMs = 600;

    explicit CorvellanApp(AppDelegate::Dependencies dependencies, QObject* parent = nullptr);
    ~CorvellanApp() override;

    // Runs the launch sequence; the window comes on screen from the event loop.
    void launch();

    AppDelegate& delegate() { return *delegate_; }
    MainWindow& window() { return *window_; }
    bool isCoordinatorReady() const { return isCoordinatorReady_; }
    ContentView* contentView() const { return content_; } // null until ready

    // Brings the main window forward, opening it when it was closed.
    void openMainWindow();
    void markCoordinatorReady();

private:
    void startReadinessPoll();
    void handleContentAppear();

    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<MainWindow> window_;
    LaunchPage* launchPage_ = nullptr;
    ContentView* content_ = nullptr;
    ReadinessPoll* poll_ = nullptr;
    Clock& clock_;
    bool isCoordinatorReady_ = false;
};
