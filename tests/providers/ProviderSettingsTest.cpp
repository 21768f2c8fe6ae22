// The provider pages: saving a key with its check, the appear check, deletion, the statuses of the Providers
// page, its deep links and the restore of flags, over a keyring in memory that can be made to fail.
#include "core/Notifications.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderDetailView.h"
#include "providers/ProviderKeyDeleteConfirmationView.h"
#include "providers/ProviderKeyState.h"
#include "providers/ProviderSettingsView.h"
#include "providers/ProviderVerification.h"
#include "support/AccessibleControls.h"
#include "support/InMemorySecretStore.h"
#include "support/NotificationRecorder.h"
#include "support/TestServices.h"
#include "ui/StyledButton.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Op = InMemorySecretStore::Operation;
using Status = ProviderKeyState::ValidationStatus;

QFuture<ProviderKeyCheck> ready(const ProviderKeyCheck& check) {
    QPromise<ProviderKeyCheck> promise;
    promise.start();
    promise.addResult(check);
    promise.finish();
    return promise.future();
}

// A screen reader in the test process: it reads the element of every accessibility event with its
// ancestors and children on the spot, and asks again later about every element it has met, by the id a
// reader keeps between its requests. A page that lets either reach a widget already gone fails under the
// sanitizer.
class ScreenReader {
public:
    ScreenReader() {
        QAccessible::setActive(true);
        previous_ = QAccessible::installUpdateHandler(&ScreenReader::onEvent);
    }
    ~ScreenReader() {
        QAccessible::installUpdateHandler(previous_);
        QAccessible::setActive(false);
        met().clear();
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Every element of the window, then every element met before that is still there.
    static void readAll(QWidget* window) {
        read(QAccessible::queryAccessibleInterface(window), 64);
        for (const QAccessible::Id id : QSet<QAccessible::Id>(met()))
            read(QAccessible::accessibleInterface(id), 1);
    }

private:
    static QSet<QAccessible::Id>& met() {
        static QSet<QAccessible::Id> ids;
        return ids;
    }
    static void read(QAccessibleInterface* element, int depth) {
        if (!element || !element->isValid())
            return;
        met().insert(QAccessible::uniqueId(element));
        (void)element->text(QAccessible::Name);
        (void)element->role();
        (void)element->state();
        (void)element->focusChild();
        for (QAccessibleInterface* up = element->parent(); up; up = up->parent())
            (void)up->text(QAccessible::Name);
        if (depth <= 0)
            return;
        for (int i = 0; i < element->childCount(); ++i)
            read(element->child(i), depth - 1);
    }
    static void onEvent(QAccessibleEvent* event) { read(event->accessibleInterface(), 1); }

    QAccessible::UpdateHandler previous_ = nullptr;
};

class ProviderPages : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::features};
    InMemorySecretStore& store = *services_.platform().secrets;
    KeychainManager& keychain = services_.keychain();
    UserDefaults& defaults = UserDefaults::shared();
    NotificationRecorder notes;
    QList<std::pair<ProviderType, QString>> probed;
    ProviderKeyCheck answer = ProviderKeyCheck::passed();
    std::optional<QPromise<ProviderKeyCheck>> held; // set: the probe waits until the test answers

    ProviderServices services() {
        return {keychain,
                defaults,
                NotificationCenter::shared(),
                services_.workspace(),
                [this](ProviderType provider, const QString& key) {
                    probed.append({provider, key});
                    if (held) {
                        held->start();
                        return held->future();
                    }
                    return ready(answer);
                },
                {{"gpt-5.2", "GPT-5.2"}, {"gpt-4o", "GPT-4o"}, {"gpt-4.1-mini", "GPT-4.1 mini"}}};
    }

    static QString flagKey(ProviderType provider) {
        return ProviderVerification::verifiedKey(provider.toRawValue());
    }
    void setFlag(ProviderType provider) { defaults.setValue(flagKey(provider), true); }
    bool hasFlag(ProviderType provider) const { return defaults.contains(flagKey(provider)); }
    std::optional<QString> stored(ProviderType provider) { return keychain.getAPIKey(provider.toRawValue()); }
    QStringList actions() const {
        QStringList list;
        for (const Notification& note : notes.named(Notifications::providerConfigurationChanged))
            list << note.userInfo.value(NotificationKeys::providerId).toString() + u':' +
                        note.userInfo.value(NotificationKeys::action).toString();
        return list;
    }

    static void save(ProviderKeyState& state, const QString& typed) {
        state.setApiKey(typed);
        state.saveKey();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isValidating(); }, 5000));
    }
    // Runs an operation that reports once, on the vault's thread, and waits for that report.
    static void settle(ProviderKeyState& state, void (ProviderKeyState::*operation)()) {
        QSignalSpy spy(&state, &ProviderKeyState::changed);
        (state.*operation)();
        if (spy.isEmpty()) {
            ASSERT_TRUE(spy.wait(5000));
        }
    }
};

