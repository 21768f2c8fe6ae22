/*
 * Checks the logic behind the welcome window without creating the window. Tables cover the static
 * functions for button titles, percentages and model detection. The other tests drive a
 * WelcomeFlow on fake devices, accessibility and clock and a local HTTP server, through its main
 * action, its permission refresh and changes to the fakes, until microphone, accessibility and
 * model are settled and the completion callback runs. Model checks, downloads and the delayed
 * completion need a running event loop, so the tests wait for them with qWaitFor.
 */
#include "onboarding/WelcomeFlow.h"

#include "capture/PermissionService.h"
#include "core/Notifications.h"
#include "models/ModelDownloader.h"
#include "models/ModelSources.h"
#include "models/WhisperModelCatalog.h"
#include "onboarding/OnboardingManager.h"
#include "platform/Icons.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/portal/DesktopPortal.h"
#include "platform/portal/PortalHotkeyRegistrar.h"
#include "platform/portal/PortalKeyEventPoster.h"
#include "support/FakeAccessibility.h"
#include "support/FakeAudioDeviceList.h"
#include "support/FakeClock.h"
#include "support/FakeHttpServer.h"
#include "support/PortalDouble.h"
#include "support/TestServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Flow = WelcomeFlow;
using P = WelcomeFlow::PermissionStatus;
using M = WelcomeFlow::ModelDownloadStatus;
using B = WelcomeFlow::ButtonState;

// Counts alerts instead of showing them, so no dialog opens during a test and the number of
// refusals told to the user can be checked.
class QuietPermissionService final : public PermissionService {
public:
    using PermissionService::PermissionService;
    int alerts = 0;

protected:
    void showAlert(Kind) override { ++alerts; }
};

// Creates the parent folders as well, so a caller can name a file in a folder that does not exist
// yet, as the Qwen rows below do. An existing file is cut and written anew. A failed assertion
// leaves only this function, not the test that called it.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("model");
}

TEST(WelcomeButton, TheTitleAndIconNameTheNextStep) {
    struct Case {
        B button;
        P microphone, accessibility;
        M model;
        const char* title;
        const char* icon;
    };
    // Several rows leave more than one step open to pin down which one wins. A request in progress
    // comes before everything, a running download before permissions that are still pending, and
    // the microphone before accessibility. With accessibility set to manual setup and the model
    // pending, the title still asks for accessibility first.
    const Case cases[] = {
        {B::requesting, P::granted, P::granted, M::completed, "Processing...", ""},
        {B::ready, P::pending, P::pending, M::downloading, "Downloading Transcription Model...", ""},
        {B::ready, P::denied, P::pending, M::completed, "Grant Microphone Access", "1.circle.fill"},
        {B::ready, P::granted, P::requiresManualSetup, M::pending, "Grant Accessibility Access",
         "2.circle.fill"},
        {B::complete, P::granted, P::granted, M::completed, "Get Started", ""},
        {B::ready, P::granted, P::granted, M::failed, "Retry Download", "arrow.clockwise"},
        {B::partial, P::granted, P::granted, M::pending, "Download Whisper Transcription Model",
         "3.circle.fill"},
        // Where nothing can allow pasting, that step is skipped.
        {B::ready, P::granted, P::unavailable, M::completed, "Get Started", ""},
    };
    for (const Case& c : cases) {
        const auto look = Flow::buttonLook(c.button, c.microphone, c.accessibility, c.model);
        EXPECT_EQ(look.title, c.title);
        EXPECT_EQ(look.icon, c.icon) << c.title;
        // A name without a picture would leave an empty space before the title.
        EXPECT_TRUE(look.icon.isEmpty() || Icons::contains(look.icon)) << c.icon;
    }
}

