// The language-model picker: when it offers the OpenAI models, what it shows as chosen and what it stores.
#include "support/TestServices.h"

#include "models/views/LLMSelectorView.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test builds the picker with makeView on the keychain of its own services and on the shared
// user defaults, then calls waitForCheck before it reads the menu, because the provider check ends
// only some time after the view is shown. What the tests store in the defaults or the keychain
// beforehand decides what that check finds.
class LLMSelectorViewTest : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::features};
    int navigations_ = 0;

    std::unique_ptr<LLMSelectorView> makeView() {
        // The callback captures the fixture, so a view must not outlive the test that made it.
        auto view = std::make_unique<LLMSelectorView>(LLMSelectorView::Services{
            services_.keychain(), UserDefaults::shared(), [this] { ++navigations_; }});
        // A child widget reports isVisible only while its window is shown, and the tests rely on
        // that for the placeholder, the button and the menu.
        view->show();
        return view;
    }
    static void waitForCheck(LLMSelectorView& view) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.hasCheckedProviders(); }, 2000));
    }
    static void setDefaults(const char* provider, const char* model) {
        UserDefaults::shared().setValue(LLMSelectorView::preferredProviderKey, provider);
        UserDefaults::shared().setValue(LLMSelectorView::openAIModelKey, model);
    }
};

TEST_F(LLMSelectorViewTest, withoutOpenAIItOffersTheWayToTheProviderSettings) {
    auto view = makeView();
    // Straight after show the check is still open, so the placeholder stands there before either
    // answer is known.
    EXPECT_FALSE(view->hasCheckedProviders());
    EXPECT_TRUE(view->placeholder()->isVisible());
    EXPECT_EQ(view->placeholder()->height(), 30);
    waitForCheck(*view);
    EXPECT_TRUE(view->configureButton()->isVisible());
    EXPECT_TRUE(view->availableOptions().isEmpty());

    view->configureButton()->click();
    // The click leaves the wanted tab in the defaults as well as calling the callback, so both are
    // checked.
    EXPECT_EQ(UserDefaults::shared().stringValue("pendingSettingsTab"), "providers");
    EXPECT_EQ(navigations_, 1);
}

TEST_F(LLMSelectorViewTest, eitherTheVerifiedFlagOrAStoredKeyIsEnough) {
    UserDefaults::shared().setValue("corvellan_provider_verified_openai", true);
    auto flagged = makeView();
    waitForCheck(*flagged);
    EXPECT_TRUE(flagged->modelMenu()->isVisible());
    EXPECT_EQ(flagged->availableOptions().size(), 9);
    EXPECT_EQ(flagged->availableOptions().first().displayName, "GPT-5.2");
    EXPECT_EQ(flagged->availableOptions().last().displayName, "GPT-3.5 Turbo");

    // The flag cleared: the row stays until the next check, but offers nothing.
    UserDefaults::shared().setValue("corvellan_provider_verified_openai", false);
    EXPECT_TRUE(flagged->availableOptions().isEmpty());
    EXPECT_TRUE(flagged->modelMenu()->isVisible());

    // The flag is false by now, so the nine options of the second view can come only from the
    // stored key.
    ASSERT_TRUE(services_.keychain().setAPIKey("openai", "sk-test"));
    auto keyed = makeView();
    waitForCheck(*keyed);
    EXPECT_TRUE(keyed->hasOpenAIKey());
    EXPECT_EQ(keyed->availableOptions().size(), 9);
}

TEST_F(LLMSelectorViewTest, theChosenEntryAndWhatChoosingStores) {
    UserDefaults::shared().setValue("corvellan_provider_verified_openai", true);
    struct Case {
        const char* provider;
        const char* model;
        const char* shown; // empty: no entry chosen
    };
    // The second case pairs a listed model with another provider, the third an unlisted model with
    // openai; either mismatch leaves the menu without a chosen entry.
    const Case cases[] = {
        {"openai", "gpt-4o", "GPT-4o"}, {"groq", "gpt-4o", ""}, {"openai", "my-own-slug", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.provider) + " " + c.model);
        setDefaults(c.provider, c.model);
        auto view = makeView();
        waitForCheck(*view);
        EXPECT_EQ(view->modelMenu()->currentText(), c.shown);
        // Showing the picker must not rewrite the stored model, or a slug it does not list, such
        // as my-own-slug, would be lost.
        EXPECT_EQ(UserDefaults::shared().stringValue(LLMSelectorView::openAIModelKey), c.model);
    }

    setDefaults("groq", "gpt-4o");
    auto view = makeView();
    waitForCheck(*view);
    const auto options = view->availableOptions();
    const auto mini = std::find_if(options.begin(), options.end(),
                                   [](const auto& option) { return option.displayName == "GPT-4.1 mini"; });
    ASSERT_NE(mini, options.end());
    EXPECT_EQ(mini->id, "openai:gpt-4.1-mini");
    // An option's position serves as the menu index, so the menu must list the options in the same
    // order with nothing in front.
    view->modelMenu()->setCurrentIndex(int(mini - options.begin()));
    // QComboBox emits activated only when a user chooses, not on setCurrentIndex, so the test
    // emits it itself.
    Q_EMIT view->modelMenu()->activated(view->modelMenu()->currentIndex());
    EXPECT_EQ(UserDefaults::shared().stringValue(LLMSelectorView::preferredProviderKey), "openai");
    EXPECT_EQ(UserDefaults::shared().stringValue(LLMSelectorView::openAIModelKey), "gpt-4.1-mini");
    EXPECT_EQ(view->modelMenu()->currentText(), "GPT-4.1 mini");
}

TEST_F(LLMSelectorViewTest, returningToTheApplicationChecksAgain) {
    auto view = makeView();
    waitForCheck(*view);
    ASSERT_TRUE(view->configureButton()->isVisible());
    ASSERT_TRUE(services_.keychain().setAPIKey("openai", "sk-test"));
    // The key was stored after the first check; emitting the signal by hand stands for the user
    // coming back to the window.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->modelMenu()->isVisible(); }, 2000));
}

} // namespace
