/*
 * Supplies the colours, outline button style, spinner frames and plain buttons for the file
 * transcription views. Nothing is stored between calls, and colours are worked out at the moment
 * of the call.
 */
#include "filetranscription/views/TranscribeFileParts.h"

#include "platform/Icons.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace TranscribeFileParts {

QColor named(NamedColor color, const QWidget* widget) {
    return Theme::color(color, widget);
}

// Scales the alpha the colour already has: 0.8 with an opacity of 0.5 gives 0.4.
QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

void styleOutline(QPushButton* button, const QString& symbol, double opacity) {
    const QColor accent = withAlpha(named(NamedColor::AppAccentText, button), opacity);
    button->setIcon(Icons::icon(symbol, accent));
    button->setIconSize(QSize(11, 11));
    button->setFont(Theme::systemFont(12, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    // HexArgb keeps the alpha, so text and border fade along with the icon. The background's alpha
    // counts out of 255.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 6px;"
                                         " padding: 8px 14px; background: rgba(%2, %3, %4, 3); }")
                              .arg(accent.name(QColor::HexArgb))
                              .arg(accent.red())
                              .arg(accent.green())
                              .arg(accent.blue()));
}

QIcon spinnerIcon(int frame, const QColor& color, qreal devicePixelRatio) {
    constexpr int symbolSize = 11;
    constexpr int spokes = 8;
    // Sized in device pixels, 22 by 22 at a ratio of 2, while the painter goes on working in units
    // of the 11-pixel symbol.
    QPixmap pixmap(QSize(symbolSize, symbolSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(symbolSize / 2.0, symbolSize / 2.0);
    const qreal outer = symbolSize * 0.7 / 2.0;
    for (int i = 0; i < spokes; ++i) {
        // Each spoke fades with the frames since the head passed it, down to a quarter.
        const int age = ((frame - i) % spokes + spokes) % spokes;
        QColor spoke = color;
        // At frame 10 spoke 2 is the head with full alpha, spoke 1 has about 0.89 and spoke 3, the
        // oldest, 0.25.
        spoke.setAlphaF(static_cast<float>(color.alphaF() * (1.0 - 0.75 * age / (spokes - 1))));
        painter.setPen(QPen(spoke, 1.2, Qt::SolidLine, Qt::RoundCap));
        const qreal angle = 2 * std::numbers::pi * i / spokes;
        // With y pointing down, spoke 0 points up and spoke 2 right, so the head moves clockwise.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(direction * outer * 0.45, direction * outer);
    }
    painter.end();
    return QIcon(pixmap);
}

QPushButton* makeButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Set explicitly, so it stays the same if the visible text is changed later.
    button->setAccessibleName(text);
    return button;
}

} // namespace TranscribeFileParts
