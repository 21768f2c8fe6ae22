#include "app/CorvellanApp.h"

#include "app/AppServices.h"
#include "app/ContentView.h"
#include "app/MainMenu.h"
#include "app/MainScreens.h"
#include "app/MainWindow.h"
#include "app/OpenMainWindowHandler.h"
#include "app/ReadinessPoll.h"
#include "app/UpdateAlert.h"
#include "app/UpdateManager.h"
#include "capture/KeyboardShortcutService.h"
#include "capture/PermissionService.h"
#include "cloud/DeviceUsageReporter.h"
#include "models/LocalTranscriptionInitializer.h"
#include "models/ModelDownloader.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelManager.h"
#include "modes/ModesViewModel.h"
#include "onboarding/DemoDataManager.h"
#include "onboarding/LoadingView.h"
#include "onboarding/OnboardingManager.h"
#include "onboarding/WelcomeView.h"
#include "platform/AudioDeviceList.h"
#include "platform/DisplaySession.h"
#include "platform/FreedMemory.h"
#include "platform/HotkeyRegistrar.h"
#include "platform/KeyCombination.h"
#include "platform/KeyEventPoster.h"
#include "platform/TaskbarEntry.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "storage/DataFolder.h"
#include "storage/LocalStorageManager.h"

#include <QDir>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPointer>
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

CorvellanApp::CorvellanApp(const AppServices& services, AppDelegate::Dependencies dependencies,
                           QObject* parent)
    : QObject(parent), services_(services), clock_(dependencies.clock), defaults_(dependencies.defaults) {
    HotkeyRegistrar& hotkeys = dependencies.hotkeys;
    delegate_ = std::make_unique<AppDelegate>(services_, std::move(dependencies));
    window_ = std::make_unique<MainWindow>();
    MainMenu::build(*window_, *delegate_);

    // The updater exists from the start: one background check per launch while automatic checks are on.
    UpdateManager& updates = services_.updates();
    connect(&updates, &UpdateManager::checkFinished, this,
            [this](const Updater::Result& result, bool userInitiated) {
                UpdateAlert::present(result, userInitiated, services_.workspace(), window_.get());
            });

    loading_ = new LoadingView(
        defaults_,
        [&hotkeys] {
            return KeyCombination::keycaps(
                hotkeys.shortcut(QString::fromLatin1(KeyboardShortcutService::holdToRecord)));
        },
        true, [this] { tutorialContinued(); }, window_->pages());
    window_->pages()->addWidget(loading_);
    poll_ = new ReadinessPoll(
        clock_, [this] { return delegate_->coordinator() != nullptr; }, this);
    connect(poll_, &ReadinessPoll::ready, this, &CorvellanApp::markCoordinatorReady);
    connect(delegate_.get(), &AppDelegate::coordinatorReady, poll_, &ReadinessPoll::coordinatorAppeared);
    // Continue pressed before the coordinator existed marks ready once it does.
    connect(delegate_.get(), &AppDelegate::coordinatorReady, this, [this] {
        if (tutorialContinued_)
            markCoordinatorReady();
    });
    new ShowWatcher(loading_, [this] { startReadinessPoll(); });
    // After the window is on the screen: none of it is needed for the first frame.
    new ShowWatcher(window_.get(),
                    [this] { QTimer::singleShot(0, this, &CorvellanApp::handleContentAppear); });

    OnboardingManager& onboarding = services_.onboarding();
    connect(&onboarding, &OnboardingManager::hasCompletedOnboardingChanged, this,
            &CorvellanApp::onboardingChanged);
    if (!onboarding.hasCompletedOnboarding())
        showWelcome();
}

CorvellanApp::~CorvellanApp() {
    openMainWindowHandler() = nullptr;
}

void CorvellanApp::launch() {
    delegate_->applicationDidFinishLaunching(*window_);
}

void CorvellanApp::startReadinessPoll() {
    if (isCoordinatorReady_ || poll_->isRunning())
        return;
    // The launch screen stays no longer than the coordinator takes, unless its tutorial runs: then
    // Continue marks the program ready.
    poll_->start(defaults_.boolValue(QLatin1String(LoadingView::tutorialSeenKey)), 0);
}