TEST(WelcomeProgress, PercentagesTruncateAndUnknownSizesShowNoNumber) {
    // Truncation keeps 100 for a finished download: 0.999 gives 99, not 100. A value above 1 is
    // held at 100, while negative, not-a-number and infinite values give no number at all, the
    // same as no progress.
    const std::pair<std::optional<double>, std::optional<int>> cases[] = {
        {0.0, 0},
        {0.4567, 45},
        {0.999, 99},
        {1.0, 100},
        {1.7, 100},
        {-1.0, std::nullopt},
        {NAN, std::nullopt},
        {INFINITY, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    // The -99 is only what a failure message prints for a row without progress. It takes no part
    // in the comparison.
    for (const auto& [progress, percent] : cases)
        EXPECT_EQ(Flow::percentage(progress), percent) << (progress ? *progress : -99);

    // A reply without a length reports a total of -1 and a fraction of 0: that is not 0 %.
    EXPECT_EQ(Flow::fractionOf(0.0, -1), std::nullopt);
    // A total of zero says as little about the size as -1 does, so even a fraction of 0.5 is
    // dropped.
    EXPECT_EQ(Flow::fractionOf(0.5, 0), std::nullopt);
    // With a known total the fraction is capped, so 2.0 becomes 1.0, while 0.25 below passes
    // through as it is.
    EXPECT_EQ(Flow::fractionOf(2.0, 10), 1.0);
    EXPECT_EQ(Flow::fractionOf(0.25, 100), 0.25);
}

TEST(WelcomeModels, AnyLocalModelOnDiskCounts) {
    TestServices services{AppServices::Layer::engines};
    // Without bundle folders, only what a row puts on disk can make a model present.
    services.modelSources().setBundleFolders({});
    // Each seed gets the three folders in the order models, moved, home and ignores those its row
    // does not need.
    struct Case {
        const char* name;
        std::function<void(const QString& models, const QString& moved, const QString& home)> seed;
        bool present;
    };
    const Case cases[] = {
        {"nothing", [](auto&, auto&, auto&) {}, false},
        {"the transducer folder only",
         [](const QString& models, auto&, auto&) { QDir(models).mkpath("parakeet-tdt-0.6b-v3-coreml"); },
         true},
        {"a Qwen int4 folder without its weights",
         [](auto&, auto&, const QString& home) { QDir(home).mkpath("qwen3-asr-int4"); }, false},
        {"Qwen int8 weights, which no engine here runs",
         [](auto&, auto&, const QString& home) { touch(home + "/qwen3-asr-int8/model.safetensors"); }, false},
        {"a whisper file in the moved models folder",
         [](auto&, const QString& moved, auto&) { touch(moved + "/ggml-base.bin"); }, true},
        {"Qwen weights in the moved folder are not looked for there",
         [](auto&, const QString& moved, auto&) { touch(moved + "/qwen3-asr-int8/model.safetensors"); },
         false},
    };
    for (const Case& c : cases) {
        // New folders for every row, so that a file seeded by one cannot make a later one pass.
        QTemporaryDir models, moved, home;
        // The downloader's own folder is empty; the storage configuration names another one.
        services.modelSources().setModelsDirectory(models.path());
        c.seed(models.path(), moved.path(), home.path());
        // The row's name chooses the folder that is searched: a name containing "moved" searches
        // the moved folder, any other the models folder. Rewording a name can therefore change
        // what its row tests.
        const QString searched = QString(c.name).contains("moved") ? moved.path() : models.path();
        EXPECT_EQ(Flow::isModelPresent(services.modelSources(), searched, home.path()), c.present) << c.name;
    }
}

// Holds the fakes, the folders and the counters that the flow's callbacks write to. The permission
// service is built from devices, accessibility and clock, so it has to stay declared after them.
// It is then also destroyed before them.
struct WelcomeFlowFixture : ::testing::Test {
    TestServices services{AppServices::Layer::engines};
    FakeAudioDeviceList devices;
    FakeAccessibility accessibility;
    FakeClock clock;
    QuietPermissionService permissions{devices, accessibility, clock};
    QTemporaryDir models, home;
    FakeHttpServer hub;
    int completions = 0;
    int selections = 0;
    bool selectable = true; // whether the program can make a model on disk the one in use
    bool updates = true;
    // Records each value the flow writes to the update setting, so an unwanted write shows up even
    // if it would not change the value.
    QList<bool> updateWrites;

    void SetUp() override {
        // One microphone is present by default. A test about a refusal clears the list first.
        devices.devices = {AudioInputDevice{"mic", "Microphone"}};
        services.modelSources().setModelsDirectory(models.path());
        services.modelSources().setBundleFolders({});
        // Must come before anything reads the model catalogue, since the download URLs are built
        // from this address.
        services.modelSources().setHubBaseURL(hub.url("/hub").toString());
    }

    // The callbacks read the fixture's fields when they are called, so a test can change updates,
    // selectable or the folder's content after the flow exists. They capture this, so the flow
    // must not outlive the fixture. Without askDesktop the flow gets an empty function, and the
    // accessibility step depends on the permission service alone.
    std::unique_ptr<Flow> make(bool unavailable = false, bool packageManager = false,
                               decltype(Flow::Services::askDesktopConsent) askDesktop = {}) {
        return std::make_unique<Flow>(
            Flow::Services{permissions, services.downloader(), services.modelSources(), &devices,
                           [this] { return updates; }, [this](bool on) { updateWrites << on; },
                           [this] { return models.path(); }, home.path(), unavailable, packageManager,
                           [this] {
                               // Counts every attempt to select a model, including those that
                               // selectable then refuses. Tests use it to see that the flow has
                               // tried.
                               ++selections;
                               return selectable;
                           },
                           std::move(askDesktop)},
            [this] { ++completions; });
    }

    // Uses the folder that is set both for the downloader and in the flow's services.
    void seedModel() { touch(models.filePath("ggml-base.bin")); }
};

TEST_F(WelcomeFlowFixture, WithEverythingInPlaceItCompletesOnlyAfterAnActivationOnce) {
    seedModel();
    updates = false;
    auto flow = make();
    flow->handleAppear();
    EXPECT_FALSE(flow->autoUpdatesEnabled()); // read from the updater, not written back
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow->modelDownloadStatus() == M::completed; }, 3000));
    EXPECT_EQ(flow->microphoneStatus(), P::pending); // the appearance asks nothing
    // Longer than the one second that a completion is delayed by, so a completion started by the
    // appearance alone would have shown up.
    QTest::qWait(1200);
    EXPECT_EQ(completions, 0);

    flow->refreshPermissions(); // the program became active
    EXPECT_EQ(flow->buttonState(), B::complete);
    flow->refreshPermissions();  // a second activation within the second
    // The press completes at once, without waiting for the delay that the first activation
    // started, so the count is already 1 on the next line.
    flow->handlePrimaryAction(); // and a press on "Get Started"
    EXPECT_EQ(completions, 1);
    // Gives the delayed completion time to fire as well. The count must stay at 1 although two
    // activations and a press all asked for it.
    QTest::qWait(1300);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(updateWrites.isEmpty());
}

