#pragma once

#include "app/MainScreens.h"
#include "app/SidebarTab.h"
#include "ui/Theme.h"

#include <QMap>
#include <QWidget>

class DictationCoordinator;
class Sidebar;
class ThemedSurface;

// The main window's content: the sidebar of eight tabs, the screen of the selected tab beside it and the
// strip under the title. Any part of the program brings it to a tab by posting "NavigateToTab" with the
// tab's object; the observer starts when the content first comes on screen.
class ContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{1020, 640};

    ContentView(DictationCoordinator& coordinator, ScreenFactories screens, QWidget* parent = nullptr);

    SidebarTab selectedTab() const { return selectedTab_; }
    bool hasScreen(SidebarTab tab) const { return screens_.contains(tab); }
    QWidget* currentScreen() const; // null when the selected tab has no screen
    Sidebar* sidebar() const { return sidebar_; }
    ColorScheme colorScheme() const;

    // What a click on a row does.
    void selectTab(SidebarTab tab);

Q_SIGNALS:
    void selectedTabChanged(SidebarTab tab);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setSelectedTab(SidebarTab tab);
    void applyTheme();
    void layoutChildren();

    DictationCoordinator& coordinator_;
    ScreenFactories screens_;
    QMap<SidebarTab, QWidget*> built_;
    SidebarTab selectedTab_ = SidebarTab::activity;
    bool observing_ = false;
    ThemedSurface* background_;
    Sidebar* sidebar_;
    QWidget* content_;
};