void CorvellanApp::showWelcome() {
    if (welcome_) {
        fadeTo(welcome_);
        return;
    }
    UpdateManager& updates = services_.updates();
    LocalStorageManager& storage = services_.localStorage();
    UnifiedModelManager& models = services_.modelManager();
    KeyEventPoster& keys = services_.keys();
    HotkeyRegistrar& hotkeys = services_.hotkeys();
    welcome_ = new WelcomeView(
        WelcomeFlow::Services{
            services_.permissions(),
            services_.downloader(),
            services_.modelSources(),
            &services_.audioDevices(),
            [&updates] { return updates.automaticallyChecksForUpdates(); },
            [&updates](bool on) { updates.setAutomaticallyChecksForUpdates(on); },
            [&storage] { return storage.storageConfiguration().modelsDirectory.toLocalFile(); },
            QDir(DataFolder::path()).filePath(QStringLiteral("models")),
            DisplaySession::deliveryUnavailableReason().has_value(),
            !updates.updater().isConfigured(),
            [&models] {
                // The list may not be read yet this early in the first start.
                if (models.availableModels().isEmpty())
                    models.loadModels();
                return models.isLocalModelReady() || models.switchToLocalMode();
            },
            keys.asksConsent()
                ? std::function([&keys, &hotkeys](std::function<void(std::optional<QString>)> done) {
                      PermissionService::requestDesktopConsent(keys, hotkeys, std::move(done));
                  })
                : nullptr,
        },
        [this] {
            // The examples follow once the local mode settled, from the event loop.
            services_.onboarding().completeOnboarding([app = QPointer<CorvellanApp>(this)] {
                if (app)
                    app->demoData().createDemoDataIfNeeded();
            });
        },
        window_->pages());
    window_->pages()->addWidget(welcome_);
    fadeTo(welcome_);
}

void CorvellanApp::onboardingChanged(bool completed) {
    if (!completed) {
        showWelcome();
        return;
    }
    fadeTo(isCoordinatorReady_ && content_ ? static_cast<QWidget*>(content_) : loading_);
    // The welcome window is done with; a later one starts afresh.
    if (welcome_) {
        welcome_->deleteLater();
        welcome_ = nullptr;
    }
}

void CorvellanApp::tutorialContinued() {
    tutorialContinued_ = true;
    markCoordinatorReady();
}

void CorvellanApp::fadeTo(QWidget* page) {
    QStackedWidget* pages = window_->pages();
    if (pages->currentWidget() == page)
        return;
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0);
    page->setGraphicsEffect(effect);
    pages->setCurrentWidget(page);
    auto* fade = new QPropertyAnimation(effect, "opacity", page);
    fade->setDuration(fadeMs);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, page, [page] {
        page->setGraphicsEffect(nullptr);
        // The fade's pictures and the building of the page, some megabytes, are freed by now; the allocator
        // would keep them resident for the program's life in one start of two.
        returnFreedMemory();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

DemoDataManager CorvellanApp::demoData() const {
    AppDelegate& delegate = *delegate_;
    return DemoDataManager({services_.defaults(), services_.notes(), services_.tasks(), services_.modes(),
                            services_.snippetList(), [&delegate] {
                                if (ModesViewModel* modes = delegate.modes())
                                    modes->loadModes();
                            }});
}

void CorvellanApp::handleContentAppear() {
    openMainWindowHandler() = [this] { openMainWindow(); };
    // A permission or model that went missing takes completion back; the dictation reads the flag.
    services_.onboarding().refreshOnboardingState();
    demoData().createDemoDataIfNeeded();
    services_.usageReporter().ping();
    if (isCoordinatorReady_)
        services_.initializer().initialize();
}

void CorvellanApp::markCoordinatorReady() {
    DictationCoordinator* coordinator = delegate_->coordinator();
    // The main screens need the coordinator; without one the launch page stays.
    if (isCoordinatorReady_ || !coordinator)
        return;
    isCoordinatorReady_ = true;
    // The model catalogue is brought up to date whenever the main content comes on screen.
    services_.initializer().initialize();
    content_ =
        new ContentView(*coordinator,
                        MainScreens::factories(services_, {*delegate_->modes(),
                                                           [this] { delegate_->applyDockIconVisibility(); }}),
                        window_->pages());
    window_->pages()->addWidget(content_);
    // Onboarding taken back meanwhile keeps the welcome window in front.
    if (!welcome_ || window_->pages()->currentWidget() != welcome_)
        fadeTo(content_);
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
