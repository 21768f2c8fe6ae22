/*
 * Starts the whole application object inside the test process and checks which page the main
 * window shows, what its menus hold, and what is kept when the window is closed or hidden or the
 * program starts again. Each test goes through the fixture's launch(), which writes the stored
 * state, builds the application and turns the event loop twice. After that a test moves time with
 * the fake clock and lets queued work run with processEvents(). The stored defaults outlive an
 * application object, so a test can set keys beforehand or launch twice to imitate a restart, but
 * launch() rewrites the tutorial and onboarding flags each time.
 */
#include "app/CorvellanApp.h"
#include "ShellDoubles.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/OpenMainWindowHandler.h"
#include "app/StatusBarController.h"
#include "app/WindowPlacement.h"
#include "models/ModelSources.h"
#include "onboarding/LoadingView.h"
#include "onboarding/OnboardingManager.h"
#include "onboarding/WelcomeView.h"
#include "platform/UserDefaults.h"
#include "support/FakeAudioDeviceList.h"
#include "support/FakeClock.h"
#include "support/FakeDesktopNotifications.h"
#include "support/TestServices.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// The order of the members matters: services_ is built first and destroyed last, and hotkeys is
// constructed from defaults, so it has to stay below it.
struct AppFixture : ::testing::Test {
    TestServices services_{AppServices::Layer::all};
    UserDefaults& defaults = UserDefaults::shared();
    InertHotkeyRegistrar hotkeys{defaults};
    MemoryPasteboard pasteboard;
    FakeClock clock;
    // Borrowed: the factory hands the object itself over in a unique_ptr, so this is null until
    // the factory has run and must not be used once the new owner has let the object go.
    FakeCoordinator* made = nullptr;
    // Left empty unless a test sets it, which has to happen before launch() hands it to the
    // delegate's dependencies.
    std::function<bool()> trayAvailable;

    // The flags describe the user who starts the program. State is written first and the
    // application built afterwards, because the first page depends on it: onboarded = false leads
    // to the welcome, tutorialSeen = false to the tutorial on the launch screen.
    std::unique_ptr<CorvellanApp> launch(bool withCoordinator, bool onboarded = true,
                                         bool tutorialSeen = true, bool withModel = true) {
        // By default a user who went through onboarding and the tutorial, with a microphone and a model.
        services_.platform().audioDevices->devices = {AudioInputDevice{"mic", "Microphone"}};
        const QString model = QDir::home().filePath(".corvellan/models/ggml-tiny.en.bin");
        QDir().mkpath(QFileInfo(model).path());
        QFile file(model);
        // With a model the file is created empty, which is enough for these tests. Without one the
        // expectation holds if the file is already absent or can be removed, so a model from an
        // earlier launch does not linger.
        EXPECT_TRUE(withModel ? file.open(QIODevice::WriteOnly) : !file.exists() || file.remove());
        defaults.setValue(LoadingView::tutorialSeenKey, tutorialSeen);
        services_.onboarding().setHasCompletedOnboarding(onboarded);
        DictationCoordinator::Factory factory;
        // Otherwise the factory stays an empty std::function, which is how a test asks for a
        // program that never gets a coordinator.
        if (withCoordinator) {
            factory = [this] {
                auto coordinator = std::make_unique<FakeCoordinator>();
                // The raw pointer has to be taken before the unique_ptr is returned and ownership
                // leaves this lambda.
                made = coordinator.get();
                return coordinator;
            };
        }
        auto app = std::make_unique<CorvellanApp>(
            services_,
            AppDelegate::Dependencies{defaults, clock, hotkeys, pasteboard, factory, nullptr,
                                      QDir::home().filePath(".corvellan/recordings"), trayAvailable});
        app->launch();
        QCoreApplication::processEvents(); // the queued window set-up and coordinator task
        QCoreApplication::processEvents();
        return app;
    }
};

TEST_F(AppFixture, WithoutACoordinatorTheWindowNeverLeavesItsLaunchPage) {
    auto app = launch(false);
    EXPECT_TRUE(app->window().isVisible());
    EXPECT_NE(app->delegate().statusBarController(), nullptr); // the tray is there all the same
    // Far more than the 100 that is enough when a coordinator exists, so a late check cannot be
    // the reason the page stays.
    clock.advance(60000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->isCoordinatorReady());
    EXPECT_EQ(app->contentView(), nullptr);
    // Marking ready by hand changes nothing either.
    app->markCoordinatorReady();
    EXPECT_EQ(app->contentView(), nullptr);
}