TEST_F(ProviderPages, TheTypedKeyDecidesWhatIsStoredAndHowTheButtonReads) {
    struct Case {
        QString typed;
        bool custom;
        std::optional<QString> storedKey; // none: nothing is saved
        QString title;
        bool enabled;
    };
    const QString marker = KeychainManager::keylessMarker;
    const QList<Case> cases = {
        {"", false, std::nullopt, "Save & Verify", false},
        {"  ", false, std::nullopt, "Save & Verify", true},
        {" key\n", false, "key", "Save & Verify", true},
        {"k", false, "k", "Save & Verify", true},
        {"", true, marker, "Save & Test Connection", true},
        {"  ", true, std::nullopt, "Save & Verify", true},
        {" key\n", true, "key", "Save & Verify", true},
        {"k", true, "k", "Save & Verify", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + (c.custom ? " custom" : " groq"));
        const ProviderType provider = c.custom ? ProviderType::custom : ProviderType::groq;
        ASSERT_TRUE(keychain.deleteAPIKey(provider.toRawValue()));
        probed.clear();
        ProviderKeyState state(provider, services());
        state.setApiKey(c.typed);
        EXPECT_EQ(state.saveTitle(), c.title);
        EXPECT_EQ(state.isSaveEnabled(), c.enabled);
        state.saveKey();
        if (!c.storedKey) {
            EXPECT_FALSE(state.isSaved());
            EXPECT_EQ(state.apiKey(), c.typed);
            EXPECT_EQ(stored(provider), std::nullopt);
            continue;
        }
        EXPECT_TRUE(state.isSaved());
        EXPECT_EQ(state.apiKey(), "");
        EXPECT_FALSE(state.isSaveEnabled() && !c.custom); // disabled while checking, and the field is cleared
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isValidating(); }, 5000));
        EXPECT_EQ(stored(provider), c.storedKey);
        ASSERT_EQ(probed.size(), 1);
        EXPECT_EQ(probed[0].second, *c.storedKey);
    }
}

TEST_F(ProviderPages, ACheckSetsOrRemovesTheFlagAndOnlySuccessIsAnnounced) {
    ProviderKeyState state(ProviderType::openAI, services());
    save(state, "sk-good");
    EXPECT_EQ(state.validationStatus(), Status::success);
    EXPECT_TRUE(defaults.boolValue(flagKey(ProviderType::openAI)));
    EXPECT_EQ(actions(), QStringList{"openai:saved"});
    EXPECT_FALSE(state.hasStoredKey()); // until the page appears again

    notes.clear();
    answer = ProviderKeyCheck::failed("API Error (401): bad key");
    save(state, "sk-bad");
    EXPECT_EQ(state.validationStatus(), Status::failure);
    EXPECT_EQ(state.validationMessage(), "API Error (401): bad key");
    EXPECT_FALSE(hasFlag(ProviderType::openAI)); // removed, not written false
    EXPECT_EQ(stored(ProviderType::openAI), "sk-bad");
    EXPECT_TRUE(actions().isEmpty());

    // A provider nobody asks is kept unverified and says so.
    answer = ProviderKeyCheck::notChecked();
    setFlag(ProviderType::mistral);
    ProviderKeyState unchecked(ProviderType::mistral, services());
    save(unchecked, "m-key");
    EXPECT_EQ(unchecked.validationStatus(), Status::notChecked);
    EXPECT_FALSE(hasFlag(ProviderType::mistral));
    EXPECT_EQ(stored(ProviderType::mistral), "m-key");
    EXPECT_TRUE(actions().isEmpty());

    // The saved notice falls back after three seconds, the check's outcome stays.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !state.isSaved(); }, ProviderKeyState::savedNoticeMs + 2000));
    EXPECT_EQ(state.validationStatus(), Status::failure);
}

