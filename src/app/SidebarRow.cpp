/*
 * Draws one tab entirely by hand from three pieces of state: selected, enabled and the hover
 * level. Entering and leaving start a fade, the fade writes hoverLevel_ and asks for a repaint,
 * and paintEvent() turns the state into fill and colours. Selection wins over hover: selecting a
 * row ends its fade, and a selected row starts none when the pointer enters.
 */
#include "app/SidebarRow.h"

#include "platform/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

// The label sits inside 12 points of horizontal and 2 of vertical padding; the hover shape is 2 points
// wider on each side than the selection background.
constexpr int outerHorizontal = 12;
constexpr int outerVertical = 2;
constexpr int labelHeight = 34;
constexpr int hoverInset = 10;

} // namespace

SidebarRow::SidebarRow(SidebarTab tab, QWidget* parent) : QAbstractButton(parent), tab_(tab) {
    setText(SidebarTabs::title(tab));
    setAccessibleName(SidebarTabs::title(tab));
    // 34 + 2 * 2 = 38, the height sizeHint() returns as a plain number; the two have to change
    // together.
    setFixedHeight(labelHeight + 2 * outerVertical);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    hoverFade_ = new QVariantAnimation(this);
    hoverFade_->setDuration(hoverFadeMs);
    hoverFade_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(hoverFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverLevel_ = value.toReal();
        update();
    });
}

void SidebarRow::fadeHover(bool on) {
    hovering_ = on;
    hoverFade_->stop();
    hoverFade_->setStartValue(hoverLevel_);
    hoverFade_->setEndValue(on ? 1.0 : 0.0);
    hoverFade_->start();
}

void SidebarRow::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    // A row that becomes unselected starts without hover; a selected one has none.
    hoverFade_->stop();
    hovering_ = false;
    hoverLevel_ = 0;
    setCursor(selected_ || !isEnabled() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setAccessibleDescription(selected_ ? QStringLiteral("selected") : QString());
    update();
}

QColor SidebarRow::foreground(bool selected, ColorScheme scheme) {
    if (selected)
        return Theme::color(NamedColor::AppAccentText, scheme);
    return scheme == ColorScheme::dark ? QColor::fromRgbF(1, 1, 1, 0.8f) : QColor::fromRgbF(0, 0, 0, 0.6f);
}

void SidebarRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if (selected_ || !isEnabled())
        return;
    setCursor(Qt::PointingHandCursor);
    fadeHover(true);
}

void SidebarRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    unsetCursor();
    // The level is tested too, so a remainder fades even when hovering_ is already off; a row at
    // rest starts no animation.
    if (hovering_ || hoverLevel_ > 0)
        fadeHover(false);
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Theme::schemeOf(this);
    const QRectF label(outerHorizontal, outerVertical, width() - 2 * outerHorizontal, labelHeight);
    // A row without a screen is greyed out even while chosen: accent on an accent fill would read as an
    // open tab.
    const bool shownSelected = selected_ && isEnabled();
    if (shownSelected) {
        QColor fill = Theme::color(NamedColor::AppAccentColor, scheme);
        fill.setAlphaF(0.15f);
        QPainterPath shape;
        shape.addRoundedRect(label, 6, 6);
        painter.fillPath(shape, fill);
    } else if (hoverLevel_ > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(hoverInset, outerVertical, width() - 2 * hoverInset, labelHeight), 6, 6);
        // White at no more than 5 % opacity; halfway through the fade it is 2.5 %.
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.05f * hoverLevel_));
    }
    QColor color = foreground(shownSelected, scheme);
    // Scales the alpha the colour already has: a disabled row drops from 0.8 to 0.28 in the dark
    // scheme and from 0.6 to 0.21 in the light one.
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.35f);
    // The symbol is centred in a 24-point box and the title starts 12 points after it. The box
    // spans x 22 to 46, so the 15-point pixmap sits at 26.5 and the title begins at 58; in a row
    // 175 wide the title gets 105.
    const QRectF symbol(label.left() + 10, label.center().y() - 12, 24, 24);
    const QPixmap pixmap =
        Icons::pixmap(SidebarTabs::symbol(tab_), QSize(15, 15), color, devicePixelRatioF());
    painter.drawPixmap(QPointF(symbol.center().x() - 7.5, symbol.center().y() - 7.5), pixmap);
    painter.setPen(color);
    painter.setFont(Theme::systemFont(14, QFont::Medium));
    const QRectF title(symbol.right() + 12, label.top(), label.right() - symbol.right() - 12, label.height());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, text());
}
