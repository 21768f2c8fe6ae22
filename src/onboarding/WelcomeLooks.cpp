/*
 * Turns the state of each welcome row into colours and draws the row from them. A look function
 * takes a state and a widget and fills a CardLook; the paint functions then work from that struct
 * alone and know nothing of the state behind it. Colours are resolved for the widget's scheme at
 * the time of the call, so a look has to be made again when the scheme changes. Nothing is kept
 * here between calls.
 */
#include "onboarding/WelcomeLooks.h"

#include "platform/Icons.h"
#include "ui/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace WelcomeLooks {

// Multiplies the alpha the colour already has instead of replacing it, so a theme colour that is
// itself translucent stays proportionally so: alpha 0.5 at opacity 0.6 gives 0.3.
QColor at(QColor color, qreal opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

namespace {

bool isLight(const QWidget* widget) {
    return Theme::schemeOf(widget) == ColorScheme::light;
}

constexpr int glyphSize = 22;

} // namespace

// The tint is matched by exact equality with the constants of the header, so pass those and not a
// faded copy from at(). Whatever matches none of them, such as the theme's accent, gets the accent
// text colour.
QColor statusText(const QColor& tint, const QWidget* widget) {
    const bool light = isLight(widget);
    if (tint == systemGreen)
        return Theme::color(NamedColor::AppSuccessText, widget);
    if (tint == systemRed)
        return light ? QColor(0xC4, 0x00, 0x1A) : QColor(0xFF, 0x69, 0x61);
    if (tint == systemOrange)
        return Theme::color(NamedColor::AppWarningText, widget);
    if (tint == modelBlue)
        return Theme::accentText(light ? ColorScheme::light : ColorScheme::dark);
    return Theme::color(NamedColor::AppAccentText, widget);
}

QColor glyphOn(const QColor& tint, const QWidget* widget) {
    return isLight(widget) ? statusText(tint, widget) : QColor(Qt::white);
}

void paintCard(QPainter& painter, const QRectF& rect, const CardLook& look, qreal radius) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel of inset on each side puts the centre of the one-pixel pen inside the
    // rectangle; without it half of the border would fall outside and be clipped.
    shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    QLinearGradient fill(rect.topLeft(), rect.bottomRight());
    fill.setColorAt(0, look.backgroundTop);
    fill.setColorAt(1, look.backgroundBottom);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(look.border, 1));
    painter.drawPath(shape);
}

// Centres the symbol by the tile's middle: a tile 48 wide at x 20 has its centre at 44, so the
// symbol runs from 33 to 55.
QRectF glyphIn(const QRectF& tile) {
    return {tile.center().x() - glyphSize / 2.0, tile.center().y() - glyphSize / 2.0, glyphSize, glyphSize};
}

void paintTile(QPainter& painter, const QRectF& tile, const CardLook& look, const QString& icon) {
    QPainterPath shape;
    shape.addRoundedRect(tile, 14, 14);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, at(look.tint, look.tileOpacity));
    // This end of the gradient is the same in all states; a look sets the strength of the upper
    // left corner alone.
    fill.setColorAt(1, at(look.tint, 0.2));
    painter.fillPath(shape, fill);
    painter.setPen(QPen(look.tileStroke, 1));
    painter.drawPath(shape);
    const QPixmap glyph =
        Icons::pixmap(icon, QSize(glyphSize, glyphSize), look.glyph, painter.device()->devicePixelRatioF());
    if (!glyph.isNull())
        painter.drawPixmap(glyphIn(tile).topLeft(), glyph);
}

