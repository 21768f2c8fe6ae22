/*
 * Provides the common dialog frame of the tag sheets and the helpers that draw their symbols,
 * circles and coloured texts. The constructor builds the header and registers a callback that
 * recolours it, and painting fills the card behind it. Colours come from the scheme of the parent
 * widget, so a sheet matches the window it covers. The header row is built but not installed, so a
 * derived sheet must place it in its own layout.
 */
#include "tags/views/TagSheet.h"

#include "platform/Icons.h"
#include "ui/SchemeFollow.h"
#include "ui/ThemedBackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

TagSheet::TagSheet(const QString& title, QSize size, QWidget* parent) : QDialog(parent) {
    // Closing destroys the sheet, so it must be created with new, and a pointer kept elsewhere
    // dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    setFixedSize(size);
    title_ = new QLabel(title, this);
    title_->setFont(Theme::systemFont(18, QFont::Bold));
    close_ = TagSheetParts::symbolButton("xmark", 16, QColor(Qt::transparent), tr("Close"), this);
    Theme::follow(this, [this] {
        const QColor text = Theme::themeTextColor(scheme());
        TagSheetParts::setTextColor(title_, text);
        close_->setIcon(QIcon(TagSheetParts::symbol("xmark", 16, text)));
    });
    connect(close_, &QToolButton::clicked, this, &QDialog::reject);
    // Created without a parent: the title and button already belong to the sheet, but they get no
    // position until a layout takes this row in.
    header_ = new QHBoxLayout;
    header_->addWidget(title_);
    header_->addStretch(1);
    header_->addWidget(close_);
}

void TagSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::translucentCard, scheme(), 12);
}

namespace TagSheetParts {

QToolButton* symbolButton(const QString& symbolName, int size, const QColor& color,
                          const QString& accessibleName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setIcon(QIcon(symbol(symbolName, size, color)));
    button->setIconSize(QSize(size, size));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Builds the button with an invisible icon, then lets the callback draw the real one. The callback
// outlives this call, so it captures the name, size and colour by value.
QToolButton* symbolButton(const QString& symbolName, int size, NamedColor color,
                          const QString& accessibleName, QWidget* parent) {
    QToolButton* button = symbolButton(symbolName, size, QColor(Qt::transparent), accessibleName, parent);
    Theme::follow(button, [button, symbolName, size, color] {
        button->setIcon(QIcon(symbol(symbolName, size, Theme::color(color, button))));
    });
    return button;
}

QPixmap symbol(const QString& name, int size, const QColor& color) {
    const QString drawn = Icons::contains(name) ? name : QStringLiteral("tag");
    return Icons::pixmap(drawn, QSize(size, size), color);
}

QPixmap circle(int diameter, const QColor& color) {
    QPixmap pixmap(diameter, diameter);
    // A new pixmap has undefined contents, so the area outside the circle must be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // An outline would be centred on the edge and spill past the diameter.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    return pixmap;
}

// Sets both text roles, so it works on labels and buttons alike; the other palette colours stay as
// they were.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

} // namespace TagSheetParts
