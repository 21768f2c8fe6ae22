#include "app/settings/PreferencesSettingsView.h"
#include "app/settings/SettingsWidgets.h"
#include "capture/ShortcutRecorderView.h"
#include "platform/HotkeyRegistrar.h"
#include "platform/UserDefaults.h"
#include "support/TestServices.h"
#include "ui/AccentSwitchToggle.h"

#include "core/Languages.h"
#include <QComboBox>

#include <gtest/gtest.h>

namespace {

struct PreferencesPage : ::testing::Test {
    TestServices services_{AppServices::Layer::platform};
    UserDefaults& defaults = UserDefaults::shared();
    QList<bool> applied; // hideDockIcon as stored when the shell applied it
    PreferencesSettingsView page{PreferencesSettingsView::Services{
        defaults, HotkeyRegistrar::shared(), [this] { applied << defaults.boolValue("hideDockIcon"); }}};
};

TEST_F(PreferencesPage, TheLanguageMenuListsTwentyCodesInOrderAndStoresTheCodeChosen) {
    QComboBox* menu = page.languagePicker();
    ASSERT_EQ(menu->count(), 20);
    QStringList codes;
    for (int i = 0; i < menu->count(); ++i)
        codes << menu->itemData(i).toString();
    EXPECT_EQ(codes, Languages::commonCodes());
    EXPECT_EQ(menu->currentData().toString(), "es"); // the default
    EXPECT_EQ(menu->itemText(2), "French");

    menu->activated(2);
    EXPECT_EQ(defaults.stringValue("localTranscription.secondaryLanguage"), "fr");
    defaults.setValue("localTranscription.secondaryLanguage", "eo");
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_EQ(defaults.stringValue("localTranscription.secondaryLanguage"), "eo");
}

TEST_F(PreferencesPage, TheTaskbarSwitchStoresItsValueAndAppliesItAtOnceTheOthersOnlyStore) {
    const auto toggles = page.findChildren<SettingsToggle*>();
    ASSERT_EQ(toggles.size(), 3);
    for (SettingsToggle* toggle : toggles)
        EXPECT_FALSE(toggle->isOn());
    toggles[0]->switchButton()->click();
    toggles[1]->switchButton()->click();
    EXPECT_TRUE(defaults.boolValue("alsoKeepOnClipboard"));
    EXPECT_TRUE(defaults.boolValue("cleanUpDictation"));
    EXPECT_TRUE(applied.isEmpty());

    page.dockToggle()->switchButton()->click();
    page.dockToggle()->switchButton()->click();
    EXPECT_EQ(applied, (QList<bool>{true, false}));
    EXPECT_EQ(page.dockToggle()->switchButton()->accessibleName(), "Hide from Taskbar & Alt+Tab");
}

TEST_F(PreferencesPage, FiveRecordersEditTheSmartkeysByName) {
    QStringList names;
    for (const ShortcutRecorderView* recorder : page.findChildren<ShortcutRecorderView*>())
        names << recorder->name();
    EXPECT_EQ(names, QStringList({"holdToRecord", "triggerTolvaEdit", "triggerTolvaAssistant",
                                  "triggerTolvaPerplexity", "holdToRecordSecondaryLanguage"}));
}

} // namespace
