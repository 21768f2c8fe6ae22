#pragma once

#include "onboarding/WelcomeFlow.h"

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

// The welcome window's colours and the look of its cards in each state, in both schemes.
namespace WelcomeLooks {

inline const QColor systemGreen(52, 199, 89);
inline const QColor systemRed(255, 59, 48);
inline const QColor systemOrange(255, 149, 0);
inline const QColor modelBlue = QColor::fromRgbF(0.16f, 0.43f, 0.98f);
// Fills under white text: the system green, orange and blue read about 2:1 under it, these tones 5:1.
inline const QColor readyFill(0x1E, 0x7B, 0x34);
inline const QColor retryFill(0xA3, 0x52, 0x00);
inline const QColor buttonFill(0x1C, 0x52, 0xF5);
inline const QColor buttonFillEnd(0x17, 0x40, 0xCC);

QColor at(QColor color, qreal opacity);

// A status colour as the colour of text and symbols: the system tones read on the dark cards only (the
// green 1.8:1 on the light ones), so the light scheme takes darker tones of the same hues, and the dark one
// lighter red and blue.
QColor statusText(const QColor& tint, const QWidget* widget);

// The symbol on a row's tile: white over the dark tiles, the row's own tone over the pale light ones.
QColor glyphOn(const QColor& tint, const QWidget* widget);

// A row card's look for one state.
struct CardLook {
    QColor tint;
    qreal tileOpacity = 0.24;
    QColor tileStroke;
    QColor glyph;
    QColor description;
    QColor backgroundTop, backgroundBottom;
    QColor border;
};

void paintCard(QPainter& painter, const QRectF& rect, const CardLook& look, qreal radius);
// Where the tile's symbol is drawn.
QRectF glyphIn(const QRectF& tile);
void paintTile(QPainter& painter, const QRectF& tile, const CardLook& look, const QString& icon);

CardLook permissionLook(WelcomeFlow::PermissionStatus status, const QWidget* widget);
CardLook modelLook(WelcomeFlow::ModelDownloadStatus status, const QWidget* widget);
CardLook switchLook(bool on, const QWidget* widget);

} // namespace WelcomeLooks
