/*
 * Tests how the settings window picks, builds and replaces its pages, and how other screens steer
 * it through a pending value in UserDefaults. The fixture's factories make plain labels that carry
 * the tab's raw value, so the text tells which page is up and a counter tells how often one was
 * built. A pending value takes effect when the window opens or, if it is already open, as soon as
 * the value is written; it is then cleared to an empty string whether or not it named a built
 * page. Later tests put the view inside the main window and use the real page factories.
 */
#include "app/ContentView.h"
#include "app/settings/SettingsPages.h"
#include "app/settings/SettingsView.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsTab.h"
#include "support/TestServices.h"
#include "tools/WordListViews.h"

#include "app/ShellDoubles.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr auto pendingKey = "pendingSettingsTab";

struct SettingsWindow : ::testing::Test {
    TestServices services_{AppServices::Layer::platform};
    UserDefaults& defaults = UserDefaults::shared();
    // Counts factory calls, not living pages, so it keeps growing as pages are replaced.
    int builds = 0;

    // Labelled pages for some tabs; the others are not built.
    SettingsPageFactories pages(QList<SettingsTab> tabs) {
        // A tab left out of the map is one the window has no page for; its row is disabled and a
        // request for it is dropped.
        SettingsPageFactories factories;
        for (SettingsTab tab : tabs) {
            // The tab is captured by value because the factory runs after the loop has ended. It
            // also holds this for the counter, so it must not be called once the fixture is gone.
            factories.insert(tab, [this, tab](QWidget* parent) {
                ++builds;
                return new QLabel(toRawValue(tab), parent);
            });
        }
        return factories;
    }

    // Gives an empty string when the current page is missing or is not a label, so a comparison
    // fails instead of crashing.
    static QString pageText(const SettingsView& view) {
        auto* label = qobject_cast<QLabel*>(view.currentPage());
        return label ? label->text() : QString();
    }
};

TEST_F(SettingsWindow, APendingValueOpensItsPageOnlyOnAnExactMatchAndIsAlwaysCleared) {
    struct Case {
        QString pending;
        QString page; // shown afterwards
        bool rowHighlighted;
    };
    // Matching goes by raw value: the privacyStorage tab answers to "permissions", while its
    // enumerator name is dropped and the window falls back to "settings", the first built sidebar
    // page. "vocabulary" opens its page but has no sidebar row, so nothing is highlighted.
    const QList<Case> cases{
        {"permissions", "permissions", true}, {"privacyStorage", "settings", true},
        {"Providers", "settings", true},      {" providers", "settings", true},
        {"vocabulary", "vocabulary", false},  {"updates", "updates", true},
        {"dictionary", "settings", true}, // no page built for it: dropped
    };
    for (const Case& c : cases) {
        defaults.setValue(pendingKey, c.pending);
        SettingsView view(defaults, pages({SettingsTab::settings, SettingsTab::vocabulary,
                                           SettingsTab::privacyStorage, SettingsTab::updates}));
        view.show();
        EXPECT_EQ(pageText(view), c.page) << c.pending.toStdString();
        EXPECT_EQ(defaults.stringValue(pendingKey), "") << c.pending.toStdString();
        bool highlighted = false;
        for (SettingsTab tab : SettingsTabs::sidebarTabs())
            highlighted = highlighted || view.row(tab)->isSelected();
        EXPECT_EQ(highlighted, c.rowHighlighted) << c.pending.toStdString();
    }
}

TEST_F(SettingsWindow, OpensOnTheFirstBuiltPageWithUnbuiltRowsDisabledAndAnEmptyKeyUntouched) {
    SettingsView view(defaults, pages({SettingsTab::preferences, SettingsTab::settings}));
    view.show();
    // Models and Providers come with their issues: the window opens on Audio, the first built row.
    EXPECT_EQ(view.selectedTab(), SettingsTab::settings);
    EXPECT_FALSE(view.row(SettingsTab::models)->isEnabled());
    EXPECT_FALSE(view.row(SettingsTab::providers)->isEnabled());
    EXPECT_TRUE(view.row(SettingsTab::preferences)->isEnabled());
    // Clearing must not write when there was nothing to clear; even an empty string would make
    // contains() true.
    EXPECT_FALSE(defaults.contains(pendingKey));

    QStringList titles;
    for (SettingsTab tab : SettingsTabs::sidebarTabs())
        titles << view.row(tab)->accessibleName();
    EXPECT_EQ(titles, QStringList({"Models", "Providers", "Audio", "Preferences", "Privacy & Storage",
                                   "Check Updates"}));

    // A click on a disabled row must leave the selection where it was.
    QTest::mouseClick(view.row(SettingsTab::models), Qt::LeftButton);
    EXPECT_EQ(view.selectedTab(), SettingsTab::settings);
    QTest::mouseClick(view.row(SettingsTab::preferences), Qt::LeftButton);
    EXPECT_EQ(pageText(view), "preferences");
    EXPECT_TRUE(view.row(SettingsTab::preferences)->isSelected());
    EXPECT_FALSE(view.row(SettingsTab::settings)->isSelected());
}

