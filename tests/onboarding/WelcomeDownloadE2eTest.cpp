// The welcome window on the desktop without a model: it downloads the default one from the hub by itself,
// shows a busy bar while the size is unknown, and offers a retry that works when the hub fails.
#include "onboarding/WelcomeView.h"

#include "capture/PermissionService.h"
#include "models/ModelDownloader.h"
#include "models/ModelSources.h"
#include "models/WhisperModelCatalog.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"
#include "ui/AILoadingSpinner.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the real window against a local HTTP server and temporary folders, so a download goes
// through the downloader and ends in a file the test can look for.
struct WelcomeDownload : ::testing::Test {
    TestServices services{AppServices::Layer::capture};
    QTemporaryDir models, home;
    FakeHttpServer hub;

    // The hub address has to be set before the default model is looked up, because its download
    // URL is made from that address. The assertion stops the test before a wrong URL could send a
    // download to the real hub.
    void SetUp() override {
        services.modelSources().setModelsDirectory(models.path());
        services.modelSources().setBundleFolders({});
        services.modelSources().setHubBaseURL(hub.url("/hub").toString());
        ASSERT_TRUE(WhisperModelCatalog::defaultModel(services.modelSources())
                        ->downloadURL.startsWith(hub.url("/hub").toString()));
    }

    // The window gets no device list and an empty completion callback, so these tests watch only
    // what it shows. The models folder is handed over as a function that reads the fixture's
    // directory when called. The window is returned already visible, and showing it is what starts
    // the download.
    std::unique_ptr<WelcomeView> show() {
        auto view = std::make_unique<WelcomeView>(WelcomeFlow::Services{services.permissions(),
                                                                        services.downloader(),
                                                                        services.modelSources(),
                                                                        nullptr,
                                                                        {},
                                                                        {},
                                                                        [this] { return models.path(); },
                                                                        home.path(),
                                                                        false,
                                                                        false,
                                                                        {},
                                                                        {}},
                                                  [] {});
        view->resize(WelcomeView::contentSize);
        view->show();
        return view;
    }

    static bool showsLabel(const QWidget& view, const QString& text) {
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            // Hidden labels are passed over, since a text may exist in a part of the window that
            // is not on show. The text must match in full.
            if (label->isVisible() && label->text() == text)
                return true;
        }
        return false;
    }

    // Gives the first visible button with exactly this accessible name, or null if there is none
    // yet, so it can be polled. The view keeps ownership of the button.
    static QAbstractButton* shownButton(const QWidget& view, const QString& name) {
        for (QAbstractButton* button : view.findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->accessibleName() == name)
                return button;
        }
        return nullptr;
    }
};

TEST_F(WelcomeDownload, AReplyWithoutALengthShowsABusyBarThenTheModelIsReady) {
    FakeHttpReply reply;
    reply.withoutLength = true;
    reply.body = QByteArray(8 * 1024 * 1024, 'm');
    reply.holdMidBody = true; // half the model, then nothing until the bar has been seen
    hub.setDefaultReply(reply);
    auto view = show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return showsLabel(*view, "Downloading transcription model..."); }, 5000));
    // The bar and the spinner below are looked up once and used through raw pointers, so both must
    // be read while the view is alive.
    auto* bar = view->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    // Busy while the size is unknown, with no number under it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->isVisible() && bar->maximum() == 0; }, 10000));
    // An unknown size must not be shown as zero percent, which would look like a download that is
    // stuck.
    EXPECT_FALSE(showsLabel(*view, "Downloading: 0%"));
    EXPECT_EQ(view->primaryButton()->accessibleName(), "Downloading Transcription Model...");
    EXPECT_FALSE(view->primaryButton()->isEnabled());
    const auto* spinner = view->primaryButton()->findChild<AILoadingSpinner*>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible()) << "the busy main button shows no spinner";
    // Only now may the second half be sent. Released earlier, the download could finish before the
    // busy state was looked at.
    hub.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsLabel(*view, "Model Ready"); }, 20000));
    // Nobody has pressed anything, so with the model in place the microphone is the first step
    // still open.
    EXPECT_EQ(view->primaryButton()->accessibleName(), "Grant Microphone Access");
    EXPECT_FALSE(spinner->isVisible());
}

TEST_F(WelcomeDownload, AFailingHubOffersARetryThatWorks) {
    hub.setDefaultReply(FakeHttpReply::text(503, "unavailable"));
    auto view = show();
    QAbstractButton* retry = nullptr;
    // The assignment inside the condition keeps the button that ended the wait, so the click below
    // needs no second search.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (retry = shownButton(*view, "Retry Download")) != nullptr; }, 20000));
    EXPECT_TRUE(showsLabel(*view, "Download failed"));
    EXPECT_TRUE(showsLabel(*view, "The server answered with HTTP status 503."));

    // The new reply must be in place before the click, or the retry would meet the 503 again.
    hub.setDefaultReply(FakeHttpReply::text(200, QByteArray(4096, 'm')));
    retry->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsLabel(*view, "Model Ready"); }, 20000));
    // The label alone would not prove a download, so the file is looked for under the default
    // model's name.
    EXPECT_TRUE(QFile::exists(models.filePath("ggml-medium.bin")));
}

} // namespace
