/*
 * Turns a background style and a colour scheme into an optional material and a colour, then paints
 * both as plain fills, the material's tint below and the colour above. layers() makes the choice,
 * through themedSurfaceStyle() for the styles that share one dark colour, and paint() draws the
 * result. ThemedSurface stores a style and a radius but looks its scheme up at each paint, so it
 * has no copy of the scheme to keep current.
 */
#include "ui/ThemedBackground.h"

#include "ui/Color.h"

#include <QPainter>
#include <QPainterPath>

namespace ThemedBackground {

namespace {

using Material = ContentVisualEffectView::Material;

} // namespace

BackgroundLayers themedSurfaceStyle(ColorScheme scheme, const QString& lightHex, double lightOpacity,
                                    Material material) {
    // The light colour and its opacity play no part in dark: translucentCard passes 0.3, yet gets
    // the same dark colour as page and card.
    if (scheme == ColorScheme::dark)
        return {material, Color::fromHex(u"19191B")};
    return {material, Color::fromHex(lightHex, lightOpacity)};
}

BackgroundLayers layers(BackgroundStyle style, ColorScheme scheme) {
    const bool dark = scheme == ColorScheme::dark;
    switch (style) {
    case BackgroundStyle::page:
        return themedSurfaceStyle(scheme, QStringLiteral("FEFEFE"), 1, Material::underWindowBackground);
    case BackgroundStyle::card:
        return themedSurfaceStyle(scheme, QStringLiteral("FFFFFF"), 1, Material::hudWindow);
    case BackgroundStyle::translucentCard:
        return themedSurfaceStyle(scheme, QStringLiteral("FFFFFF"), 0.3, Material::menu);
    case BackgroundStyle::cardBorder:
        return {Material::hudWindow, dark ? Color::fromHex(u"1E1E20", 0.2) : Color::fromHex(u"000000", 0.08)};
    case BackgroundStyle::solidSurface:
        if (dark)
            return {Material::underWindowBackground, Color::fromHex(u"19191B")};
        return {std::nullopt, Color::fromHex(u"FFFFFF")};
    case BackgroundStyle::sidebar:
        if (dark)
            return {std::nullopt, Color::fromHex(u"111112", 0.14)};
        return {Material::sidebar, Color::fromHex(u"FAFAFA")};
    }
    // Each enumerator returns above, so only a value outside the enum gets here; it yields no
    // material and an invalid colour.
    return {};
}

void paint(QPainter& painter, const QRectF& rect, BackgroundStyle style, ColorScheme scheme, qreal radius) {
    const BackgroundLayers stack = layers(style, scheme);
    // Keeps the clip and the render hint set below from leaking into the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (radius > 0) {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        painter.setClipPath(path);
    }
    if (stack.material)
        painter.fillRect(rect, ContentVisualEffectView::tint(*stack.material, scheme));
    // Must follow the tint: an opaque colour hides the material, while one at 0.3 lets most of it
    // through.
    painter.fillRect(rect, stack.color);
    painter.restore();
}

} // namespace ThemedBackground

ThemedSurface::ThemedSurface(BackgroundStyle style, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), style_(style), cornerRadius_(cornerRadius) {}

void ThemedSurface::setStyle(BackgroundStyle style) {
    style_ = style;
    update();
}

void ThemedSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedBackground::paint(painter, QRectF(rect()), style_, Theme::schemeOf(this), cornerRadius_);
}
