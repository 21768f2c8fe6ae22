// The Models page: its list, the select action and its key check, downloads, deletions and the storage
// figure, with the downloads and the clock under the test's control.
#include "models/CatalogueEntries.h"
#include "models/FakeModelDownloads.h"
#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
#include "support/TestServices.h"

#include "core/Notifications.h"
#include "models/ModelCatalogueStore.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelManager.h"
#include "models/UnifiedModelRegistry.h"
#include "models/views/ModelManagementView.h"
#include "models/views/ModelStorage.h"
#include "models/views/ModelViewWidgets.h"
#include "models/views/UnifiedModelCard.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "transcription/LocalTranscriptionCoordinator.h"
#include "transcription/WhisperService.h"
#include "ui/SymbolButton.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs a real ModelManagementView on the engine-layer services, handing it fake downloads and a
// fake clock through ModelPageServices. A test usually puts model files in the models folder,
// builds a page, calls it or clicks its buttons, then checks the page, the manager's selection and
// the calls the fake recorded. Two kinds of time are in play: the fake clock moves only when a
// test advances it and drives the download poll and the progress figure, while QTest waits run the
// real event loop for selections, key lookups and storage counts. Files added once a page exists
// need a refresh or a recount before the page is asked about them.
void writeFile(const QString& path, qint64 bytes) {
    // Opening a QFile creates no folders, so the parent is made first; this is what lets
    // "parakeet/model.bin" be written in one call.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file gets exactly this many bytes, which the storage tests add up. It is closed when the
    // QFile goes out of scope.
    file.write(QByteArray(bytes, 'x'));
}

// Searches all descendants and matches either the shown text or the accessible name, so a button
// without text, such as "Cancel download", is found the same way as "Cloud". The first match wins,
// and null comes back when there is none.
QAbstractButton* buttonIn(QWidget* parent, const QString& text) {
    for (QAbstractButton* button : parent->findChildren<QAbstractButton*>()) {
        if (button->text() == text || button->accessibleName() == text)
            return button;
    }
    return nullptr;
}

// Member order matters: downloads_ is built from services_.modelSources(), so services_ has to
// come first. A page is a local of its test, so it is destroyed before TearDown runs and before
// the clock and services it was given.
class ModelManagementViewTest : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::engines};
    FakeClock clock_;
    std::shared_ptr<FakeModelDownloads> downloads_ =
        std::make_shared<FakeModelDownloads>(services_.modelSources());
    QString models_;
    QTemporaryDir qwen3Cache_;
    // Read by the page's cache getter at each call, so a test can switch it on while the page is
    // open and the next count takes in the extra folder. While it is false the getter returns an
    // empty path.
    bool hasQwen3Cache_ = false;

    void SetUp() override {
        services_.modelSources().setBundleFolders({});
        models_ = services_.modelSources().modelsDirectory();
        ASSERT_TRUE(QDir().mkpath(models_));
        // Awaited once the folder exists, so the manager has finished starting before a test
        // builds its page.
        awaitResult(services_.modelManager().startup());
    }
    void TearDown() override {
        QTest::qWait(100); // a selection's preload is queued on this thread
        // Waits for the preload to end before the services are destroyed. The pause above has to
        // come first, because it lets the event loop run the queued call.
        awaitResult(services_.whisper().preloadModel());
    }

    // Each call gives a fresh page over the same services. The defaults and the notification
    // centre are process-wide, so a value written for one page is still there for the next, and a
    // test that depends on a setting writes it first.
    std::unique_ptr<ModelManagementView> makePage() {
        auto page = std::make_unique<ModelManagementView>(ModelPageServices{
            services_.modelManager(), downloads_, services_.modelCatalogue(), services_.keychain(),
            UserDefaults::shared(), NotificationCenter::shared(), clock_, [this] { return models_; },
            [this] { return hasQwen3Cache_ ? qwen3Cache_.path() : QString(); }});
        page->resize(900, 700);
        // Shown because tests ask isVisible of alerts and delete buttons, and Qt reports a child
        // as not visible while its window is hidden.
        page->show();
        return page;
    }

    // The default of 5 bytes gives small sums: two installed models make 10, and deleting one
    // leaves 5.
    void install(const char* fileName, qint64 bytes = 5) {
        writeFile(QDir(models_).filePath(fileName), bytes);
    }
    // Gives nullopt when nothing is selected, so "no selection" can be compared directly with an
    // expected value.
    std::optional<QString> selectedName() const {
        const auto selected = services_.modelManager().selectedModel();
        return selected ? std::optional<QString>(selected->modelId) : std::nullopt;
    }
    // Gives the event loop a short real-time run before a test checks that nothing happened.
    static void settle() { QTest::qWait(50); }
};

