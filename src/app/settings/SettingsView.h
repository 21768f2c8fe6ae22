#pragma once

#include "settings/SettingsTab.h"

#include <QAbstractButton>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;
class UserDefaults;

// Makes a page of the settings window afresh; each page builds its own state.
using SettingsPageFactory = std::function<QWidget*(QWidget* parent)>;
using SettingsPageFactories = QMap<SettingsTab, SettingsPageFactory>;

// One row of the settings sidebar: the page's symbol and title. A row whose page is not built is disabled.
class SettingsNavigationButton : public QAbstractButton {
    Q_OBJECT
public:
    SettingsNavigationButton(SettingsTab tab, QWidget* parent = nullptr);

    SettingsTab tab() const { return tab_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override { return {248, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsTab tab_;
    bool selected_ = false;
};

// The screen of the main window's Settings tab: a 280-point sidebar of pages and the selected page beside
// it. Only the selected page exists; choosing another builds it anew. Other screens open a page by storing
// its raw value under "pendingSettingsTab" (applied when the screen appears and whenever it changes while
// shown, then cleared). The screen is made anew each time the tab is chosen.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 280;

    SettingsView(UserDefaults& defaults, SettingsPageFactories pages, QWidget* parent = nullptr);

    SettingsTab selectedTab() const { return selectedTab_; }
    QWidget* currentPage() const { return page_; }
    bool hasPage(SettingsTab tab) const { return pages_.contains(tab); }
    SettingsNavigationButton* row(SettingsTab tab) const { return rows_.value(tab, nullptr); }

    void selectTab(SettingsTab tab); // a page without a factory is not shown

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyPending();
    void showPage();

    UserDefaults& defaults_;
    SettingsPageFactories pages_;
    QMap<SettingsTab, SettingsNavigationButton*> rows_;
    SettingsTab selectedTab_ = SettingsTab::models;
    QPointer<QWidget> page_;
    QWidget* pageArea_;
    QVBoxLayout* pageLayout_;
};