TEST_F(ProviderPages, AKeyringThatFailsLosesNoKeyAndRunsNoCheck) {
    ASSERT_TRUE(keychain.setAPIKey("openai", "sk-other").has_value());
    setFlag(ProviderType::groq);
    for (Op failing : {Op::read, Op::write}) {
        SCOPED_TRACE(int(failing));
        store.setFailure(failing, true);
        store.setFailure(failing, false);
        ProviderKeyState state(ProviderType::groq, services());
        save(state, "gsk-new");
        EXPECT_EQ(state.validationStatus(), Status::failure);
        EXPECT_EQ(state.validationMessage(), ProviderKeyState::saveFailedMessage);
        EXPECT_TRUE(probed.isEmpty());
        EXPECT_TRUE(defaults.boolValue(flagKey(ProviderType::groq))); // left as it was
        store.setFailure(failing, true, std::nullopt);
        store.setFailure(failing, false, std::nullopt);
        EXPECT_EQ(stored(ProviderType::openAI), "sk-other");
        EXPECT_EQ(stored(ProviderType::groq), std::nullopt);
    }
    EXPECT_TRUE(actions().isEmpty());
}

TEST_F(ProviderPages, TheAppearCheckDropsAFlagOnlyWhenTheVaultWasReadAndHoldsNoKey) {
    ASSERT_TRUE(keychain.setAPIKey("openai", "sk-1").has_value());
    ASSERT_TRUE(keychain.setAPIKey("groq", "gsk-1").has_value());
    setFlag(ProviderType::openAI);
    setFlag(ProviderType::deepgram);

    ProviderKeyState verified(ProviderType::openAI, services());
    settle(verified, &ProviderKeyState::checkStoredKey);
    EXPECT_TRUE(verified.hasStoredKey());
    EXPECT_TRUE(verified.showsDeleteButton());
    verified.setApiKey("x");
    EXPECT_FALSE(verified.showsDeleteButton());

    ProviderKeyState unflagged(ProviderType::groq, services());
    settle(unflagged, &ProviderKeyState::checkStoredKey);
    EXPECT_FALSE(unflagged.hasStoredKey());
    EXPECT_FALSE(hasFlag(ProviderType::groq));

    store.setFailure(Op::read, true);
    ProviderKeyState unreadable(ProviderType::deepgram, services());
    settle(unreadable, &ProviderKeyState::checkStoredKey);
    EXPECT_FALSE(unreadable.hasStoredKey());
    EXPECT_TRUE(hasFlag(ProviderType::deepgram));

    store.setFailure(Op::read, true, std::nullopt);
    ProviderKeyState stale(ProviderType::deepgram, services());
    settle(stale, &ProviderKeyState::checkStoredKey);
    EXPECT_FALSE(stale.hasStoredKey());
    EXPECT_FALSE(hasFlag(ProviderType::deepgram));
}