TEST_F(WelcomeFlowFixture, TwoPressesGrantBothPermissionsAndCompleteASecondLater) {
    seedModel();
    auto flow = make();
    flow->checkExistingModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow->modelDownloadStatus() == M::completed; }, 3000));
    flow->handlePrimaryAction();
    EXPECT_EQ(flow->microphoneStatus(), P::granted);
    // One press settles one step only. Accessibility is already available in the fake, yet it
    // stays pending until the next press.
    EXPECT_EQ(flow->accessibilityStatus(), P::pending);
    flow->handlePrimaryAction();
    EXPECT_EQ(flow->accessibilityStatus(), P::granted);
    // Directly after the last grant nothing has completed yet. The callback follows after the
    // delay, which the wait below covers.
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return completions == 1; }, 3000));
}

TEST_F(WelcomeFlowFixture, ARefusedMicrophoneIsAskedAgainAndAGrantedOneIsNeverTakenBack) {
    seedModel();
    // With no input device the microphone request is refused, and each refused press shows one
    // alert.
    devices.devices.clear();
    auto flow = make();
    flow->handlePrimaryAction();
    EXPECT_EQ(flow->microphoneStatus(), P::denied);
    EXPECT_EQ(permissions.alerts, 1);
    EXPECT_EQ(flow->buttonState(), B::ready);
    flow->handlePrimaryAction();
    EXPECT_EQ(permissions.alerts, 2);

    // Plugging one in counts at once, without a press.
    devices.change({AudioInputDevice{"usb", "Headset"}}, "usb");
    EXPECT_EQ(flow->microphoneStatus(), P::granted);
    // The device change makes the flow read both permissions again, so accessibility is granted
    // too, without having been pressed for.
    EXPECT_EQ(flow->accessibilityStatus(), P::granted);
    // Both grounds for the grants are taken away and a refresh is forced. The statuses must stay,
    // because a step once granted is not reopened during the flow.
    devices.change({}, {});
    accessibility.trusted = false;
    flow->refreshPermissions();
    EXPECT_EQ(flow->microphoneStatus(), P::granted);
    EXPECT_EQ(flow->accessibilityStatus(), P::granted);
}

