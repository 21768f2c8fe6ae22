#pragma once

#include "app/SidebarTab.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;
class SidebarRow;

// The floating, rounded column of the eight tabs with the theme button at its foot.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(QWidget* parent = nullptr);

    void setSelectedTab(SidebarTab tab);
    void setTabEnabled(SidebarTab tab, bool enabled);
    SidebarRow* row(SidebarTab tab) const;
    QAbstractButton* themeButton() const { return themeButton_; }
    // Redraws the theme button's symbol and text for the scheme the sidebar is in.
    void refreshTheme();

Q_SIGNALS:
    void tabClicked(SidebarTab tab);
    void toggleTheme();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<SidebarRow*> rows_;
    QAbstractButton* themeButton_;
    QLabel* themeSymbol_;
    QLabel* themeText_;
};
