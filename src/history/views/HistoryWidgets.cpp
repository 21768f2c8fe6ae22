/*
 * Paints the small labels used around the history list and opens its message boxes. Each chip
 * computes its size from its font metrics in sizeHint and paints with the same paddings in
 * paintEvent, so the numbers in the two methods must change together. Colors are looked up at each
 * paint, which lets a chip follow a change of theme. The message boxes are opened without waiting
 * and delete themselves when closed.
 */
#include "history/views/HistoryWidgets.h"

#include "platform/Icons.h"

#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

constexpr int chipIconSize = 12;

QColor white(double opacity) {
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

FilterChip::FilterChip(const QString& title, bool isActive, std::optional<QString> icon, QWidget* parent)
    : QAbstractButton(parent), isActive_(isActive), icon_(std::move(icon)) {
    setText(title);
    setAccessibleName(title);
    setFont(Theme::systemFont(12));
    setCursor(Qt::PointingHandCursor);
}

void FilterChip::setTitle(const QString& title, bool isActive) {
    setText(title);
    setAccessibleName(title);
    isActive_ = isActive;
    // The width depends on the title, so the layout has to ask for the size again; update alone
    // would repaint in the old frame.
    updateGeometry();
    update();
}

QSize FilterChip::sizeHint() const {
    const QFontMetrics metrics(font());
    // 12 pixels on each side, as paintEvent starts at x = 12. A title 50 pixels wide takes 74, or
    // 90 with an icon and its gap of 4.
    int width = metrics.horizontalAdvance(text()) + 24;
    if (icon_)
        width += chipIconSize + 4;
    return {width, metrics.height() + 12};
}

void FilterChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half the pen's width, so the 1-pixel outline lies fully inside the widget
    // instead of being cut at its edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isActive_) {
        // White washes out on the light page: there the chip is a shade of black.
        const bool dark = Theme::schemeOf(this) == ColorScheme::dark;
        const auto tint = [dark](double opacity) {
            // Black gets 0.3 of the given opacity: the outline's 0.3 becomes 0.09 and the fill's
            // 0.2 becomes 0.06.
            return dark ? white(opacity) : QColor::fromRgbF(0, 0, 0, float(opacity * 0.3));
        };
        painter.setPen(QPen(tint(0.3), 1));
        painter.setBrush(tint(0.2));
        painter.drawRoundedRect(frame, 4, 4);
    }
    int x = 12;
    if (icon_) {
        QColor iconColor = Theme::color(NamedColor::AppTextSecondary, this);
        // Multiplied rather than set, so a theme color that is already translucent keeps its
        // share.
        iconColor.setAlphaF(iconColor.alphaF() * 0.8f);
        const QSize size(chipIconSize, chipIconSize);
        painter.drawPixmap(QRect(QPoint(x, (height() - size.height()) / 2), size),
                           Icons::pixmap(*icon_, size, iconColor, devicePixelRatioF()));
        x += chipIconSize + 4;
    }
    painter.setPen(Theme::color(isActive_ ? NamedColor::AppTextPrimary : NamedColor::AppTextSecondary, this));
    painter.setFont(font());
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

MetadataChip::MetadataChip(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent), symbol_(symbol), text_(text) {
    QFont chipFont = Theme::systemFont(11, QFont::Medium);
    setFont(chipFont);
    setAccessibleName(text);
    // Keeps a layout from stretching or squeezing the capsule away from its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MetadataChip::sizeHint() const {
    const QFontMetrics metrics(font());
    // Left padding, symbol, gap, text and right padding: a text 60 pixels wide gives 8 + 10 + 4 +
    // 60 + 8 = 90.
    return {8 + 10 + 4 + metrics.horizontalAdvance(text_) + 8, metrics.height() + 8};
}

void MetadataChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor secondary = Theme::color(NamedColor::AppTextSecondary, this);
    QColor fill = secondary;
    fill.setAlphaF(0.08f);
    QColor outline = secondary;
    outline.setAlphaF(0.12f);
    // Half of the 0.5 pen, for an outline that stays inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setPen(QPen(outline, 0.5));
    painter.setBrush(fill);
    // A radius of half the height turns both ends into half circles.
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    const QColor label = palette().color(QPalette::PlaceholderText);
    const QSize size(10, 10);
    painter.drawPixmap(QRect(QPoint(8, (height() - size.height()) / 2), size),
                       Icons::pixmap(symbol_, size, label, devicePixelRatioF()));
    painter.setPen(label);
    painter.drawText(QRect(8 + 10 + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
}

void showMessage(QWidget* parent, const QString& title, const QString& message) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, message, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->button(QMessageBox::Ok)->setText(QObject::tr("OK"));
    box->button(QMessageBox::Ok)->setAccessibleName(QObject::tr("OK"));
    // Unlike exec, open returns at once, so the box has to live on the heap and clean up after
    // itself.
    box->open();
}

void askToConfirm(QWidget* parent, const QString& title, const QString& message, const QString& confirmText,
                  bool confirmIsDefault, const std::function<void()>& confirmed) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, message, QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* confirm = box->addButton(confirmText, QMessageBox::DestructiveRole);
    confirm->setAccessibleName(confirmText);
    // As the one button with the reject role, this is also what Escape chooses.
    QPushButton* cancel = box->addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    cancel->setAccessibleName(QObject::tr("Cancel"));
    // Enter presses the default button, so this decides whether a quick Enter confirms or cancels.
    box->setDefaultButton(confirmIsDefault ? confirm : cancel);
    // The connection keeps its own copy of confirmed, as the caller's may be gone by the time of
    // the click. parent is the context: confirmed does not run once parent is destroyed, and a
    // null parent would leave the button without its action.
    QObject::connect(confirm, &QAbstractButton::clicked, parent, confirmed);
    box->open();
}