TEST_F(ModelManagementViewTest, listsOneCategoryInCatalogueOrder) {
    auto page = makePage();
    // Reads the cards again at each call, since a change of category changes which ones the page
    // lists.
    const auto names = [&] {
        QStringList listed;
        for (UnifiedModelCard* card : page->cards())
            listed << card->model().modelId;
        return listed;
    };
    // The expected lists come from the manager, split by type with their order kept, so a new
    // catalogue entry needs no edit here.
    QStringList local, cloud;
    for (const UnifiedModel& model : services_.modelManager().availableModels())
        (model.type == UnifiedModelType::local ? local : cloud) << model.modelId;
    EXPECT_EQ(page->selectedCategory(), UnifiedModelType::local);
    EXPECT_EQ(names(), local);

    // Switching category is only a view change: it must neither alter the selection nor start a
    // download.
    const auto before = selectedName();
    buttonIn(page.get(), "Cloud")->click();
    EXPECT_EQ(names(), cloud);
    EXPECT_EQ(selectedName(), before);
    EXPECT_TRUE(page->downloadingModels().isEmpty());
}

// Which choices the page hands on, and what it announces afterwards.
TEST_F(ModelManagementViewTest, theKeyCheckAndTheManagerDecideWhatIsAnnounced) {
    // storeKey and verify set the scene; alert and selected are the expected outcome. enabled is
    // the local mode expected after a selection, and its opposite is the starting value.
    struct Case {
        const char* what;
        const char* modelId;
        bool storeKey, verify;
        bool alert, selected, enabled;
    };
    // The first two rows separate the conditions for a cloud model. A verified flag without a key
    // raises the alert, while a key without the flag is passed over with neither alert nor
    // selection. Local models need no key but must be on disk: ggml-small is installed below,
    // ggml-medium is not.
    const Case cases[] = {
        {"no stored key", "whisper-large-v3-turbo", false, true, true, false, false},
        {"a key that was never verified", "whisper-large-v3-turbo", true, false, false, false, false},
        {"a verified key", "whisper-large-v3-turbo", true, true, false, true, false},
        {"a downloaded local model", "ggml-small", false, false, false, true, true},
        {"a local model not on disk", "ggml-medium", false, false, false, false, false},
    };
    install("ggml-small.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Selection, key and defaults outlive each round's page, so they are reset here; otherwise
        // the model chosen in the third row would still be selected in the fourth.
        awaitResult(services_.modelManager().selectModel(std::nullopt));
        services_.keychain().deleteAPIKey("groq");
        UserDefaults::shared().setValue("corvellan_provider_verified_groq", c.verify);
        if (c.storeKey) {
            ASSERT_TRUE(services_.keychain().setAPIKey("groq", "gsk-test"));
        }
        // Starts from the opposite of the expected value, so a selection has to flip it. The
        // verified cloud model starts with local mode on and must end with it off; ggml-small
        // starts with it off and must end with it on.
        UserDefaults::shared().setValue("LocalTranscriptionEnabled", !c.enabled);
        services_.localCoordinator().setLocalModeEnabled(!c.enabled);
        auto page = makePage();
        NotificationRecorder recorder;
        const UnifiedModel model = unifiedEntry(services_.modelSources(), c.modelId);

        page->selectModel(model);
        // Fetches the pointer at each poll because the alert does not exist until the key lookup
        // has answered.
        const auto alertShown = [&] {
            return page->missingKeyAlert() != nullptr && page->missingKeyAlert()->isVisible();
        };
        // The keyring answers on its own thread: wait for what should happen, or a while for what should not.
        if (c.alert) {
            EXPECT_TRUE(QTest::qWaitFor(alertShown, 5000));
        } else if (c.selected) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return selectedName() == model.modelId; }, 5000));
        } else {
            QTest::qWait(500);
        }
        QTest::qWait(50); // the announcement follows the choice

        EXPECT_EQ(alertShown(), c.alert);
        EXPECT_EQ(selectedName(), c.selected ? std::optional<QString>(model.modelId) : std::nullopt);
        if (c.selected) {
            EXPECT_EQ(UserDefaults::shared().boolValue("LocalTranscriptionEnabled"), c.enabled);
        } else {
            // A refused or unchecked model changes no switch and no setting.
            EXPECT_EQ(UserDefaults::shared().boolValue("LocalTranscriptionEnabled"), !c.enabled);
            EXPECT_EQ(services_.localCoordinator().isLocalModeEnabled(), !c.enabled);
        }
    }
}

