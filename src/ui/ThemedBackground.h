#pragma once

#include "ui/ContentVisualEffectView.h"
#include "ui/Theme.h"

#include <QWidget>

#include <optional>

class QPainter;

// The themed backgrounds that screens place behind their content: a material layer (when the style has
// one) under a colour layer, chosen by scheme.
enum class BackgroundStyle { page, card, translucentCard, cardBorder, solidSurface, sidebar };

struct BackgroundLayers {
    std::optional<ContentVisualEffectView::Material> material;
    QColor color;

    bool operator==(const BackgroundLayers&) const = default;
};

namespace ThemedBackground {

BackgroundLayers layers(BackgroundStyle style, ColorScheme scheme);

// The two-variant stack of the surfaces built on a material: dark is the material under "19191B"; light
// is the material under the given colour.
BackgroundLayers themedSurfaceStyle(ColorScheme scheme, const QString& lightHex, double lightOpacity,
                                    ContentVisualEffectView::Material material);

// Paints the style into rect, clipped to a rounded rectangle of radius (0 for none).
void paint(QPainter& painter, const QRectF& rect, BackgroundStyle style, ColorScheme scheme,
           qreal radius = 0);

} // namespace ThemedBackground

// A widget that draws one themed background in the scheme it sits in.
class ThemedSurface : public QWidget {
    Q_OBJECT
public:
    explicit ThemedSurface(BackgroundStyle style, qreal cornerRadius = 0, QWidget* parent = nullptr);

    void setStyle(BackgroundStyle style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BackgroundStyle style_;
    qreal cornerRadius_;
};
