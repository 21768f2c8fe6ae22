/*
 * Draws the building blocks of the help screen: a link pill, a card and a hotkey badge, each
 * painting its own background. linkCard joins the first two, giving a card its pill as accessory
 * and sending the pill's click to a callback. The pill and the badge share fillPill for their
 * tint, while text and icon colours are looked up through Theme, so a change of scheme needs no
 * new widgets.
 */
#include "app/help/HelpCards.h"

#include "platform/Icons.h"
#include "ui/FormText.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"
#include "ui/WrappedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.3 comes out at 0.15.
QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// Its painter ends when the function returns, which lets a caller open its own on the same widget
// afterwards; two painters may not be active on one widget at once.
void fillPill(QWidget* widget, qreal opacity) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(widget->rect()), 8, 8);
    painter.fillPath(shape, withOpacity(Theme::color(NamedColor::AppAccentColor, widget), opacity));
}

} // namespace

HelpPillButton::HelpPillButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setFont(Theme::systemFont(12, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Leaves 14 pixels at each side and 10 above and below the text. The Fixed size policy makes this
// the size a layout gives, so a text 60 wide gets a pill 88 wide.
QSize HelpPillButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 28, metrics.height() + 20};
}

void HelpPillButton::paintEvent(QPaintEvent*) {
    fillPill(this, isDown() ? 0.25 : 0.15);
    QPainter painter(this);
    // A pill without a link to open is greyed, in a grey that still reads (the faded accent read 1.4:1).
    const QColor text =
        Theme::color(isEnabled() ? NamedColor::AppAccentText : NamedColor::AppTextSecondary, this);
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, this->text());
}

HelpCard::HelpCard(const QString& icon, const QString& title, const QString& description, QWidget* accessory,
                   QWidget* parent)
    : QWidget(parent), icon_(new QLabel(this)), title_(new QLabel(title, this)),
      description_(new WrappedLabel(description, this)), iconName_(icon) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 20, 12, 20);
    row->setSpacing(12);
    icon_->setFixedSize(24, 26);
    icon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    row->addWidget(icon_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Theme::systemFont(14, QFont::Medium));
    description_->setTextFormat(Qt::PlainText);
    description_->setWordWrap(true);
    description_->setFont(Theme::systemFont(12));
    column->addWidget(title_);
    column->addWidget(description_);
    row->addLayout(column, 1);
    // Taken over from the caller, so the card deletes the accessory along with itself.
    if (accessory) {
        accessory->setParent(this);
        row->addWidget(accessory, 0, Qt::AlignTop);
    }
    // The icon's colour is baked into its pixmap, so it is rendered anew here, at the screen's
    // pixel ratio; the labels only need another text colour.
    Theme::follow(this, [this] {
        icon_->setPixmap(Icons::pixmap(iconName_, QSize(16, 16),
                                       Theme::color(NamedColor::AppAccentText, this), devicePixelRatioF()));
        FormText::setTextColor(title_, Theme::color(NamedColor::AppTextPrimary, this));
        FormText::setTextColor(description_, Theme::color(NamedColor::AppTextSecondary, this));
        update();
    });
}

void HelpCard::paintEvent(QPaintEvent*) {
    const bool dark = Theme::schemeOf(this) == ColorScheme::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A pen 1 wide is centred on its path; half a pixel of inset keeps the outer half of the
    // outline inside the widget instead of clipped at its edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, dark ? withOpacity(Qt::white, 0.015) : withOpacity(Qt::gray, 0.06));
    painter.setPen(QPen(withOpacity(Theme::color(NamedColor::AppAccentColor, this), borderOpacity(dark)), 1));
    painter.drawPath(shape);
}

HelpCard* linkCard(const QString& icon, const QString& title, const QString& description,
                   const QString& buttonTitle, const QUrl& address, std::function<void(const QUrl&)> open,
                   QWidget* parent) {
    auto* pill = new HelpPillButton(buttonTitle);
    // Both captures are copies, so they outlast the caller's arguments. open is called unchecked
    // and must hold a function.
    QObject::connect(pill, &QAbstractButton::clicked, pill, [address, open] { open(address); });
    auto* card = new HelpCard(icon, title, description, pill, parent);
    // A build without the address has nowhere to lead: no card rather than a greyed button.
    card->setVisible(address.isValid() && !address.isRelative());
    return card;
}

HotkeyBadge::HotkeyBadge(QWidget* parent)
    : QWidget(parent), symbol_(new QLabel(this)), text_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    row->addWidget(symbol_);
    row->addWidget(text_);
    text_->setTextFormat(Qt::PlainText);
    QFont font = Theme::systemFont(16, QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("monospace"));
    text_->setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::follow(this, [this] {
        const QColor accent = Theme::color(NamedColor::AppAccentText, this);
        symbol_->setPixmap(
            Icons::pixmap(QStringLiteral("keyboard"), QSize(18, 18), accent, devicePixelRatioF()));
        FormText::setTextColor(text_, accent);
        update();
    });
}

void HotkeyBadge::setText(const QString& text) {
    text_->setText(text);
}

void HotkeyBadge::paintEvent(QPaintEvent*) {
    fillPill(this, 0.15);
}