TEST_F(ModelManagementViewTest, theMissingKeyAlertNamesTheProviderAndConfigureOpensItsPage) {
    auto page = makePage();
    page->selectModel(unifiedEntry(services_.modelSources(), "nova-3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->missingKeyAlert() != nullptr; }, 2000));
    QMessageBox* alert = page->missingKeyAlert();
    EXPECT_EQ(alert->text(), "Missing API Key");
    EXPECT_EQ(alert->informativeText(),
              "To use this model, you need to add your API Key for Deepgram in Settings > Providers.");
    buttonIn(alert, "Configure")->click();
    // Configure leaves its target in two defaults. The provider is stored by its id, "deepgram",
    // while the alert's text uses the display name, "Deepgram".
    EXPECT_EQ(UserDefaults::shared().stringValue("pendingSettingsTab"), "providers");
    EXPECT_EQ(UserDefaults::shared().stringValue("pendingProviderSelection"), "deepgram");
    // Without a provider to name, the message falls back to a general sentence.
    EXPECT_EQ(ModelManagementView::missingKeyMessage(std::nullopt),
              "You need to configure the API Key for this provider in Settings.");
}

TEST_F(ModelManagementViewTest, aDownloadRunsOnceAndSelectsItsModelWhenItsFileArrives) {
    auto page = makePage();
    const UnifiedModel small = unifiedEntry(services_.modelSources(), "ggml-small");
    UnifiedModelCard* card = page->card(small.name);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->actionButton()->text(), "Download Model");

    // Two clicks and a direct call ask for the same model; the request already under way absorbs
    // the other two, so the fake records one start.
    card->actionButton()->click();
    card->actionButton()->click();
    page->downloadModel(small);
    EXPECT_EQ(downloads_->started.size(), 1);
    EXPECT_TRUE(page->isModelDownloading(small));
    EXPECT_TRUE(card->isDownloading());

    downloads_->finish(downloads_->started.first(), true);
    // Finishing in the fake does not notify the page. It finds out at its next poll, so the clock
    // has to move by one poll interval.
    clock_.advance(ModelManagementView::downloadPollMs);
    EXPECT_FALSE(page->isModelDownloading(small));
    // The download mark goes during the poll, but the selection completes later on the event loop
    // and has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([this] { return selectedName() == "ggml-small"; }, 2000));
    // Looked up again, as the earlier pointer need not survive an update of the list.
    card = page->card(small.name);
    EXPECT_EQ(card->actionButton()->text(), "Selected");
    EXPECT_FALSE(card->actionButton()->isEnabled());
}

TEST_F(ModelManagementViewTest, aModelAlreadyOnDiskIsSelectedWithoutWaiting) {
    install("ggml-small.bin");
    auto page = makePage();
    page->downloadModel(unifiedEntry(services_.modelSources(), "ggml-small"));
    EXPECT_FALSE(page->isModelDownloading(unifiedEntry(services_.modelSources(), "ggml-small")));
    // No timer on the fake clock means that no download poll was started for a file already
    // present.
    EXPECT_EQ(clock_.activeTimerCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return selectedName() == "ggml-small"; }, 2000));
}

