/*
 * Fills a widget with one flat tint, chosen from its material and the colour scheme it sits in.
 * The scheme is looked up at each paint and never stored, so a repaint is enough to pick up a new
 * one. The blending mode is kept for callers to read back but has no effect on the drawing.
 */
#include "ui/ContentVisualEffectView.h"

#include <QPainter>

ContentVisualEffectView::ContentVisualEffectView(Material material, BlendingMode blendingMode,
                                                 QWidget* parent)
    : QWidget(parent), material_(material), blendingMode_(blendingMode) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ContentVisualEffectView::setMaterial(Material material, BlendingMode blendingMode) {
    material_ = material;
    blendingMode_ = blendingMode;
    update();
}

QColor ContentVisualEffectView::tint(Material material, ColorScheme scheme) {
    const bool dark = scheme == ColorScheme::dark;
    switch (material) {
    case Material::titleBar:
        return dark ? QColor(0x2A, 0x2A, 0x2C, 235) : QColor(0xE8, 0xE8, 0xE8, 235);
    case Material::menu:
        return dark ? QColor(0x28, 0x28, 0x2A, 230) : QColor(0xF0, 0xF0, 0xF0, 230);
    case Material::sidebar:
        return dark ? QColor(0x22, 0x22, 0x24, 220) : QColor(0xEB, 0xEB, 0xEC, 220);
    case Material::hudWindow:
        return dark ? QColor(0x1C, 0x1C, 0x1E, 235) : QColor(0xF6, 0xF6, 0xF6, 235);
    case Material::underWindowBackground:
        return dark ? QColor(0x1E, 0x1E, 0x20) : QColor(0xF2, 0xF2, 0xF2);
    }
    // The switch handles every enumerator, so only a value cast from some other number gets here,
    // and it yields an invalid QColor.
    return {};
}

void ContentVisualEffectView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), tint(material_, Theme::schemeOf(this)));
}