TEST_F(ProviderPages, DeletionRemovesKeyAndFlagOrReportsWhyItCouldNot) {
    ASSERT_TRUE(keychain.setAPIKey("openai", "sk-1").has_value());
    ASSERT_TRUE(keychain.setAPIKey("custom", "ck-1").has_value());
    setFlag(ProviderType::custom);
    defaults.setValue(ProviderType::customBaseURLKey, "http://127.0.0.1:9/v1");
    defaults.setValue(ProviderDetailView::customModelNameKey, "mine");
    ProviderKeyState state(ProviderType::custom, services());
    settle(state, &ProviderKeyState::checkStoredKey);
    ASSERT_TRUE(state.hasStoredKey());

    store.setFailure(Op::write, true);
    store.setFailure(Op::write, false);
    settle(state, &ProviderKeyState::deleteKey);
    EXPECT_EQ(state.validationStatus(), Status::failure);
    EXPECT_EQ(state.validationMessage(), ProviderKeyState::deleteFailedMessage);
    EXPECT_TRUE(state.hasStoredKey());
    EXPECT_TRUE(hasFlag(ProviderType::custom));
    EXPECT_TRUE(actions().isEmpty());

    store.setFailure(Op::write, true, std::nullopt);
    store.setFailure(Op::write, false, std::nullopt);
    settle(state, &ProviderKeyState::deleteKey);
    EXPECT_EQ(state.validationStatus(), Status::none);
    EXPECT_FALSE(state.hasStoredKey());
    EXPECT_FALSE(hasFlag(ProviderType::custom));
    EXPECT_EQ(stored(ProviderType::custom), std::nullopt);
    EXPECT_EQ(stored(ProviderType::openAI), "sk-1");
    EXPECT_EQ(defaults.stringValue(ProviderType::customBaseURLKey), "http://127.0.0.1:9/v1");
    EXPECT_EQ(defaults.stringValue(ProviderDetailView::customModelNameKey), "mine");
    EXPECT_EQ(actions(), QStringList{"custom:deleted"});
}

TEST_F(ProviderPages, ACheckOutlivingItsPageStillSetsTheFlagAndAnnouncesIt) {
    held.emplace();
    auto state = std::make_unique<ProviderKeyState>(ProviderType::groq, services());
    state->setApiKey("gsk-1");
    state->saveKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !probed.isEmpty(); }, 5000));
    EXPECT_FALSE(state->isSaveEnabled());
    state.reset();
    held->addResult(ProviderKeyCheck::passed());
    held->finish();
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasFlag(ProviderType::groq); }, 5000));
    EXPECT_EQ(actions(), QStringList{"groq:saved"});
}

TEST_F(ProviderPages, ACheckEndingAfterItsKeyWasDeletedChangesNothing) {
    ASSERT_TRUE(keychain.setAPIKey("groq", "gsk-old").has_value());
    setFlag(ProviderType::groq);
    held.emplace();
    ProviderKeyState saving(ProviderType::groq, services());
    saving.setApiKey("gsk-new");
    saving.saveKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !probed.isEmpty(); }, 5000));

    // Not while the check runs on this page; another page deletes it meanwhile.
    saving.deleteKey();
    EXPECT_EQ(stored(ProviderType::groq), "gsk-new");
    ProviderKeyState other(ProviderType::groq, services());
    settle(other, &ProviderKeyState::checkStoredKey);
    ASSERT_TRUE(other.hasStoredKey());
    settle(other, &ProviderKeyState::deleteKey);
    ASSERT_EQ(stored(ProviderType::groq), std::nullopt);

    held->addResult(ProviderKeyCheck::passed());
    held->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saving.isValidating(); }, 5000));
    EXPECT_FALSE(hasFlag(ProviderType::groq));
    EXPECT_NE(saving.validationStatus(), Status::success);
    EXPECT_EQ(actions(), QStringList{"groq:deleted"});
}

