/*
 * Draws a rounded push button entirely by itself. look() turns the kind, the pressed state and the
 * disabled flag into colours and an opacity, and paintEvent() lays down fill, border and text from
 * them. The size selects both font and padding, which sizeHint() and the painting share, so the
 * text fits the room asked for.
 */
#include "ui/StyledButton.h"

#include "ui/Color.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal cornerRadius = 8;

// Scales the colour's own alpha instead of replacing it: 0.5 with a factor of 0.3 becomes 0.15.
QColor withAlpha(QColor color, double factor) {
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

} // namespace

StyledButton::StyledButton(const QString& text, Kind kind, QWidget* parent)
    : QAbstractButton(parent), kind_(kind) {
    setText(text);
    setCursor(Qt::ArrowCursor);
    setFont(Theme::systemFont(textPixelSize(size_), QFont::DemiBold));
}

void StyledButton::setButtonSize(Size size) {
    size_ = size;
    setFont(Theme::systemFont(textPixelSize(size_), QFont::DemiBold));
    // Font and padding both depend on the size, so the layout has to ask for sizeHint() again.
    updateGeometry();
    update();
}

void StyledButton::setDisabledLook(bool disabled) {
    // Changes the look alone: the widget stays enabled, so it still takes focus and clicks.
    isDisabled_ = disabled;
    update();
}

int StyledButton::textPixelSize(Size size) {
    return size == Size::small ? Fonts::shared().captionFontSize : Fonts::shared().bodyFontSize;
}

QMargins StyledButton::padding(Size size) {
    return size == Size::small ? QMargins(12, 5, 12, 5) : QMargins(16, 8, 16, 8);
}

StyledButton::Look StyledButton::look(bool pressed) const {
    const Palette& p = Palette::shared();
    const QColor accent = Theme::color(NamedColor::AppAccentColor, this);
    const QColor white = Qt::white;
    Look look;
    switch (kind_) {
    case Kind::primary:
        look.fill = isDisabled_ ? p.disabledFill : accent;
        look.text = white;
        // The opacity applies to the whole drawing, so a press fades fill and text together.
        look.opacity = pressed ? 0.8 : 1.0;
        break;
    case Kind::secondary:
        look.fill = pressed ? withAlpha(accent, 0.15) : withAlpha(white, 0.01);
        look.text = isDisabled_ ? p.disabledText : Theme::color(NamedColor::AppAccentText, this);
        look.border = withAlpha(accent, 0.3);
        break;
    case Kind::danger:
        // For an opaque red, the pressed fill ends at 0.8 * 0.8 = 0.64, since the opacity below
        // multiplies the fill's alpha, while the text stays at 0.8.
        look.fill = pressed ? withAlpha(p.dangerRedDeep, 0.8) : p.dangerRedDeep;
        look.text = white;
        // The factors combine: pressed with the disabled look gives 0.8 * 0.5 = 0.4.
        look.opacity = (pressed ? 0.8 : 1.0) * (isDisabled_ ? 0.5 : 1.0);
        break;
    case Kind::dangerOutline:
        look.fill = pressed ? withAlpha(p.dangerRed, 0.15) : withAlpha(white, 0.01);
        look.text = isDisabled_ ? p.disabledText : Theme::color(NamedColor::AppDangerText, this);
        look.border = withAlpha(p.dangerRed, 0.6);
        break;
    }
    return look;
}

QSize StyledButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins pad = padding(size_);
    // Measured with mnemonics interpreted, so "&&" takes the width of the single "&" that is
    // painted. At the regular size, text 60 wide asks for 60 + 16 + 16 = 92.
    return QSize(metrics.size(Qt::TextShowMnemonic, text()).width() + pad.left() + pad.right(),
                 metrics.height() + pad.top() + pad.bottom());
}

void StyledButton::paintEvent(QPaintEvent*) {
    const Look current = look(isDown());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(current.opacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, current.fill);
    // Kinds without a border leave this colour invalid, and the outline is skipped.
    if (current.border.isValid()) {
        painter.setPen(QPen(current.border, 1));
        // The fill covers the full rect, but the stroke needs half a pixel of inset or its outer
        // half would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    }
    // Text is drawn with the pen, which may still hold the border colour.
    painter.setPen(current.text);
    painter.setFont(font());
    // As a button's text: "&&" is an "&" (user data is escaped so), and no shortcut key is underlined.
    painter.drawText(rect().marginsRemoved(padding(size_)), Qt::AlignCenter | Qt::TextHideMnemonic, text());
}
