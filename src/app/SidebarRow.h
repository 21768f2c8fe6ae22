#pragma once

#include "app/SidebarTab.h"
#include "ui/Theme.h"

#include <QAbstractButton>

class QVariantAnimation;

// One tab of the sidebar: its symbol and title, accent on a tinted background when selected, a faint
// highlight and a pointing hand under the pointer otherwise.
class SidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    SidebarRow(SidebarTab tab, QWidget* parent = nullptr);

    SidebarTab tab() const { return tab_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHovering() const { return hovering_; }
    // How far the hover highlight has faded in: 0 none, 1 full. Changes ease in and out.
    qreal hoverLevel() const { return hoverLevel_; }

    static constexpr int hoverFadeMs = 100;

    // The colour of symbol and title in a state.
    static QColor foreground(bool selected, ColorScheme scheme);

    QSize sizeHint() const override { return {175, 38}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void fadeHover(bool on);

    SidebarTab tab_;
    bool selected_ = false;
    bool hovering_ = false;
    qreal hoverLevel_ = 0;
    QVariantAnimation* hoverFade_ = nullptr;
};
