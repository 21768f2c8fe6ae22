#pragma once

#include <QProxyStyle>

// The desktop style in the theme's forms, in the colours of the scheme each widget is drawn in (so a scheme
// switch needs only a repaint): check box and radio button marks that show on every surface (the standard
// box is outlined a shade off the window colour, which disappears on the dark scheme's cards); framed
// fields and combo boxes as the theme's rounded input box; and thin scroll bars of a rounded thumb only,
// without arrow buttons.
class ThemeStyle : public QProxyStyle {
public:
    static constexpr int scrollBarExtent = 10;

    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& position, const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

    // The colour of a scroll bar's thumb in the widget's scheme, at rest or while hovered or dragged.
    static QColor thumbColor(const QWidget* widget, bool active);
};