TEST_F(WelcomeFlowFixture, InAWaylandOnlySessionPastingIsNotAskedFor) {
    seedModel();
    accessibility.trusted = false;
    auto flow = make(true);
    // The status is set from the start, before a press or a refresh.
    EXPECT_EQ(flow->accessibilityStatus(), P::unavailable);
    flow->checkExistingModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow->modelDownloadStatus() == M::completed; }, 3000));
    flow->handlePrimaryAction(); // the microphone
    EXPECT_EQ(flow->accessibilityStatus(), P::unavailable);
    // The microphone and the model are enough here: an unavailable step counts as settled and does
    // not hold up the completion.
    EXPECT_TRUE(QTest::qWaitFor([&] { return completions == 1; }, 3000));

    // Onboarding is not taken back for it either.
    OnboardingManager manager(UserDefaults::shared(),
                              {[] { return true; }, [] { return false; }, [] { return true; },
                               [] { return true; }, [] { return true; }});
    EXPECT_FALSE(manager.checkAllComponents());
}

// Where the desktop's portal asks, only its answer grants the step; a refusal is told in words and asked
// again only when the user presses.
TEST_F(WelcomeFlowFixture, ARefusedDesktopConsentIsToldAndAskedAgainOnlyOnAPress) {
    // Each row names the portal method that refuses and words the user must be told, so that a
    // refusal to type and a refused shortcut are not mixed up.
    const std::pair<const char*, const char*> refusals[] = {
        {"Start", "type into other windows"},
        {"BindShortcuts", "dictation shortcut"},
    };
    seedModel();
    for (const auto& [method, words] : refusals) {
        SCOPED_TRACE(method);
        // A new bus and portal for each row, so that the calls counted below belong to this row
        // alone.
        PortalOnPrivateBus desktop;
        ASSERT_TRUE(desktop.start());
        desktop.portal->setResponse(QString::fromLatin1(method), DesktopPortal::cancelled);
        // The settings file is named after the method, which keeps anything stored in the first
        // row out of the second.
        UserDefaults defaults{models.filePath(QStringLiteral("portal-%1.conf").arg(method))};
        PortalKeyEventPoster keys(defaults, *desktop.program, 2);
        PortalHotkeyRegistrar hotkeys(defaults, *desktop.program);
        hotkeys.setShortcut(QStringLiteral("holdToRecord"), KeyCombination{Qt::Key_D, Qt::ControlModifier});
        ASSERT_TRUE(hotkeys.enable({QStringLiteral("holdToRecord")}));
        // The counter belongs to the fixture and still holds the completion of the row before.
        completions = 0;
        // The callback holds keys and hotkeys by reference. Both are declared before the flow in
        // this scope, so the flow is destroyed first.
        auto flow = make(false, false, [&](std::function<void(std::optional<QString>)> done) {
            PermissionService::requestDesktopConsent(keys, hotkeys, std::move(done));
        });
        flow->checkExistingModel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return flow->modelDownloadStatus() == M::completed; }, 3000));
        flow->handlePrimaryAction(); // the microphone
        flow->refreshPermissions();  // keys can be sent in principle: that grants nothing here
        EXPECT_EQ(flow->accessibilityStatus(), P::pending);

        flow->handlePrimaryAction();
        // The answer arrives over the bus, so the status changes only while the event loop runs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return flow->accessibilityStatus() == P::denied; }, 5000));
        EXPECT_TRUE(flow->consentRefusal().contains(QString::fromLatin1(words)))
            << flow->consentRefusal().toStdString();
        const auto look = Flow::buttonLook(flow->buttonState(), flow->microphoneStatus(),
                                           flow->accessibilityStatus(), flow->modelDownloadStatus(), true);
        EXPECT_EQ(look.title, QStringLiteral("Ask Again"));
        // Counted before the refresh, so the asked + 1 further down proves two things together:
        // the refresh sent no request, and the second press sent exactly one.
        const qsizetype asked = desktop.portal->callsOf(QString::fromLatin1(method)).size();
        flow->refreshPermissions();
        EXPECT_EQ(flow->accessibilityStatus(), P::denied);

        // Zero is the portal's response code for success, so the next press can be granted.
        desktop.portal->setResponse({}, 0);
        flow->handlePrimaryAction();
        ASSERT_TRUE(QTest::qWaitFor([&] { return flow->accessibilityStatus() == P::granted; }, 5000));
        EXPECT_EQ(desktop.portal->callsOf(QString::fromLatin1(method)).size(), asked + 1);
        EXPECT_TRUE(flow->consentRefusal().isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return completions == 1; }, 3000));
    }
}

