#pragma once

#include <QProxyStyle>

// The desktop style with check box and radio button marks that show on every surface: the standard box is
// outlined a shade off the window colour, which disappears on the dark scheme's cards.
class MarkStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
