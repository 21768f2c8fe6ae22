#include "app/CorvellanApp.h"

#include "app/ContentView.h"
#include "app/LaunchPage.h"
#include "app/MainMenu.h"
#include "app/MainScreens.h"
#include "app/MainWindow.h"
#include "app/OpenMainWindowHandler.h"
#include "app/ReadinessPoll.h"
#include "app/UpdateAlert.h"
#include "app/UpdateManager.h"
#include "cloud/AuthService.h"
#include "cloud/DeviceUsageReporter.h"
#include "models/LocalTranscriptionInitializer.h"
#include "onboarding/OnboardingManager.h"
#include "platform/TaskbarEntry.h"
#include "platform/Workspace.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Reports each time a widget is shown by the program (not when the window manager restores it).
class ShowWatcher final : public QObject {
public:
    ShowWatcher(QWidget* watched, std::function<void()> onShow)
        : QObject(watched), onShow_(std::move(onShow)) {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !event->spontaneous() && onShow_)
            onShow_();
        return false;
    }

private:
    std::function<void()> onShow_;
};

} // namespace

CorvellanApp::CorvellanApp(AppDelegate::Dependencies dependencies, QObject* parent)
    : QObject(parent), clock_(dependencies.clock) {
    delegate_ = std::make_unique<AppDelegate>(std::move(dependencies));
    window_ = std::make_unique<MainWindow>();
    MainMenu::build(*window_, *delegate_);

    // The updater exists from the start: one background check per launch while automatic checks are on.
    UpdateManager& updates = UpdateManager::shared();
    connect(&updates, &UpdateManager::checkFinished, this,
            [this](const Updater::Result& result, bool userInitiated) {
                UpdateAlert::present(result, userInitiated, Workspace::shared(), window_.get());
            });

    launchPage_ = new LaunchPage(window_->pages());
    window_->pages()->addWidget(launchPage_);
    poll_ = new ReadinessPoll(
        clock_, [this] { return delegate_->coordinator() != nullptr; }, this);
    connect(poll_, &ReadinessPoll::ready, this, &CorvellanApp::markCoordinatorReady);
    connect(delegate_.get(), &AppDelegate::coordinatorReady, poll_, &ReadinessPoll::coordinatorAppeared);
    new ShowWatcher(launchPage_, [this] { startReadinessPoll(); });
    new ShowWatcher(window_.get(), [this] { handleContentAppear(); });
}

CorvellanApp::~CorvellanApp() {
    openMainWindowHandler() = nullptr;
}

void CorvellanApp::launch() {
    delegate_->applicationDidFinishLaunching(*window_);
}

void CorvellanApp::startReadinessPoll() {
    if (isCoordinatorReady_)
        return;
    // Without the tutorial of the launch screen there is nothing to wait for but the coordinator.
    poll_->start(true, 0);
}

void CorvellanApp::handleContentAppear() {
    openMainWindowHandler() = [this] { openMainWindow(); };
    // A permission or model that went missing takes completion back; the dictation reads the flag.
    OnboardingManager::shared().refreshOnboardingState();
    DeviceUsageReporter::shared().ping();
    // Brings the account session up; the token itself is not needed here.
    AuthService::shared().getAuthToken();
    if (isCoordinatorReady_)
        LocalTranscriptionInitializer::shared().initialize();
}

void CorvellanApp::markCoordinatorReady() {
    DictationCoordinator* coordinator = delegate_->coordinator();
    // The main screens need the coordinator; without one the launch page stays.
    if (isCoordinatorReady_ || !coordinator)
        return;
    isCoordinatorReady_ = true;
    // The model catalogue is brought up to date whenever the main content comes on screen.
    LocalTranscriptionInitializer::shared().initialize();
    content_ = new ContentView(
        *coordinator,
        MainScreens::factories(*coordinator, {[this] { delegate_->applyDockIconVisibility(); }}),
        window_->pages());
    window_->pages()->addWidget(content_);
    auto* effect = new QGraphicsOpacityEffect(content_);
    effect->setOpacity(0);
    content_->setGraphicsEffect(effect);
    window_->pages()->setCurrentWidget(content_);
    auto* fade = new QPropertyAnimation(effect, "opacity", content_);
    fade->setDuration(fadeMs);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, content_, [this] { content_->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    QTimer::singleShot(bringToFrontDelayMs, this, [this] {
        if (window_->isVisible())
            window_->raise();
    });
}

void CorvellanApp::openMainWindow() {
    TaskbarEntry::setShown(window_.get(), true);
    if (window_->isMinimized())
        window_->showNormal();
    window_->show();
    window_->raise();
    window_->activateWindow();
    QTimer::singleShot(300, delegate_.get(), &AppDelegate::applyDockIconVisibility);
}