TEST_F(ProviderPages, RestoreMarksEveryProviderWithAReadableKey) {
    ASSERT_TRUE(keychain.setAPIKey("openai", "sk-1").has_value());
    ASSERT_TRUE(keychain.setAPIKey("custom", KeychainManager::keylessMarker).has_value());
    store.setItem(KeychainManager::legacyAccount("elevenlabs"), true, "el-legacy");
    store.setItem(KeychainManager::legacyAccount("mistral"), false, "m-legacy");
    setFlag(ProviderType::groq); // no key: keeps the status it had

    QList<ProviderType> restored;
    ASSERT_TRUE(QTest::qWaitFor(
        [&, future = ProviderStatuses::restore(keychain, defaults)] {
            if (future.isFinished())
                restored = future.result();
            return future.isFinished();
        },
        5000));
    EXPECT_EQ(restored, (QList<ProviderType>{ProviderType::openAI, ProviderType::elevenLabs,
                                             ProviderType::mistral, ProviderType::custom}));
    const ProviderStatuses::Statuses statuses = ProviderStatuses::read(defaults);
    for (ProviderType provider : ProviderType::allCases())
        EXPECT_EQ(statuses.value(provider),
                  restored.contains(provider) || ProviderType::Value(provider) == ProviderType::groq)
            << provider.toRawValue().toStdString();
    EXPECT_EQ(keychain.loadVault().value("elevenlabs"), "el-legacy"); // moved into the vault
}

TEST_F(ProviderPages, RestoreLeavesStatusesAloneWhenTheKeyringCannotBeRead) {
    ASSERT_TRUE(keychain.setAPIKey("openai", "sk-1").has_value());
    setFlag(ProviderType::deepgram);
    store.setFailure(Op::read, true);
    store.setFailure(Op::read, false);
    ProviderSettingsView page(services());
    page.show();
    QSignalSpy spy(&page, &ProviderSettingsView::statusesChanged);
    page.restoreActivatedProviders();
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_FALSE(page.providerStatuses().value(ProviderType::openAI));
    EXPECT_TRUE(page.providerStatuses().value(ProviderType::deepgram));
}

TEST_F(ProviderPages, TheProvidersPageShowsFlagsOnlyAndActivatesConfiguredRows) {
    ASSERT_TRUE(keychain.setAPIKey("openai", "sk-1").has_value()); // a key without a flag is not configured
    setFlag(ProviderType::openRouter);
    setFlag(ProviderType::groq);
    defaults.setValue(ProviderSettingsView::preferredProviderKey, "perplexity");
    ProviderSettingsView page(services());
    page.show();

    EXPECT_EQ(page.preferredLLM(), "openai");
    EXPECT_FALSE(page.row(ProviderType::openAI)->fields().isConfigured);
    EXPECT_FALSE(page.row(ProviderType::openAI)->fields().isActive);
    EXPECT_FALSE(page.row(ProviderType::openAI)->selector()->isEnabled());
    EXPECT_EQ(page.row(ProviderType::openAI)->selector()->toolTip(), "Configure first, then tap to activate");
    EXPECT_TRUE(page.row(ProviderType::groq)->fields().isConfigured);
    EXPECT_EQ(page.row(ProviderType::groq)->selector(), nullptr);
    EXPECT_EQ(page.row(ProviderType::elevenLabs), nullptr);

    page.setActiveProvider(ProviderType::custom); // not configured: nothing
    EXPECT_EQ(page.preferredLLM(), "openai");
    page.row(ProviderType::openRouter)->selector()->click();
    EXPECT_EQ(page.preferredLLM(), "openrouter");
    EXPECT_TRUE(page.row(ProviderType::openRouter)->fields().isActive);
    EXPECT_EQ(page.row(ProviderType::openRouter)->selector()->toolTip(), "Active for Tolva Edit");

    page.row(ProviderType::groq)->mainButton()->click();
    ASSERT_TRUE(page.isNavigating());
    EXPECT_EQ(page.currentWidget(), page.detail());
    setFlag(ProviderType::groq);
    defaults.remove(flagKey(ProviderType::groq));
    page.popDetail(); // coming back re-reads the flags
    EXPECT_FALSE(page.isNavigating());
    EXPECT_FALSE(page.row(ProviderType::groq)->fields().isConfigured);
}