TEST_F(AppFixture, WithACoordinatorTheMainContentTakesOverAtTheNextCheck) {
    auto app = launch(true);
    // The factory already ran during launch(), so the missing readiness on the next line comes
    // from the check that has not happened yet, not from a missing coordinator.
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(app->isCoordinatorReady());
    clock.advance(100);
    EXPECT_TRUE(app->isCoordinatorReady());
    ASSERT_NE(app->contentView(), nullptr);
    EXPECT_EQ(app->window().pages()->currentWidget(), app->contentView());
    EXPECT_EQ(app->contentView()->selectedTab(), SidebarTab::activity);
    // Once out of sight, the launch screen's endless pulse stops waking the program.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->loadingView()->isPulsing(); }, 3000));
}

TEST_F(AppFixture, ANewUserSeesTheWelcomeThenTheLaunchScreenThenTheMainContent) {
    auto app = launch(true, false);
    ASSERT_NE(app->welcomeView(), nullptr);
    EXPECT_EQ(app->window().pages()->currentWidget(), app->welcomeView());
    // Ten times the step that makes the program ready further down, once the welcome is gone.
    clock.advance(1000);
    EXPECT_FALSE(app->isCoordinatorReady()); // the coordinator waits behind the welcome

    services_.onboarding().completeOnboarding();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->welcomeView(), nullptr);
    EXPECT_EQ(app->window().pages()->currentWidget(), app->loadingView());
    clock.advance(100);
    EXPECT_TRUE(app->isCoordinatorReady());
    EXPECT_EQ(app->window().pages()->currentWidget(), app->contentView());

    // A component gone missing brings the welcome back the next time the content is shown.
    services_.platform().audioDevices->devices.clear();
    app->window().hide();
    app->window().show();
    QCoreApplication::processEvents(); // the check runs once the window is up
    EXPECT_NE(app->welcomeView(), nullptr);
    EXPECT_EQ(app->window().pages()->currentWidget(), app->welcomeView());
}

TEST_F(AppFixture, WithTheTutorialContinueMarksTheProgramReady) {
    auto app = launch(true, true, false);
    EXPECT_EQ(app->window().pages()->currentWidget(), app->loadingView());
    clock.advance(20000); // the poll gives up; the tutorial decides
    EXPECT_FALSE(app->isCoordinatorReady());
    // This wait spends real milliseconds with the event loop running, unlike the clock steps; the
    // extra 100 leaves room beyond buttonMs.
    QTest::qWait(LoadingView::buttonMs + 100);
    ASSERT_TRUE(app->loadingView()->isTutorialShown());
    auto* box = app->loadingView()->findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    box->setChecked(true);
    QPushButton* proceed = nullptr;
    for (QPushButton* button : app->loadingView()->findChildren<QPushButton*>())
        proceed = button->accessibleName() == "Continue" ? button : proceed;
    ASSERT_NE(proceed, nullptr);
    proceed->click();
    // The key is spelled out instead of taken from LoadingView, so changing the stored name, which
    // would make existing users see the tutorial again, fails here.
    EXPECT_TRUE(defaults.boolValue("hasSeenOnboardingTutorial"));
    // No clock step or event turn lies between the click and this line: Continue makes the program
    // ready within the click.
    EXPECT_TRUE(app->isCoordinatorReady());
    EXPECT_EQ(app->window().pages()->currentWidget(), app->contentView());
}

TEST_F(AppFixture, TheMenuBarHoldsTheProgramsMenuAndFile) {
    auto app = launch(false);
    QStringList menus;
    for (QAction* action : app->window().menuBar()->actions())
        menus << action->text();
    EXPECT_EQ(menus, QStringList({"Corvellan", "File"})) << "no empty View menu";
    // Separators are listed as "-", so the grouping of the items is compared along with their
    // texts and order.
    QStringList items;
    for (QAction* action : app->window().menuBar()->actions().first()->menu()->actions())
        items << (action->isSeparator() ? QString("-") : action->text());
    EXPECT_EQ(items, QStringList({"About Corvellan", "-", "Check for Updates...", "-", "Preferences...", "-",
                                  "Hide Corvellan", "-", "Quit Corvellan"}));
}

TEST_F(AppFixture, PreferencesBringsTheWindowBackOnTheSettingsTab) {
    auto app = launch(true);
    // The content view exists only after this check, and the tab can only be read from it.
    clock.advance(100);
    ASSERT_NE(app->contentView(), nullptr);
    app->window().hide();
    app->delegate().showPreferences();
    EXPECT_TRUE(app->window().isVisible());
    EXPECT_EQ(app->contentView()->selectedTab(), SidebarTab::localTranscription)
        << "Preferences opens Settings";
}

TEST_F(AppFixture, ClosingTheWindowKeepsTheProgramAndOpeningBringsItBack) {
    auto app = launch(false);
    app->window().close();
    EXPECT_FALSE(app->window().isVisible());
    ASSERT_TRUE(openMainWindowHandler());
    // The first call fetches the stored handler and the second runs it; the assertion before it
    // guards against calling an empty one.
    openMainWindowHandler()();
    EXPECT_TRUE(app->window().isVisible());
}

