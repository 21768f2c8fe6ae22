/*
 * Checks that the preferences page shows what the defaults hold, writes back what the user picks
 * and tells the shell only when the taskbar setting changes. The fixture builds the page over the
 * platform services, and the tests drive its controls and then read the defaults. The last test
 * builds a page of its own over a Wayland hotkey registrar, because there the page also offers
 * lines for the compositor's configuration, and these have to follow the keys as they are set and
 * cleared.
 */
#include "app/settings/PreferencesSettingsView.h"
#include "app/settings/SettingsWidgets.h"
#include "capture/ShortcutRecorderView.h"
#include "platform/HotkeyRegistrar.h"
#include "platform/UserDefaults.h"
#include "support/TestServices.h"
#include "ui/AccentSwitchToggle.h"

#include "capture/KeyboardShortcutService.h"
#include "core/Languages.h"
#include "platform/Pasteboard.h"
#include "platform/wlroots/WaylandHotkeyRegistrar.h"
#include "support/AccessibleControls.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

struct PreferencesPage : ::testing::Test {
    TestServices services_{AppServices::Layer::platform};
    UserDefaults& defaults = UserDefaults::shared();
    // Declared before page, whose callback appends to it. The callback reads the default at the
    // moment it is called, so a call made before storing would record the old value.
    QList<bool> applied; // hideDockIcon as stored when the shell applied it
    PreferencesSettingsView page{
        PreferencesSettingsView::Services{defaults, services_.hotkeys(), services_.pasteboard(),
                                          [this] { applied << defaults.boolValue("hideDockIcon"); }}};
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

    // Emits the signal of a user's pick without moving the menu itself, so only the page's handler
    // can have stored "fr", the code at index 2.
    menu->activated(2);
    EXPECT_EQ(defaults.stringValue("localTranscription.secondaryLanguage"), "fr");
    // "eo" is not among the twenty codes: the menu shows no choice, and the stored value must
    // survive rather than be replaced by a listed one.
    defaults.setValue("localTranscription.secondaryLanguage", "eo");
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_EQ(defaults.stringValue("localTranscription.secondaryLanguage"), "eo");
}

TEST_F(PreferencesPage, TheTaskbarSwitchStoresItsValueAndAppliesItAtOnceTheOthersOnlyStore) {
    const auto toggles = page.findChildren<SettingsToggle*>();
    ASSERT_EQ(toggles.size(), 3);
    for (SettingsToggle* toggle : toggles)
        EXPECT_FALSE(toggle->isOn());
    // The first two switches only store their values, so applied has to stay empty until the
    // taskbar switch is clicked.
    toggles[0]->switchButton()->click();
    toggles[1]->switchButton()->click();
    EXPECT_TRUE(defaults.boolValue("alsoKeepOnClipboard"));
    EXPECT_TRUE(defaults.boolValue("cleanUpDictation"));
    EXPECT_TRUE(applied.isEmpty());

    page.dockToggle()->switchButton()->click();
    page.dockToggle()->switchButton()->click();
    // Two clicks give true and then false, which shows that each value was stored before the shell
    // was told.
    EXPECT_EQ(applied, (QList<bool>{true, false}));
    EXPECT_EQ(page.dockToggle()->switchButton()->accessibleName(), "Hide from Taskbar & Alt+Tab");
}

// The names are compared in the order in which the recorders sit in the page's object tree, so
// moving one on the page can change the result as well as renaming it.
TEST_F(PreferencesPage, FiveRecordersEditTheSmartkeysByName) {
    QStringList names;
    for (const ShortcutRecorderView* recorder : page.findChildren<ShortcutRecorderView*>())
        names << recorder->name();
    EXPECT_EQ(names, QStringList({"holdToRecord", "triggerTolvaEdit", "triggerTolvaAssistant",
                                  "triggerTolvaPerplexity", "holdToRecordSecondaryLanguage"}));
}

// A wlroots desktop binds the keys itself: the lines to copy name every key that has one, and follow a key
// set while the page shows.
TEST(PreferencesPageOnWlroots, TheCompositorLinesBindTheDictationKeyAndEverySmartkeySet) {
    TestServices services{AppServices::Layer::platform};
    // The variable comes from the machine that runs the test. Without it the result is the same on
    // every desktop, and both the sway and the Hyprland lines are looked up below.
    qunsetenv("XDG_CURRENT_DESKTOP");
    UserDefaults& defaults = UserDefaults::shared();
    WaylandHotkeyRegistrar hotkeys(defaults);
    hotkeys.setShortcut(KeyboardShortcutService::holdToRecord,
                        KeyCombination{Qt::Key_Period, Qt::MetaModifier});
    hotkeys.setShortcut(KeyboardShortcutService::triggerTolvaAssistant,
                        KeyCombination{Qt::Key_F8, Qt::NoModifier});
    PreferencesSettingsView page{
        PreferencesSettingsView::Services{defaults, hotkeys, services.pasteboard(), {}}};
    page.show();
    // Finds a label by its accessible name. If there is none, the text returned says so and
    // appears in the failure message of the comparison.
    const auto linesNamed = [&](const QString& name) -> QString {
        for (const QLabel* label : page.findChildren<QLabel*>()) {
            if (label->accessibleName() == name)
                return label->text();
        }
        return "no label named " + name;
    };
    // Each key that is set gives one line for pressing and one for releasing, as dictation lasts
    // while the key is held; --no-repeat keeps a held key from starting it again. Meta is written
    // as Mod4, and keys that are not set have no line.
    EXPECT_EQ(linesNamed("sway lines"), "bindsym --no-repeat Mod4+period exec corvellan --start-dictation\n"
                                        "bindsym --release Mod4+period exec corvellan --stop-dictation\n"
                                        "bindsym --no-repeat F8 exec corvellan --start-tolva-assistant\n"
                                        "bindsym --release F8 exec corvellan --stop-tolva-assistant\n"
                                        "bindsym Mod4+Escape exec corvellan --cancel-dictation");

    // Set after the page was built and shown, so the labels have to be updated in place. Hyprland
    // uses bind for the press and bindr for the release.
    hotkeys.setShortcut(KeyboardShortcutService::holdToRecordSecondaryLanguage,
                        KeyCombination{Qt::Key_L, Qt::MetaModifier});
    EXPECT_TRUE(linesNamed("Hyprland lines")
                    .contains("bind = SUPER, l, exec, corvellan --start-secondary-dictation\n"
                              "bindr = SUPER, l, exec, corvellan --stop-secondary-dictation\n"))
        << linesNamed("Hyprland lines").toStdString();
    ASSERT_TRUE(AccessibleControls::press(&page, "Copy Hyprland Lines"));
    // The copied text is the label's text with a line break added, so that the last line is
    // complete when pasted into a file.
    EXPECT_EQ(services.pasteboard().text(), linesNamed("Hyprland lines") + '\n');
    EXPECT_TRUE(
        services.pasteboard().text().value_or(QString()).contains("corvellan --stop-tolva-assistant"));

    // Without a dictation key the hint replaces all the lines, although the assistant and the
    // secondary language still have theirs.
    hotkeys.setShortcut(KeyboardShortcutService::holdToRecord, std::nullopt);
    EXPECT_EQ(linesNamed("sway lines"), "Choose a dictation key above.");
}

} // namespace