TEST_F(ProviderPages, DeepLinksOpenAProviderOnceAndAreClearedWhateverTheyName) {
    struct Case {
        QString pending;
        std::optional<ProviderType> opened;
    };
    const QList<Case> cases = {{"groq", ProviderType::groq},
                               {"elevenlabs", ProviderType::elevenLabs},
                               {"bogus", std::nullopt},
                               {"", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending.toStdString());
        defaults.setValue(ProviderSettingsView::pendingProviderSelectionKey, c.pending);
        ProviderSettingsView page(services());
        page.show();
        EXPECT_EQ(page.isNavigating(), c.opened.has_value());
        EXPECT_EQ(defaults.stringValue(ProviderSettingsView::pendingProviderSelectionKey), "");
        // While the page is shown a new request opens at once.
        page.popDetail();
        defaults.setValue(ProviderSettingsView::pendingProviderSelectionKey, "mistral");
        ASSERT_TRUE(page.isNavigating());
        EXPECT_EQ(page.detail()->state()->provider(), ProviderType(ProviderType::mistral));
        EXPECT_EQ(defaults.stringValue(ProviderSettingsView::pendingProviderSelectionKey), "");
    }
}

TEST_F(ProviderPages, TheDetailPageOffersTheRightButtonAndSectionsAndStoresFieldsAsTyped) {
    ASSERT_TRUE(keychain.setAPIKey("openai", "sk-1").has_value());
    setFlag(ProviderType::openAI);
    ProviderDetailView openAI(ProviderType::openAI, services());
    openAI.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return openAI.state()->hasStoredKey(); }, 5000));
    EXPECT_TRUE(openAI.banner()->isVisible());
    EXPECT_TRUE(openAI.modelSection()->isVisible());
    EXPECT_TRUE(openAI.deleteButton()->isVisible());
    EXPECT_FALSE(openAI.saveButton()->isVisible());
    EXPECT_EQ(openAI.modelPicker()->currentText(), "GPT-4o");
    openAI.modelPicker()->setCurrentIndex(2);
    Q_EMIT openAI.modelPicker()->activated(2);
    EXPECT_EQ(defaults.stringValue(ProviderDetailView::openAIModelKey), "gpt-4.1-mini");
    QTest::keyClicks(openAI.keyField(), "k");
    EXPECT_TRUE(openAI.saveButton()->isVisible());
    EXPECT_EQ(openAI.saveButton()->accessibleName(), "Save & Verify");
    EXPECT_EQ(openAI.saveButton()->text(), "Save && Verify");
    QTest::keyClick(openAI.keyField(), Qt::Key_Return); // Return in the field saves nothing
    EXPECT_TRUE(probed.isEmpty());

    ProviderDetailView custom(ProviderType::custom, services());
    custom.show();
    EXPECT_EQ(custom.modelPicker(), nullptr);
    EXPECT_EQ(custom.baseURLField()->text(), ProviderType::defaultCustomBaseURL);
    EXPECT_FALSE(defaults.contains(ProviderType::customBaseURLKey));
    custom.baseURLField()->selectAll();
    QTest::keyClicks(custom.baseURLField(), " http://h/v1/chat/completions ");
    EXPECT_EQ(defaults.stringValue(ProviderType::customBaseURLKey), " http://h/v1/chat/completions ");
    custom.baseURLField()->selectAll();
    QTest::keyClick(custom.baseURLField(), Qt::Key_Backspace);
    EXPECT_TRUE(defaults.contains(ProviderType::customBaseURLKey));
    EXPECT_EQ(defaults.stringValue(ProviderType::customBaseURLKey, "x"), "");
    EXPECT_EQ(custom.saveButton()->accessibleName(), "Save & Test Connection");
    EXPECT_TRUE(custom.saveButton()->isEnabled());
    custom.saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return custom.statusTitle()->text() == "Valid API Key"; }, 5000));
    EXPECT_TRUE(custom.statusBox()->isVisible());
    EXPECT_EQ(stored(ProviderType::custom), KeychainManager::keylessMarker);

    ProviderDetailView openRouter(ProviderType::openRouter, services());
    QTest::keyClicks(openRouter.openRouterField(), "/x");
    EXPECT_EQ(defaults.stringValue(ProviderDetailView::openRouterModelKey), "anthropic/claude-sonnet-4.6/x");
    EXPECT_FALSE(openRouter.saveButton()->isEnabled());
}

