/*
 * Builds the labels, symbols, tiles and scrolling page body of the provider pages. Pieces made
 * with a QColor keep that colour, while those made with a NamedColor are handed to the Theme
 * follow functions so that they change with the scheme. ProviderCard paints its own rounded shape
 * and offers its layout for content; iconTile is such a card with the margins removed and a symbol
 * in the middle.
 */
#include "providers/ProviderWidgets.h"

#include "platform/Icons.h"
#include "ui/SchemeFollow.h"
#include "ui/ThemedBackground.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ProviderWidgets {

namespace {

class PageBackground final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::card, Theme::schemeOf(this));
    }
};

QLabel* symbolBox(int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Leaves 2 pixels around the symbol on each side: a size of 24 gives a box of 28.
    label->setFixedSize(size + 4, size + 4);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// The page must not have a layout yet, since a widget takes only one. Content goes into the
// returned body, not into the page.
QWidget* scrollBody(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, so wrapping labels break their lines there; with the
    // horizontal bar off, wider content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new PageBackground(scroll);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    return body;
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAccessibleName(text);
    label->setWordWrap(true);
    setTextColor(label, color);
    return label;
}

QLabel* symbol(const QString& name, int size, const QColor& color, QWidget* parent) {
    QLabel* label = symbolBox(size, parent);
    label->setPixmap(Icons::pixmap(name, QSize(size, size), color, label->devicePixelRatioF()));
    return label;
}

QLabel* label(const QString& text, const QFont& font, NamedColor color, QWidget* parent) {
    QLabel* made = label(text, font, Theme::color(color, parent), parent);
    Theme::followTextColor(made, color);
    return made;
}

QLabel* symbol(const QString& name, int size, NamedColor color, QWidget* parent) {
    QLabel* made = symbolBox(size, parent);
    Theme::followSymbol(made, name, QSize(size, size), color);
    return made;
}

QWidget* iconTile(const QString& symbolName, int tileSize, int symbolSize, QWidget* parent) {
    // The corner radius steps with the size: a tile of 56 gets 12, one of 55 gets 8.
    auto* tile = new ProviderCard(tileSize >= 56 ? 12 : 8, parent);
    Theme::follow(tile, [tile] {
        QColor fill = accent(tile);
        fill.setAlphaF(0.1);
        // The invalid QColor as border means no outline is drawn.
        tile->setColors(fill, QColor());
    });
    tile->setFixedSize(tileSize, tileSize);
    // The card's default margins of 12 would leave a 40 pixel tile only 16 pixels for its symbol.
    tile->content()->setContentsMargins(0, 0, 0, 0);
    tile->content()->addWidget(symbol(symbolName, symbolSize, NamedColor::AppAccentText, tile), 0,
                               Qt::AlignCenter);
    return tile;
}

QColor accent(const QWidget* widget) {
    return Theme::color(NamedColor::AppAccentColor, widget);
}

QColor titleText(const QWidget* widget) {
    return Theme::color(NamedColor::AppTextPrimary, widget);
}

QColor mutedText(const QWidget* widget) {
    return Theme::color(NamedColor::AppTextSecondary, widget);
}

} // namespace ProviderWidgets

ProviderCard::ProviderCard(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    content_ = new QVBoxLayout(this);
    content_->setContentsMargins(12, 12, 12, 12);
    content_->setSpacing(8);
}

void ProviderCard::setColors(const QColor& fill, const QColor& border) {
    fill_ = fill;
    border_ = border;
    update();
}

void ProviderCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the 1-wide outline inside the widget: at a width of 100 the path
    // runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    painter.fillPath(shape, fill_);
    if (border_.isValid())
        painter.strokePath(shape, QPen(border_, 1));
}
