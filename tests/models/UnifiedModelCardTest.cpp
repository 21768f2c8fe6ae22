// One model card: its provider status, language settings, progress polling, cancel and key actions.
#include "models/CatalogueEntries.h"
#include "models/FakeModelDownloads.h"
#include "support/FakeClock.h"
#include "support/TestServices.h"

#include "models/ModelCatalogueStore.h"
#include "models/views/ModelViewWidgets.h"
#include "models/views/UnifiedModelCard.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "ui/AccentSwitchToggle.h"
#include "ui/SymbolButton.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives one model card through its public widgets against an isolated set of services, a fake
// download source and a fake clock. makeCard() builds and shows a card; a test then changes the
// keychain, the user defaults, the catalogue store or the download figures and reads what the card
// displays. Key checks and language settings arrive through the event loop, so those tests wait in
// real time. Polling and animation run on the fake clock and move only when a test advances it,
// which makes the figures between two ticks exact.
class UnifiedModelCardTest : public ::testing::Test {
protected:
    // Must stay the first member: downloads_ and store_ are initialised from it, and members are
    // built in the order of declaration.
    TestServices services_{AppServices::Layer::engines};
    FakeClock clock_;
    FakeModelDownloads downloads_{services_.modelSources()};
    ModelCatalogueStore& store_ = services_.modelCatalogue();

    // The card is really shown, because isVisible() is false for a child of a hidden window and
    // the check on the cancel button would then pass without proving anything.
    std::unique_ptr<UnifiedModelCard> makeCard(const UnifiedModel& model) {
        auto card = std::make_unique<UnifiedModelCard>(
            model, ModelCardServices{downloads_, store_, services_.keychain(), UserDefaults::shared(), clock_,
                                     services_.modelSources()});
        card->resize(400, 320);
        card->show();
        return card;
    }
    // Flattens two levels: a read that failed and a model without stored settings both come out as
    // nullopt.
    std::optional<LanguageSettings> stored(const UnifiedModel& model) {
        return store_.getModelLanguageSettings(model.modelId).value_or(std::nullopt);
    }
    // Takes the status from the last metric, so the card must have at least one and the status
    // must stay at the end.
    static QString status(const UnifiedModelCard& card) { return card.metrics().last().valueText; }
};

TEST_F(UnifiedModelCardTest, aProviderVerifiedElsewhereTurnsNotConfiguredIntoConfigured) {
    auto card = makeCard(unifiedEntry(services_.modelSources(), "whisper-large-v3-turbo")); // Groq
    QTest::qWait(50);
    EXPECT_EQ(status(*card), "Not Configured");
    EXPECT_EQ(card->actionButton()->text(), "Add API Key");

    // The key goes in before the verified flag, so a check set off by the flag already finds it.
    // The card is told nothing directly; the wait shows that it notices by itself.
    ASSERT_TRUE(services_.keychain().setAPIKey("groq", "gsk-test"));
    UserDefaults::shared().setValue("corvellan_provider_verified_groq", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->hasAPIKey(); }, 2000));
    EXPECT_EQ(status(*card), "Configured");
    EXPECT_EQ(card->actionButton()->text(), "Select Model");

    // A card whose connection needs no key counts it as present without the keyring.
    UnifiedModel open = unifiedEntry(services_.modelSources(), "whisper-1");
    // Without this change the card would have to find a key first. Here the answer must be true
    // right after construction, with no turn of the event loop.
    open.cloudConnection->requiresAPIKey = false;
    EXPECT_TRUE(makeCard(open)->hasAPIKey());
}

TEST_F(UnifiedModelCardTest, theKeyActionsOpenTheProvidersPageOnTheModelsProvider) {
    auto card = makeCard(unifiedEntry(services_.modelSources(), "nova-3"));
    QTest::qWait(50);
    card->actionButton()->click();
    EXPECT_EQ(UserDefaults::shared().stringValue("pendingSettingsTab"), "providers");
    // The selection is the provider's identifier, not the model's: nova-3 leads to deepgram.
    EXPECT_EQ(UserDefaults::shared().stringValue("pendingProviderSelection"), "deepgram");

    // The status of a cloud model without a connection is not a way anywhere.
    UserDefaults::shared().setValue("pendingSettingsTab", QString());
    UnifiedModel unconnected = unifiedEntry(services_.modelSources(), "whisper-1");
    unconnected.cloudConnection.reset();
    auto other = makeCard(unconnected);
    QAbstractButton* statusButton = nullptr;
    for (QAbstractButton* button : other->findChildren<QAbstractButton*>()) {
        if (button->text() == "Not Configured")
            statusButton = button;
    }
    // Stops here if no button carries the status text, since the click below needs one.
    ASSERT_NE(statusButton, nullptr);
    statusButton->click();
    EXPECT_EQ(UserDefaults::shared().stringValue("pendingSettingsTab"), "");
    EXPECT_EQ(other->actionButton()->text(), "Select Model");
}