TEST_F(ProviderPages, EachPageNamesTheDesktopKeyringOnce) {
    const auto keyringMentions = [](const QWidget& page) {
        int mentions = 0;
        for (const QLabel* label : page.findChildren<QLabel*>()) {
            EXPECT_FALSE(label->text().contains("Keychain")) << label->text().toStdString();
            if (label->isVisibleTo(&page))
                mentions += int(label->text().count("keyring"));
        }
        return mentions;
    };
    ProviderSettingsView list(services());
    list.show();
    EXPECT_EQ(keyringMentions(list), 1);
    ProviderDetailView detail(ProviderType::groq, services());
    detail.show();
    QTest::keyClicks(detail.keyField(), "k"); // a typed key shows the note beside the save button too
    EXPECT_EQ(keyringMentions(detail), 1);
}

TEST_F(ProviderPages, ThePagesSurviveBeingReadWhileTheyOpenTypeSaveAndDelete) {
    ScreenReader reader;
    ProviderSettingsView page(services());
    page.resize(600, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ScreenReader::readAll(&page);

    for (const QString& typed : {QStringLiteral("k-first"), QStringLiteral("k-second")}) {
        SCOPED_TRACE(typed.toStdString());
        ASSERT_TRUE(AccessibleControls::press(&page, "Custom"));
        ASSERT_TRUE(page.isNavigating());
        ProviderDetailView* detail = page.detail();
        ScreenReader::readAll(&page);
        detail->keyField()->setFocus();
        QTest::keyClicks(detail->keyField(), typed);
        ScreenReader::readAll(&page);
        ASSERT_TRUE(AccessibleControls::press(&page, detail->saveButton()->accessibleName()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->state()->isValidating(); }, 5000));
        ScreenReader::readAll(&page);
        page.popDetail();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScreenReader::readAll(&page);
    }
    EXPECT_EQ(stored(ProviderType::custom), "k-second");

    ASSERT_TRUE(AccessibleControls::press(&page, "Custom"));
    ProviderDetailView* detail = page.detail();
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->state()->hasStoredKey(); }, 5000));
    ScreenReader::readAll(&page);
    ASSERT_TRUE(AccessibleControls::press(&page, "Delete Key"));
    QWidget* sheet = QApplication::activeModalWidget();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->state()->hasStoredKey(); }, 5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ScreenReader::readAll(&page);
    EXPECT_EQ(stored(ProviderType::custom), std::nullopt);
}

TEST_F(ProviderPages, TheDeletionSheetsReturnPressesTheFocusedButtonAndEscapeCancels) {
    EXPECT_EQ(
        ProviderKeyDeleteConfirmationView::message("OpenRouter"),
        "Are you sure you want to delete your OpenRouter API Key? This will disable all cloud features for "
        "this provider until a new key is added.");
    struct Case {
        Qt::Key key;
        const char* focused; // the button given the focus first; none: as the sheet opens
        bool confirms;
    };
    for (const Case& c : {Case{Qt::Key_Return, nullptr, true}, Case{Qt::Key_Enter, "DELETE", true},
                          Case{Qt::Key_Escape, nullptr, false}, Case{Qt::Key_Return, "Cancel", false}}) {
        ProviderKeyDeleteConfirmationView sheet("OpenAI");
        EXPECT_EQ(sheet.size(), QSize(300, 220));
        QSignalSpy confirmed(&sheet, &ProviderKeyDeleteConfirmationView::confirmed);
        QSignalSpy cancelled(&sheet, &ProviderKeyDeleteConfirmationView::cancelled);
        sheet.open();
        QWidget* target = &sheet;
        if (c.focused) {
            for (auto* button : sheet.findChildren<QAbstractButton*>())
                if (button->accessibleName() == c.focused)
                    target = button;
            ASSERT_NE(target, &sheet) << c.focused;
            target->setFocus();
        }
        QTest::keyClick(target, c.key);
        EXPECT_EQ(confirmed.size(), c.confirms ? 1 : 0) << c.focused;
        EXPECT_EQ(cancelled.size(), c.confirms ? 0 : 1) << c.focused;
    }
}

} // namespace
