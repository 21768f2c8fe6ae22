/*
 * Supplies the parts that settings pages are put together from: themed labels and symbols, a
 * scrolling page frame, filled buttons, a rounded card and a titled switch row. Colours given by
 * name are looked up again for the current scheme, on each paint or through the follow functions
 * of Theme, while a plain QColor fill stays as given. SettingsToggle leaves the value to its
 * caller and uses a flag to tell a flip by the user from one made by setOn.
 */
#include "app/settings/SettingsWidgets.h"

#include "platform/Icons.h"
#include "ui/AccentSwitchToggle.h"
#include "ui/FormText.h"
#include "ui/PageTitle.h"
#include "ui/SchemeFollow.h"
#include "ui/ThemedBackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

namespace {

// Replaces the button's whole style sheet, so it can be called again whenever the fill changes.
// name() writes the colour without its alpha: pure red with a padding of 12 gives "background:
// #ff0000" and "padding: 12px 12px".
void setFill(QPushButton* button, const QColor& fill, int verticalPadding) {
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                         "border-radius: 8px; padding: %2px 12px; }")
                              .arg(fill.name())
                              .arg(verticalPadding));
}

} // namespace

namespace SettingsWidgets {

// The accessible name is copied from the text once. Code that changes the text later must set the
// name as well, as SettingsToggle::setDescription does.
QLabel* label(const QString& text, const QFont& font, NamedColor color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAccessibleName(text);
    label->setWordWrap(true);
    Theme::followTextColor(label, color);
    return label;
}

QLabel* symbol(const QString& name, int size, NamedColor color, QWidget* parent) {
    auto* label = new QLabel(parent);
    Theme::followSymbol(label, name, QSize(size, size), color);
    // The box is 4 larger than the symbol, so a size of 20 gives a 24 by 24 label with 2 to spare
    // on each side.
    label->setFixedSize(size + 4, size + 4);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

namespace {

class PageBackground final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::card, Theme::schemeOf(this), 10);
    }
};

} // namespace

// The page must not have a layout yet, because the outer one installs itself on it. The
// parentWidget() of the returned column is the scrolled body, which callers use as the parent of
// their cards.
QVBoxLayout* scrollPage(QWidget* page, int spacing, QMargins margins, const QString& symbolName,
                        const QString& title, const QString& subtitle) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the viewport, so with the horizontal bar off long labels wrap
    // instead of running out of sight.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new PageBackground(scroll);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(spacing);
    // Every page's title at one height.
    margins.setTop(PageTitle::top);
    column->setContentsMargins(margins);
    // The column is installed on the body before this call, because a scroll area does not show a
    // widget that gets its layout afterwards.
    scroll->setWidget(body);
    outer->addWidget(scroll);

    auto* header = new QWidget(body);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(8);
    headerColumn->addWidget(new PageTitle(symbolName, title, header));
    QLabel* sub = label(subtitle, Fonts::shared().bodyFont, NamedColor::AppTextSecondary, header);
    sub->setContentsMargins(10, 10, 0, 0);
    headerColumn->addWidget(sub);
    column->addWidget(header);
    return column;
}

QPushButton* filledButton(const QString& text, const QColor& fill, int verticalPadding, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setFont(Fonts::shared().bodyBoldFont);
    button->setCursor(Qt::PointingHandCursor);
    setFill(button, fill, verticalPadding);
    return button;
}

QPushButton* filledButton(const QString& text, NamedColor fill, int verticalPadding, QWidget* parent) {
    // The first colour comes from the parent because the button does not exist yet; after that the
    // callback asks the button itself.
    QPushButton* button = filledButton(text, Theme::color(fill, parent), verticalPadding, parent);
    Theme::follow(button, [button, fill, verticalPadding] {
        setFill(button, Theme::color(fill, button), verticalPadding);
    });
    return button;
}

} // namespace SettingsWidgets

SettingsCard::SettingsCard(NamedColor fill, qreal radius, QWidget* parent)
    : QWidget(parent), fill_(fill), radius_(radius) {
    content_ = new QVBoxLayout(this);
    content_->setContentsMargins(12, 12, 12, 12);
    content_->setSpacing(16);
}

// The colour is looked up on every paint, so a repaint is enough to follow a change of scheme.
void SettingsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(shape, Theme::color(fill_, this));
}

SettingsToggle::SettingsToggle(const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(
        SettingsWidgets::label(title, Fonts::shared().bodyMediumFont, NamedColor::AppTextPrimary, this));
    description_ =
        SettingsWidgets::label(description, Fonts::shared().captionFont, NamedColor::AppTextSecondary, this);
    texts->addWidget(description_);
    row->addLayout(texts, 1);
    switch_ = new AccentSwitch(this);
    switch_->setAccessibleName(title);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // A click and an assistive technology's toggle both count; a value shown from elsewhere does not.
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
        if (!showing_)
            Q_EMIT toggled(on);
    });
}

// The switch holds the only copy of the state, so this cannot drift from what is on screen.
bool SettingsToggle::isOn() const {
    return switch_->isChecked();
}

// setChecked emits toggled before it returns, so the flag must be up around the call. Without it,
// showing a stored value would be reported as a user's flip and written back by the listener.
// Setting the value already shown emits nothing.
void SettingsToggle::setOn(bool on) {
    showing_ = true;
    switch_->setChecked(on);
    showing_ = false;
}

void SettingsToggle::setDescription(const QString& description) {
    description_->setText(description);
    description_->setAccessibleName(description);
}
