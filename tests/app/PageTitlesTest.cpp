/*
 * Opens each screen of the main window and compares where the page titles sit. For every tab that
 * has a screen, and for each settings and tools page inside one, the test selects it, lets the
 * layout settle and records the height of the titles shown. Only then are the heights compared, so
 * one run can name every page that is off.
 */
#include "ShellDoubles.h"
#include "app/ContentView.h"
#include "app/MainScreens.h"
#include "app/settings/SettingsView.h"
#include "modes/ContextManager.h"
#include "modes/ModeDatabase.h"
#include "modes/ModesViewModel.h"
#include "settings/SettingsTab.h"
#include "support/TestServices.h"
#include "tools/ToolsView.h"
#include "ui/ListScreenHeader.h"
#include "ui/PageTitle.h"

#include <QCoreApplication>
#include <QMap>

#include <gtest/gtest.h>

namespace {

struct PageLooks : ::testing::Test {
    TestServices services;
    FakeCoordinator coordinator;
    // Declared after the services it is built from, so it is destroyed before them.
    std::unique_ptr<ModesViewModel> styles; // the program makes it at launch

    void SetUp() override {
        styles = std::make_unique<ModesViewModel>(services.modes(), services.modeContext());
    }

    // The window's height of each title shown, by page.
    static void addTitles(QMap<QString, int>& tops, const QString& page, QWidget* window) {
        for (PageTitle* title : window->findChildren<PageTitle*>()) {
            // Pages that are not selected may still exist in the window, so their hidden titles
            // are left out.
            if (title->isVisibleTo(window))
                tops.insert(page + " | " + title->titleWidget()->accessibleName(),
                            title->mapTo(window, QPoint()).y());
        }
    }
};

// Every page's title sits at one height, whichever tab, settings page or tool is shown, and the Notes and
// Tasks screens show one and the same header.
TEST_F(PageLooks, EveryPageTitleSitsAtOneHeightAndNotesAndTasksShareTheirHeader) {
    ContentView content(coordinator, MainScreens::factories(services, {*styles}));
    // Gives the window its normal size before measuring, since the layout depends on it.
    content.resize(ContentView::contentSize);
    content.show();
    QMap<QString, int> tops;
    QMap<SidebarTab, ListScreenHeader*> headers;
    for (SidebarTab tab : SidebarTabs::allCases()) {
        if (!content.hasScreen(tab))
            continue;
        content.selectTab(tab);
        QCoreApplication::processEvents();
        const QString name = SidebarTabs::title(tab);
        QWidget* screen = content.currentScreen();
        // Stores null for a screen without such a header. The assertions at the end turn that into
        // a failure for Notes and Tasks.
        headers.insert(tab, screen->findChild<ListScreenHeader*>());
        // The settings may be the screen itself or sit somewhere inside it, so both are tried.
        auto* settings = qobject_cast<SettingsView*>(screen);
        if (!settings)
            settings = screen->findChild<SettingsView*>();
        if (settings) {
            for (SettingsTab page : SettingsTabs::sidebarTabs()) {
                settings->selectTab(page);
                // The layout of the page just selected has to be finished before its position is
                // read.
                QCoreApplication::processEvents();
                addTitles(tops, name + " > " + SettingsTabs::title(page), &content);
            }
        } else if (auto* tools = qobject_cast<ToolsView*>(screen)) {
            for (ToolsTab page : {ToolsTab::tools, ToolsTab::vocabulary, ToolsTab::dictionary}) {
                tools->select(page);
                QCoreApplication::processEvents();
                addTitles(tops, name + " > " + ToolsTabs::title(page), &content);
            }
        } else {
            addTitles(tops, name, &content);
        }
    }

    // Guards against an empty result, since pages without any title would pass the comparison of
    // heights. Matching by prefix lets Settings be met by any of its pages.
    for (const QString page : {"Notes", "Tasks", "Tools", "Import", "History", "Settings",
                               "Settings > Models", "Tools > Assistants", "Hub"}) {
        EXPECT_TRUE(
            std::ranges::any_of(tops.keys(), [&](const QString& key) { return key.startsWith(page); }))
            << "no title on " << page.toStdString();
    }
    const QList<int> heights = tops.values();
    // The first height serves as the reference, so the test asks for equal heights, not for a
    // particular number.
    const int first = heights.isEmpty() ? -1 : heights.first();
    for (auto it = tops.cbegin(); it != tops.cend(); ++it)
        EXPECT_EQ(it.value(), first) << it.key().toStdString();

    ASSERT_TRUE(headers.value(SidebarTab::notesV4));
    ASSERT_TRUE(headers.value(SidebarTab::tasks));
    // Compares whole points, so the first segment must agree sideways as well as in height.
    EXPECT_EQ(headers.value(SidebarTab::notesV4)->segments().first()->mapTo(&content, QPoint()),
              headers.value(SidebarTab::tasks)->segments().first()->mapTo(&content, QPoint()));
}

} // namespace