TEST_F(WelcomeFlowFixture, WithoutAModelTheDefaultDownloadsAndALateFailureChangesNothing) {
    ASSERT_TRUE(WhisperModelCatalog::defaultModel(services.modelSources())
                    ->downloadURL.startsWith(hub.url("/hub").toString()))
        << "the catalogue must be built after the hub moved to the test server";
    // No Content-Length: the size is unknown until the end, which waits until the test has looked.
    hub.setHandler([](const FakeHttpRequest&) {
        FakeHttpReply reply;
        reply.withoutLength = true;
        reply.holdMidBody = true;
        reply.body = QByteArray(8 * 1024 * 1024, 'm');
        return reply;
    });
    auto flow = make();
    // Latched from the changed signal, so one sight of a download without progress is enough,
    // however soon it passes. It is connected before the model check starts, or the first change
    // could be missed.
    bool sawUnknownSize = false;
    QObject::connect(flow.get(), &Flow::changed, [&] {
        sawUnknownSize |= flow->modelDownloadStatus() == M::downloading && !flow->downloadProgress();
    });
    flow->checkExistingModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow->modelDownloadStatus() == M::downloading; }, 3000));
    // While the download runs, the main button has nothing to offer and is disabled.
    EXPECT_FALSE(flow->isPrimaryEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sawUnknownSize; }, 10000))
        << "a reply without a length showed a number";
    // The held half is sent only after the unknown size was seen. Sent sooner, the download could
    // end first and the check above would have nothing to see.
    hub.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow->modelDownloadStatus() == M::completed; }, 20000));
    EXPECT_TRUE(QFile::exists(models.filePath("ggml-medium.bin")));

    // The failure names the same model that was just downloaded, so the flow cannot pass it over
    // as belonging to another one. A completed download must still stand.
    NotificationCenter::shared().post(Notifications::modelDownloadFailed, nullptr,
                                      {{NotificationKeys::modelId, Flow::defaultModelId()}});
    EXPECT_EQ(flow->modelDownloadStatus(), M::completed);
}