TEST_F(ModelManagementViewTest, aCancelledDownloadIsUnmarkedWithinHalfASecondAndSelectsNothing) {
    auto page = makePage();
    const UnifiedModel small = unifiedEntry(services_.modelSources(), "ggml-small");
    const auto before = selectedName();
    page->downloadModel(small);
    UnifiedModelCard* card = page->card(small.name);
    // Progress is keyed by the text form of the model's id, the same key that cancelling reports
    // below.
    downloads_->progress.insert(StoredValue::uuidText(small.id), 0.3);
    // One interval lets the card read the new value, and the animation time then lets the label
    // reach it: 0.3 becomes "30%".
    clock_.advance(UnifiedModelCard::progressIntervalMs + UnifiedModelCard::progressAnimationMs);
    EXPECT_EQ(card->percentLabel()->text(), "30%");

    buttonIn(card, "Cancel download")->click();
    EXPECT_EQ(downloads_->cancelled, QStringList{StoredValue::uuidText(small.id)});
    // Cancelling resets the figure at once, but the download mark belongs to the page and stays
    // until the poll below.
    EXPECT_EQ(card->percentLabel()->text(), "0%");
    EXPECT_TRUE(card->isDownloading()); // until the page learns of it

    clock_.advance(ModelManagementView::downloadPollMs);
    settle();
    EXPECT_FALSE(page->isModelDownloading(small));
    EXPECT_EQ(page->card(small.name)->actionButton()->text(), "Download Model");
    EXPECT_EQ(selectedName(), before);
}

TEST_F(ModelManagementViewTest, qwen3WithoutAnEngineSaysSoInsteadOfTurningBackSilently) {
    auto page = makePage();
    const UnifiedModel qwen3 = unifiedEntry(services_.modelSources(), "qwen3-asr-base");
    page->downloadModel(qwen3);
    // The second request must not start another load while the first is running.
    page->downloadModel(qwen3);
    EXPECT_EQ(downloads_->qwen3Loads, 1);
    EXPECT_TRUE(page->isModelDownloading(qwen3));
    page->refreshModels(); // the fetch runs outside the downloader and keeps its mark
    EXPECT_TRUE(page->isModelDownloading(qwen3));

    // This fetch reports its end through a future and not through the poll, so the clock is not
    // advanced; a text in the result means that it failed.
    downloads_->endQwen3(QStringLiteral("not available on this system"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->unavailableAlert() != nullptr; }, 2000));
    EXPECT_EQ(page->unavailableAlert()->informativeText(), "This model is not available on this system.");
    EXPECT_FALSE(page->isModelDownloading(qwen3));
}

