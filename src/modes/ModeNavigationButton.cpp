/*
 * Paints one mode as a row of fixed height. The constructor and setState keep a copy of the mode
 * and two flags, and paintEvent works out colours, symbols and text from them each time, so a
 * change of state needs only a repaint. Clicks are left to the button base class.
 */
#include "modes/ModeNavigationButton.h"

#include "platform/Icons.h"
#include "ui/FormText.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

ModeNavigationButton::ModeNavigationButton(const Mode& mode, bool isSelected, bool isMatched, QWidget* parent)
    : QAbstractButton(parent), mode_(mode), isSelected_(isSelected), isMatched_(isMatched) {
    // paintEvent draws mode_.name and not this text, which Qt still uses for such things as the
    // button's accessible name.
    setText(FormText::literal(mode.name));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The symbol follows the name, in any letter case, so renaming a mode can change its picture.
QString ModeNavigationButton::iconName(const QString& modeName) {
    const QString name = modeName.toLower();
    if (name == QLatin1String("voice"))
        return QStringLiteral("waveform");
    if (name == QLatin1String("default"))
        return QStringLiteral("circle");
    if (name == QLatin1String("message"))
        return QStringLiteral("bubble.left");
    return QStringLiteral("square.2.layers.3d.top.filled");
}

void ModeNavigationButton::setState(const Mode& mode, bool isSelected, bool isMatched) {
    mode_ = mode;
    isSelected_ = isSelected;
    isMatched_ = isMatched;
    setText(FormText::literal(mode.name));
    update();
}

QSize ModeNavigationButton::sizeHint() const {
    return {240, 34};
}

void ModeNavigationButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Theme::color(NamedColor::AppAccentColor, this);
    QColor fill = isSelected_ ? accent : QColor(Qt::black);
    fill.setAlphaF(isSelected_ ? 0.1f : 0.00001f);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(background, fill);

    const QColor ink =
        Theme::color(isSelected_ ? NamedColor::AppAccentText : NamedColor::AppTextPrimary, this);
    const int iconSize = 16;
    // The symbol's column covers x 8 to 27. Its integer centre is 17, so the picture starts at 17
    // - 8 + 1 = 10 and has two pixels free on each side.
    const QRect frame(8, 0, 20, height());
    painter.drawPixmap(
        QRect(frame.center().x() - iconSize / 2 + 1, (height() - iconSize) / 2, iconSize, iconSize),
        Icons::pixmap(iconName(mode_.name), {iconSize, iconSize}, ink, devicePixelRatioF()));
    int right = width() - 8;
    if (isMatched_) {
        painter.drawPixmap(QRect(right - iconSize, (height() - iconSize) / 2, iconSize, iconSize),
                           Icons::pixmap(QStringLiteral("checkmark.circle.fill"), {iconSize, iconSize},
                                         Theme::color(NamedColor::AppSuccessText, this),
                                         devicePixelRatioF()));
        // The check takes its room from the name. In a row 240 wide, right falls from 232 to 210,
        // and the text, which starts at 35, shrinks from 197 to 175 pixels before it is elided.
        right -= iconSize + 6;
    }
    painter.setFont(Fonts::shared().bodyFont);
    painter.setPen(ink);
    const QRect textRect(frame.right() + 8, 0, right - frame.right() - 8, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(mode_.name, Qt::ElideRight, textRect.width()));
}
