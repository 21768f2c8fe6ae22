#include "app/SidebarRow.h"

#include "platform/Icons.h"

#include <QPainter>
#include <QPainterPath>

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
    setFixedHeight(labelHeight + 2 * outerVertical);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void SidebarRow::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    hovering_ = false; // a row that becomes unselected starts without hover
    setCursor(selected_ || !isEnabled() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setAccessibleDescription(selected_ ? QStringLiteral("selected") : QString());
    update();
}

QColor SidebarRow::foreground(bool selected, ColorScheme scheme) {
    if (selected)
        return Theme::color(NamedColor::AppAccentColor, scheme);
    return scheme == ColorScheme::dark ? QColor::fromRgbF(1, 1, 1, 0.8f) : QColor::fromRgbF(0, 0, 0, 0.6f);
}

void SidebarRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if (selected_ || !isEnabled())
        return;
    hovering_ = true;
    setCursor(Qt::PointingHandCursor);
    update();
}

void SidebarRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    unsetCursor();
    update();
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Theme::schemeOf(this);
    const QRectF label(outerHorizontal, outerVertical, width() - 2 * outerHorizontal, labelHeight);
    if (selected_) {
        QColor fill = Theme::color(NamedColor::AppAccentColor, scheme);
        fill.setAlphaF(0.15f);
        QPainterPath shape;
        shape.addRoundedRect(label, 6, 6);
        painter.fillPath(shape, fill);
    } else if (hovering_) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(hoverInset, outerVertical, width() - 2 * hoverInset, labelHeight), 6, 6);
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.05f));
    }
    QColor color = foreground(selected_, scheme);
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.35f);
    const QRectF symbol(label.left() + 10, label.center().y() - 12, 24, 24);
    const QPixmap pixmap =
        Icons::pixmap(SidebarTabs::symbol(tab_), QSize(15, 15), color, devicePixelRatioF());
    painter.drawPixmap(QPointF(symbol.center().x() - 7.5, symbol.center().y() - 7.5), pixmap);
    painter.setPen(color);
    painter.setFont(Theme::systemFont(14, QFont::Medium));
    const QRectF title(symbol.right() + 12, label.top(), label.right() - symbol.right() - 12, label.height());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, text());
}