TEST_F(UnifiedModelCardTest, aFirstAppearanceStoresEnglishAndAChangeBeforeLoadingIsNotStored) {
    const UnifiedModel small = unifiedEntry(services_.modelSources(), "ggml-small");
    auto card = makeCard(small);
    card->setInputLanguage("fr"); // before the stored values arrive
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isLoadingSettings(); }, 2000));
    // Loading ends before the default is necessarily written, so the stored value gets a wait of
    // its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(small).has_value(); }, 2000));
    // The early "fr" must show up neither in the store nor, below, in the picker.
    EXPECT_EQ(*stored(small), (LanguageSettings{"en", false}));
    EXPECT_EQ(card->languagePicker()->currentValue(), "en");
    EXPECT_EQ(card->languagePicker()->text(), "English");
    EXPECT_FALSE(card->translateSwitch()->isChecked());

    // Two changes follow each other, and {"de", false} may be stored in between; the wait is
    // therefore for the final pair.
    ASSERT_TRUE(card->languagePicker()->choose("de"));
    card->translateSwitch()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored(small) == LanguageSettings{"de", true}; }, 2000));
}

TEST_F(UnifiedModelCardTest, storedSettingsAreShownAndAModelWithoutLanguagesHasNoPanel) {
    const UnifiedModel small = unifiedEntry(services_.modelSources(), "ggml-small");
    ASSERT_TRUE(store_.saveModelLanguageSettings(small.modelId, "auto", true));
    auto card = makeCard(small);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isLoadingSettings(); }, 2000));
    EXPECT_EQ(card->languagePicker()->text(), "Auto-detect");
    EXPECT_TRUE(card->translateSwitch()->isChecked());

    UnifiedModel plain = small;
    // A separate identifier keeps the settings saved for ggml-small from being found for this
    // model.
    plain.modelId = "plain";
    plain.capabilities = {};
    auto bare = makeCard(plain);
    EXPECT_EQ(bare->languagePanel(), nullptr);
    EXPECT_FALSE(bare->isLoadingSettings());
    // Gives a mistaken write of defaults time to arrive before its absence is checked.
    QTest::qWait(50);
    EXPECT_FALSE(stored(plain).has_value());
}

TEST_F(UnifiedModelCardTest, progressIsPolledWhileDownloadingAndStopsAfterTheEnd) {
    const UnifiedModel small = unifiedEntry(services_.modelSources(), "ggml-small");
    const QString id = StoredValue::uuidText(small.id);
    auto card = makeCard(small);
    card->setDownloading(true);
    EXPECT_TRUE(card->isProgressTimerRunning());

    downloads_.progress.insert(id, 0.426);
    clock_.advance(100);
    clock_.advance(UnifiedModelCard::progressAnimationMs);
    // The figure is cut, not rounded: 0.426 gives 42.6 and shows as 42.
    EXPECT_EQ(card->percentLabel()->text(), "42%");
    downloads_.progress.insert(id, 1.0);
    clock_.advance(100);
    clock_.advance(UnifiedModelCard::barAnimationMs);
    EXPECT_EQ(card->percentLabel()->text(), "100%");
    EXPECT_EQ(card->progressBar()->fillWidth(), card->progressBar()->width());
    // Polling outlives completion for a while: it still runs barAnimationMs + 100 ms after the
    // tick that read 1.0, and has stopped 100 ms later.
    clock_.advance(100);
    EXPECT_TRUE(card->isProgressTimerRunning());
    clock_.advance(100);
    EXPECT_FALSE(card->isProgressTimerRunning());

    // A transfer that ends without finishing stops the polling at the next tick; its last figure stays.
    card->setDownloading(false);
    card->setDownloading(true);
    downloads_.progress.insert(id, 0.3);
    clock_.advance(100);
    // A missing entry is how the fake reports that no transfer is running any more.
    downloads_.progress.remove(id);
    clock_.advance(100);
    EXPECT_FALSE(card->isProgressTimerRunning());
    clock_.advance(UnifiedModelCard::progressAnimationMs);
    EXPECT_EQ(card->percentLabel()->text(), "30%");

    // While the files are unpacked the bar is full and the figure and cancel are hidden.
    card->setDownloading(false);
    card->setDownloading(true);
    // The progress entry is still missing from the step above, so it is the processing state alone
    // that keeps the poll alive.
    downloads_.processing.insert(id);
    clock_.advance(100);
    EXPECT_TRUE(card->isProcessing());
    EXPECT_TRUE(card->isProgressTimerRunning());
    EXPECT_FALSE(card->cancelButton()->isVisible());
}

