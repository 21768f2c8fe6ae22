#include "app/MainScreens.h"
#include "app/settings/SettingsPages.h"
#include "app/settings/SettingsView.h"
#include "filetranscription/views/TranscribeFileView.h"
#include "platform/Clock.h"
#include "platform/Icons.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderDetailView.h"
#include "providers/ProviderPresentation.h"
#include "settings/SettingsTab.h"
#include "support/TestServices.h"
#include "tools/ToolsView.h"

#include <QColor>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The names asked for since the list was last read, without the ones asked for before.
QStringList newlyUnknown(const QStringList& before) {
    QStringList added = Icons::unknownRequested();
    for (const QString& name : before)
        added.removeAll(name);
    return added;
}

// A name with no picture leaves an empty space where a row's symbol belongs: every screen of the settings
// window, of the Tools tab and of the Import tab (with its drop zone in both states) is walked, with the
// symbols that rows take from their data.
TEST(ScreenSymbols, EverySymbolTheSettingsToolsAndImportScreensAskForHasAPicture) {
    TestServices services;
    const QStringList before = Icons::unknownRequested();

    QStringList listed;
    for (SettingsTab tab :
         {SettingsTab::models, SettingsTab::providers, SettingsTab::vocabulary, SettingsTab::dictionary,
          SettingsTab::settings, SettingsTab::preferences, SettingsTab::privacyStorage, SettingsTab::updates})
        listed << SettingsTabs::symbol(tab);
    for (ToolsTab tab : ToolsTabs::allCases())
        listed << ToolsTabs::symbol(tab);
    for (const Tool& tool : Tool::catalogue())
        listed << tool.icon;
    for (ProviderType provider : ProviderType::allCases())
        listed << ProviderPresentation::symbolName(provider);
    for (const QString& name : listed)
        EXPECT_TRUE(Icons::contains(name)) << name.toStdString();

    SettingsView settings(UserDefaults::shared(), SettingsPages::factories(services, {}));
    settings.show();
    for (SettingsTab tab : SettingsTabs::sidebarTabs()) {
        settings.selectTab(tab);
        QTest::qWait(20);
    }
    ToolsView tools(MainScreens::toolsEnvironment(services));
    tools.show();
    for (ToolsTab tab : {ToolsTab::tools, ToolsTab::vocabulary, ToolsTab::dictionary}) {
        tools.select(tab);
        QTest::qWait(20);
    }
    for (ProviderType provider : ProviderType::allCases()) {
        ProviderDetailView detail(provider, {services.keychain(),
                                             UserDefaults::shared(),
                                             NotificationCenter::shared(),
                                             services.workspace(),
                                             {},
                                             {}});
        detail.show();
    }
    TranscribeFileView import({}, Clock::system());
    import.show();
    import.model().setDragging(true);
    import.model().setDragging(false);
    EXPECT_EQ(newlyUnknown(before), QStringList());
}

} // namespace