TEST_F(ModelManagementViewTest, deletionKeepsTheSelectedAndTheLastDownloadedModel) {
    install("ggml-small.bin");
    auto page = makePage();
    const UnifiedModel small = unifiedEntry(services_.modelSources(), "ggml-small");
    const UnifiedModel medium = unifiedEntry(services_.modelSources(), "ggml-medium");

    // The only downloaded model stays, although the confirmation was accepted.
    page->requestDelete(small);
    ASSERT_NE(page->deleteAlert(), nullptr);
    EXPECT_EQ(
        page->deleteAlert()->informativeText(),
        "Are you sure you want to delete Whisper Small? This will remove the model file from your disk.");
    buttonIn(page->deleteAlert(), "Delete")->click();
    EXPECT_TRUE(downloads_->deleteAttempts.isEmpty());

    // The selected one stays too.
    install("ggml-medium.bin");
    // The page has to notice the second file first. With two models on disk, the last-model rule
    // no longer applies and the selected-model rule is what gets tested.
    page->refreshModels();
    page->selectModel(medium);
    ASSERT_TRUE(QTest::qWaitFor([this] { return selectedName() == "ggml-medium"; }, 2000));
    EXPECT_EQ(page->card(medium.name)->deleteButton()->isVisible(), false);
    // Calls the page directly, past the hidden button, to show that the rule is also kept in
    // deleteModel.
    page->deleteModel(medium);
    page->deleteModel(unifiedEntry(services_.modelSources(), "whisper-1")); // a cloud model is never deleted
    EXPECT_TRUE(downloads_->deleteAttempts.isEmpty());

    // "Cancel" keeps the request; the next request names its own model.
    buttonIn(page->card(small.name), "Delete model")->click();
    buttonIn(page->deleteAlert(), "Cancel")->click();
    EXPECT_EQ(page->modelToDelete()->id, small.id);
    EXPECT_TRUE(downloads_->deleteAttempts.isEmpty());

    page->recountStorage();
    // Counting is asynchronous. Both files must be counted, 5 + 5 = 10, before the deletion, so
    // that the later 5 can only come from a new count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->storageBytes() == 10; }, 2000));
    // Acts on the request that "Cancel" left in place, so ggml-small is deleted without being
    // asked for again.
    page->confirmDelete();
    ASSERT_EQ(downloads_->deleteAttempts.size(), 1);
    EXPECT_FALSE(QFile::exists(QDir(models_).filePath("ggml-small.bin")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->storageBytes() == 5; }, 2000));
    EXPECT_EQ(page->card(small.name)->actionButton()->text(), "Download Model");
    EXPECT_EQ(selectedName(), "ggml-medium");
}

TEST_F(ModelManagementViewTest, aFailedDeletionChangesNothing) {
    install("ggml-small.bin");
    install("ggml-medium.bin");
    auto page = makePage();
    // The count begun by opening the page must finish first; arriving later, it would raise the
    // counter below and look like a recount.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->storageBytes().has_value(); }, 2000));
    downloads_->deleteFailure = DomainError{"NSCocoaErrorDomain", 513, "Permission denied"};
    int counts = 0;
    // A successful deletion leads to a new storage count, so zero signals show that the failed one
    // stopped before that step.
    QObject::connect(page.get(), &ModelManagementView::storageCounted, [&] { ++counts; });

    page->deleteModel(unifiedEntry(services_.modelSources(), "ggml-small"));
    settle();
    EXPECT_EQ(downloads_->deleteAttempts.size(), 1);
    EXPECT_EQ(counts, 0);
    EXPECT_TRUE(page->card("Whisper Small")->deleteButton()->isVisible());
}

TEST_F(ModelManagementViewTest, storageCountsVisibleFilesOfTheModelsFolderAndTheQwen3Cache) {
    // Only visible files count: 1000 + 200 = 1200. The 7000 bytes of a dot file and the 9000
    // inside a dot folder are left out, though old.bin itself has a plain name.
    install("ggml-small.bin", 1000);
    writeFile(QDir(models_).filePath("parakeet/model.bin"), 200);
    writeFile(QDir(models_).filePath(".partial"), 7000);
    writeFile(QDir(models_).filePath(".trash/old.bin"), 9000);
    EXPECT_EQ(ModelStorage::directorySize(models_), 1200);
    // A folder that does not exist counts as zero and not as an error.
    EXPECT_EQ(ModelStorage::directorySize(QDir(models_).filePath("missing")), 0);

    auto page = makePage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->storageBytes() == 1200; }, 2000));
    EXPECT_EQ(page->storageText(), "Storage: 1 KB");

    writeFile(QDir(qwen3Cache_.path()).filePath("weights"), 1'500'000);
    hasQwen3Cache_ = true;
    buttonIn(page.get(), "Refresh")->click();
    // The cache is added to the folder's figure: 1,500,000 + 1,200 = 1,501,200. Units are decimal,
    // which is why this reads 1.5 MB; with steps of 1024 it would be about 1.4.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->storageBytes() == 1'501'200; }, 2000));
    EXPECT_EQ(page->storageText(), "Storage: 1.5 MB");
}

} // namespace