TEST_F(AppFixture, TheWindowComesBackWhereItWasMoved) {
    {
        // The inner scope destroys the first application before the second is built, so the place
        // can only come back through the stored defaults.
        auto app = launch(false);
        // Three quarters of it fit on the offscreen screen, so the place is kept.
        app->window().move(10, 20);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(defaults.stringValue("MainWindowFrame").isEmpty());
    EXPECT_EQ(defaults.stringValue("MainWindowPosition"), "{10, 20}");
    auto app = launch(false);
    EXPECT_EQ(app->window().pos(), QPoint(10, 20));
}

TEST_F(AppFixture, AStoredFrameOfAnotherSizeStillBringsTheWholeWindowOnTheScreen) {
    // The stored frame starts 50 left of the screen's last column and is 40 wide, so it fits. A
    // wider window put at the same x would show only 51 columns, which is why checking the stored
    // frame alone is not enough.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The stored frame is small and lies on the screen; the window at that place would not.
    defaults.setValue("MainWindowFrame",
                      QString("{{%1, %2}, {40, 40}}").arg(screen.right() - 50).arg(screen.top()));
    auto app = launch(false);
    const QRect window = app->window().frameGeometry();
    // As much of it as the screen can show, give or take the margin kept from the screen's edges.
    const int shownWidth =
        std::min(window.right(), screen.right()) - std::max(window.left(), screen.left()) + 1;
    // QRect::right() is the last column inside, hence the 1 added to shownWidth. The smaller of
    // the two widths is asked for because a window 1020 wide on a screen 800 wide can show 800 at
    // best.
    EXPECT_GE(shownWidth, std::min(window.width(), screen.width()) - WindowPlacement::screenMargin);
}

TEST_F(AppFixture, AWindowShownWithoutASpeechModelTakesAStoredOnboardingBack) {
    // Takes away the bundled models as well; launch() below removes the one in the user's folder.
    services_.modelSources().setBundleFolders({});
    defaults.setValue("HasCompletedOnboarding", true);
    defaults.setValue("UserForcedOnboardingCompletion", true);
    auto app = launch(false, true, true, false);
    ASSERT_TRUE(app->window().isVisible());
    // The fallback is true, so a key that was merely missing would fail: the flag has to be stored
    // as false.
    EXPECT_FALSE(defaults.boolValue("HasCompletedOnboarding", true));
    EXPECT_FALSE(defaults.boolValue("UserForcedOnboardingCompletion", true));
}

TEST_F(AppFixture, ADownloadCutShortByAKilledRunLeavesNoFileAfterTheNextStart) {
    // This has to be the folder launch() puts its model in, since the last check looks for that
    // model here.
    const QDir models(services_.modelSources().modelsDirectory());
    ASSERT_TRUE(models.mkpath("."));
    const QString leftover =
        models.filePath("." + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".download");
    QFile half(leftover);
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write(QByteArray(4096, 'w'));
    half.close();

    auto app = launch(false);
    EXPECT_FALSE(QFile::exists(leftover));
    // The clean-up must take the partial download only and leave a finished model alone.
    EXPECT_TRUE(QFile::exists(models.filePath("ggml-tiny.en.bin")));
}

} // namespace

TEST_F(AppFixture, WithoutATrayHidingOrClosingTheWindowSaysOnceHowToGetItBack) {
    bool tray = true;
    // Reads the local variable by reference, so the tray can vanish while the program runs. tray
    // is declared before app and therefore outlives it.
    trayAvailable = [&tray] { return tray; };
    auto app = launch(true);
    // A reference to the live list, so the later size checks see notices added after this line.
    const QList<DesktopNotice>& shown = services_.platform().desktopNotifications->shown;
    app->window().close();
    EXPECT_FALSE(app->window().isVisible());
    EXPECT_TRUE(shown.isEmpty()) << "a tray leads back to the window";

    tray = false; // the tray host went away
    // Hide (Ctrl+H) first, then the close button: the notice comes with the first of them, and only once.
    for (int i = 0; i < 2; ++i) {
        app->delegate().showMainWindow();
        QCoreApplication::processEvents();
        EXPECT_TRUE(app->window().isVisible());
        if (i == 0)
            app->delegate().hideApplication();
        else
            app->window().close();
        EXPECT_FALSE(app->window().isVisible());
        EXPECT_EQ(shown.size(), 1);
    }
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, AppDelegate::noTrayTitle);
    EXPECT_EQ(shown[0].body, AppDelegate::noTrayMessage);
}