CardLook permissionLook(WelcomeFlow::PermissionStatus status, const QWidget* widget) {
    const QColor accent = Theme::color(NamedColor::AppAccentColor, widget);
    const QColor card = Theme::color(NamedColor::AppCardBackground, widget);
    CardLook look;
    switch (status) {
    case WelcomeFlow::PermissionStatus::pending:
        look.tint = accent;
        look.tileStroke = at(accent, 0.35);
        look.glyph = glyphOn(accent, widget);
        look.description = Theme::color(NamedColor::AppTextSecondary, widget);
        look.backgroundTop = at(card, 0.75);
        look.backgroundBottom = at(card, 0.6);
        look.border = at(Theme::color(NamedColor::AppCardBorder, widget), 0.45);
        // Pending leaves early because it is the neutral look, on a plain card with the default
        // tile opacity. The other states set a tint and a description colour, then share the tail
        // below, which derives the rest from that tint.
        return look;
    case WelcomeFlow::PermissionStatus::requesting:
        look.tint = accent;
        look.description = statusText(accent, widget);
        break;
    case WelcomeFlow::PermissionStatus::granted:
        look.tint = systemGreen;
        look.description = statusText(systemGreen, widget);
        break;
    case WelcomeFlow::PermissionStatus::denied:
        look.tint = systemRed;
        look.description = statusText(systemRed, widget);
        break;
    case WelcomeFlow::PermissionStatus::requiresManualSetup:
    case WelcomeFlow::PermissionStatus::unavailable:
        look.tint = systemOrange;
        look.description = statusText(systemOrange, widget);
        break;
    }
    look.tileOpacity = 0.36;
    look.tileStroke = at(look.tint, 0.55);
    look.glyph = glyphOn(look.tint, widget);
    look.backgroundTop = at(look.tint, 0.18);
    look.backgroundBottom = at(card, 0.68);
    look.border = status == WelcomeFlow::PermissionStatus::requesting ? at(accent, 0.45) : at(look.tint, 0.5);
    return look;
}

CardLook modelLook(WelcomeFlow::ModelDownloadStatus status, const QWidget* widget) {
    using Status = WelcomeFlow::ModelDownloadStatus;
    const QColor card = Theme::color(NamedColor::AppCardBackground, widget);
    CardLook look;
    look.backgroundTop = at(card, 0.75);
    look.backgroundBottom = at(card, 0.6);
    // A failed model gets an orange tile and border, but its description below is red.
    look.tint = status == Status::completed ? systemGreen
                : status == Status::failed  ? systemOrange
                                            : modelBlue;
    const bool pending = status == Status::pending;
    look.tileOpacity = pending ? 0.24 : 0.36;
    look.tileStroke = at(look.tint, pending ? 0.35 : 0.55);
    look.glyph = glyphOn(look.tint, widget);
    switch (status) {
    case Status::pending:
        look.description = Theme::color(NamedColor::AppTextSecondary, widget);
        look.border = at(Theme::color(NamedColor::AppCardBorder, widget), 0.45);
        break;
    case Status::downloading:
        look.description = statusText(modelBlue, widget);
        look.border = at(modelBlue, 0.45);
        break;
    case Status::completed:
        look.description = statusText(systemGreen, widget);
        look.border = at(systemGreen, 0.5);
        break;
    case Status::failed:
        look.description = statusText(systemRed, widget);
        look.border = at(systemOrange, 0.5);
        break;
    }
    return look;
}

CardLook switchLook(bool on, const QWidget* widget) {
    const QColor accent = Theme::color(NamedColor::AppAccentColor, widget);
    const QColor card = Theme::color(NamedColor::AppCardBackground, widget);
    CardLook look;
    look.tint = on ? accent : systemOrange;
    look.tileOpacity = on ? 0.24 : 0.36;
    look.tileStroke = on ? at(accent, 0.35) : at(systemOrange, 0.55);
    // Switched off, the symbol takes the orange text tone in both schemes; glyphOn would make it
    // white in the dark one.
    look.glyph = on ? glyphOn(accent, widget) : statusText(systemOrange, widget);
    look.description =
        on ? Theme::color(NamedColor::AppTextSecondary, widget) : statusText(systemOrange, widget);
    look.backgroundTop = at(card, 0.75);
    look.backgroundBottom = at(card, 0.6);
    look.border = on ? at(Theme::color(NamedColor::AppCardBorder, widget), 0.45) : at(systemOrange, 0.5);
    return look;
}

} // namespace WelcomeLooks