TEST_F(UnifiedModelCardTest, aNewProgressIsCountedToInAFifthOfASecondAndTheBarFollowsInThreeTenths) {
    const UnifiedModel small = unifiedEntry(services_.modelSources(), "ggml-small");
    auto card = makeCard(small);
    card->setDownloading(true);
    QCoreApplication::processEvents(); // the progress panel's layout
    const int width = card->progressBar()->width();
    // A very narrow bar would make the quarter and half comparisons below meaningless in whole
    // pixels.
    ASSERT_GT(width, 40);
    const auto figure = [&] { return card->percentLabel()->text().chopped(1).toInt(); };
    downloads_.progress.insert(StoredValue::uuidText(small.id), 0.5);
    clock_.advance(UnifiedModelCard::progressIntervalMs);
    EXPECT_EQ(card->downloadProgress(), 0.5); // the value at once; only the drawing moves

    clock_.advance(100);
    EXPECT_GT(figure(), 0);
    EXPECT_LT(figure(), 50);
    const int barAtATenth = card->progressBar()->fillWidth();
    EXPECT_GT(barAtATenth, 0);
    // The bar is heading for width / 2, so width / 4 is half its way, where a linear 200 ms run
    // would be by now; a linear 300 ms run would be at width / 6.
    EXPECT_LT(barAtATenth, width / 4); // slower than the figure, and easing in

    clock_.advance(100);
    EXPECT_EQ(figure(), 50);
    EXPECT_GT(card->progressBar()->fillWidth(), barAtATenth);
    EXPECT_LT(card->progressBar()->fillWidth(), width / 2);
    clock_.advance(100);
    // Rounded to the nearest pixel: a width of 301 gives 150.5 and so 151.
    EXPECT_EQ(card->progressBar()->fillWidth(), std::lround(width * 0.5));

    // The same progress again moves nothing: a steady transfer's ticks leave the card as it is.
    clock_.advance(UnifiedModelCard::progressIntervalMs);
    // A restarted animation would show up here as a second active timer.
    EXPECT_EQ(clock_.activeTimerCount(), 1); // the poll alone
}

TEST_F(UnifiedModelCardTest, cancelStopsPollingAndQwen3ReadsItsOwnProgress) {
    const UnifiedModel qwen3 = unifiedEntry(services_.modelSources(), "qwen3-asr-base");
    const QString id = StoredValue::uuidText(qwen3.id);
    auto card = makeCard(qwen3);
    card->setDownloading(true);
    downloads_.progress.insert(id, 0.9);
    // Both sources hold a figure, 0.9 and 0.25, so the 25% below can only come from the Qwen3 one.
    downloads_.qwen3Progress = 0.25;
    clock_.advance(100);
    clock_.advance(UnifiedModelCard::progressAnimationMs);
    EXPECT_EQ(card->percentLabel()->text(), "25%");

    card->cancelButton()->click();
    EXPECT_EQ(downloads_.cancelled, QStringList{id});
    EXPECT_EQ(card->downloadProgress(), 0.0);
    EXPECT_FALSE(card->isProgressTimerRunning());
    EXPECT_TRUE(card->isDownloading()); // the page decides when the download is over
    // The clock has not moved since the click, so the bar is emptied at once and not animated
    // back.
    EXPECT_EQ(card->progressBar()->fillWidth(), 0);

    auto cloud = makeCard(unifiedEntry(services_.modelSources(), "nova-3"));
    cloud->cancelDownload();
    // Still the one entry from above: cancelling on a cloud card never reaches the downloads.
    EXPECT_EQ(downloads_.cancelled.size(), 1);
}

} // namespace