TEST_F(WelcomeFlowFixture, AFailingSourceOffersARetryThatWorks) {
    hub.setDefaultReply(FakeHttpReply::text(500, "down"));
    auto flow = make();
    flow->startDefaultModelDownload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow->modelDownloadStatus() == M::failed; }, 20000));
    EXPECT_EQ(flow->failureReason(), "The server answered with HTTP status 500.");
    // The permissions are given as granted by hand because this flow has not asked for them. With
    // its own statuses the title would name the microphone step instead.
    EXPECT_EQ(
        Flow::buttonLook(flow->buttonState(), P::granted, P::granted, flow->modelDownloadStatus()).title,
        "Retry Download");

    hub.setHandler([](const FakeHttpRequest&) { return FakeHttpReply::text(200, QByteArray(1000, 'm')); });
    flow->startDefaultModelDownload();
    // Read straight after the call, before any event is processed: the failed state is left at
    // once, so the button does not offer a retry while one is running.
    EXPECT_EQ(flow->modelDownloadStatus(), M::downloading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow->modelDownloadStatus() == M::completed; }, 20000));
    // A finished download ends at exactly 1.0, and the reason of the earlier failure is cleared
    // along with it.
    EXPECT_EQ(flow->downloadProgress(), 1.0);
    EXPECT_TRUE(flow->failureReason().isEmpty());
    EXPECT_GE(selections, 1) << "the downloaded model was not made the one in use";
}

TEST_F(WelcomeFlowFixture, AfterAFailureAModelFilePlacedInTheFolderIsTakenWithoutAPress) {
    hub.setDefaultReply(FakeHttpReply::text(503, "busy"));
    auto flow = make();
    flow->startDefaultModelDownload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow->modelDownloadStatus() == M::failed; }, 20000));
    const QStringList accepted = flow->acceptedFileNames();
    ASSERT_FALSE(accepted.isEmpty());
    // The default model's file name comes first in the list. The last name is used below as the
    // file that cannot be selected.
    EXPECT_EQ(accepted.first(), "ggml-medium.bin");
    EXPECT_FALSE(accepted.join(' ').contains("qwen")) << accepted.join(' ').toStdString();

    // A file the program cannot make its model is not "ready".
    selectable = false;
    touch(models.filePath(accepted.last()));
    // Waits until the flow has tried to select the file. Checking for failed without this would
    // pass even if the new file had not been noticed yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return selections > 0; }, 5000));
    EXPECT_EQ(flow->modelDownloadStatus(), M::failed);

    // Set before the next file appears, so that the attempt which this file sets off can succeed.
    selectable = true;
    touch(models.filePath(accepted.first()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow->modelDownloadStatus() == M::completed; }, 5000));
    EXPECT_TRUE(flow->failureReason().isEmpty());
}

TEST_F(WelcomeFlowFixture, AModelOnDiskThatCannotBeSelectedIsNotReadyAndTheDefaultDownloads) {
    seedModel();
    selectable = false;
    // The 404 gives the download a visible end: its message proves that the flow went on to fetch
    // the default model although a file was on disk.
    hub.setDefaultReply(FakeHttpReply::text(404, "gone"));
    auto flow = make();
    flow->checkExistingModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow->modelDownloadStatus() == M::failed; }, 20000));
    EXPECT_EQ(flow->failureReason(), "The server answered with HTTP status 404.");
}

TEST_F(WelcomeFlowFixture, TheUpdatesSwitchSaysWhatTheProgramDoes) {
    auto fed = make();
    fed->handleAppear();
    EXPECT_EQ(fed->autoUpdatesText(), "Corvellan checks for a new version at each start");
    fed->handleAutoUpdatesChange(false);
    EXPECT_EQ(fed->autoUpdatesText(), "You'll need to check for updates manually");
    // The package manager text is there right after construction, without an appearance or a
    // change of the switch.
    auto packaged = make(false, true);
    EXPECT_EQ(packaged->autoUpdatesText(), "Updates come through your package manager");
}

} // namespace