TEST_F(SettingsWindow, APendingValueWrittenWhileShownSwitchesAtOnceAndEachVisitBuildsThePageAnew) {
    SettingsView view(defaults,
                      pages({SettingsTab::settings, SettingsTab::vocabulary, SettingsTab::updates}));
    view.show();
    // Taken as a baseline after the first page is up, so the later counts cover only the switches
    // made below.
    const int first = builds;
    // QPointer turns null when its widget is destroyed, which lets the test see the old page go
    // without touching freed memory.
    QPointer<QWidget> audio = view.currentPage();
    defaults.setValue(pendingKey, "vocabulary");
    EXPECT_EQ(pageText(view), "vocabulary");
    EXPECT_EQ(defaults.stringValue(pendingKey), "");
    // A page released with deleteLater() waits for this event. No event loop runs here, so it is
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(audio.isNull()); // only the selected page exists

    // The page already shown stays and the key is cleared.
    defaults.setValue(pendingKey, "vocabulary");
    // Only the first "vocabulary" request built a page; repeating it added none.
    EXPECT_EQ(builds, first + 1);
    EXPECT_EQ(defaults.stringValue(pendingKey), "");

    defaults.setValue(pendingKey, "settings");
    defaults.setValue(pendingKey, "vocabulary");
    EXPECT_EQ(pageText(view), "vocabulary");
    // Going to "settings" and back adds two builds to the one before, although both pages had been
    // shown earlier: pages are not kept for reuse.
    EXPECT_EQ(builds, first + 3);
}

TEST_F(SettingsWindow, TheMainWindowRebuildsTheSettingsScreenOnEachVisit) {
    FakeCoordinator coordinator;
    int settingsBuilds = 0;
    ContentView content(
        coordinator, ScreenFactories{
                         {SidebarTab::activity, [](QWidget* p) { return new QLabel("activity", p); }},
                         {SidebarTab::localTranscription,
                          [&](QWidget* p) {
                              ++settingsBuilds;
                              auto* view =
                                  new SettingsView(UserDefaults::shared(),
                                                   pages({SettingsTab::settings, SettingsTab::updates}), p);
                              view->setProperty("rebuildOnReturn", true);
                              return view;
                          }},
                     });
    content.show();
    content.selectTab(SidebarTab::localTranscription);
    auto* first = qobject_cast<SettingsView*>(content.currentScreen());
    ASSERT_NE(first, nullptr);
    // Moves the first view off its default page, so that a view carried over to the next visit
    // would give itself away.
    first->selectTab(SettingsTab::updates);
    content.selectTab(SidebarTab::activity);
    content.selectTab(SidebarTab::localTranscription);
    auto* second = qobject_cast<SettingsView*>(content.currentScreen());
    ASSERT_NE(second, nullptr);
    // The count is the proof of a rebuild; comparing pointers would not do, since a new view may
    // get the old one's address.
    EXPECT_EQ(settingsBuilds, 2);
    EXPECT_EQ(second->selectedTab(), SettingsTab::settings);
}

// The Snippets and Dictionary editors open only on request: no sidebar row leads to them or lights up.
TEST(SettingsWindowPages, SnippetsAndDictionaryOpenOnRequestWithNoRowSelected) {
    TestServices services{AppServices::Layer::features};
    SettingsPageFactories pages = SettingsPages::factories(services, {});
    // The window first shows its default page, the models page, whose engines this layer does not make.
    pages.remove(SettingsTab::models);
    // Each raw value must open its own editor and not the other, so both casts are checked for
    // each request.
    for (const auto& [raw, isSnippets] : {std::pair{"vocabulary", true}, std::pair{"dictionary", false}}) {
        UserDefaults::shared().setValue(pendingKey, QString::fromLatin1(raw));
        SettingsView view(UserDefaults::shared(), pages);
        view.show();
        QWidget* page = view.currentPage();
        EXPECT_EQ(qobject_cast<VocabularyReplacementsView*>(page) != nullptr, isSnippets) << raw;
        EXPECT_EQ(qobject_cast<DictionaryView*>(page) != nullptr, !isSnippets) << raw;
        for (SettingsTab tab : SettingsTabs::sidebarTabs())
            EXPECT_FALSE(view.row(tab)->isSelected()) << raw;
        // In Qt a null QString equals an empty one, so this accepts the cleared value.
        EXPECT_EQ(UserDefaults::shared().stringValue(pendingKey), QString()) << raw;
    }
}

} // namespace
