/*
 * Builds a scrolling column of rows, one per tab, above a fixed theme button, and paints the
 * background behind both. Clicks leave as signals: a click by itself neither selects a tab nor
 * switches the theme, so the owner calls setSelectedTab() for the one and refreshTheme() after the
 * other. Qt deletes the rows and labels with the widget; rows_ merely points at them.
 */
#include "app/Sidebar.h"

#include "app/SidebarRow.h"
#include "platform/Icons.h"
#include "ui/FormText.h"
#include "ui/ThemedBackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

Sidebar::Sidebar(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both bars hidden the wheel still scrolls the rows in a low window. The style below
    // clears the viewport, which would otherwise cover the painted background.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (SidebarTab tab : SidebarTabs::allCases()) {
        auto* row = new SidebarRow(tab, list);
        rows_.append(row);
        rows->addWidget(row);
        connect(row, &QAbstractButton::clicked, this, [this, tab] { Q_EMIT tabClicked(tab); });
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    auto* button = new QPushButton(this);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    auto* label = new QHBoxLayout(button);
    label->setContentsMargins(0, 10, 0, 10);
    label->setSpacing(8);
    themeSymbol_ = new QLabel(button);
    // The labels lie on top of the button; letting mouse events through keeps the button clickable
    // where they cover it.
    themeSymbol_->setAttribute(Qt::WA_TransparentForMouseEvents);
    themeText_ = new QLabel(button);
    themeText_->setAttribute(Qt::WA_TransparentForMouseEvents);
    themeText_->setFont(Theme::systemFont(14, QFont::Medium));
    label->addWidget(themeSymbol_);
    label->addWidget(themeText_);
    label->addStretch(1);
    // A push button's size hint does not count a layout placed inside it, so the height is set by
    // hand: 40 less the two margins of 10 leaves 20 for the labels.
    button->setMinimumHeight(40);
    themeButton_ = button;
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(24, 0, 0, 18);
    foot->addWidget(button);
    column->addLayout(foot);
    connect(button, &QAbstractButton::clicked, this, &Sidebar::toggleTheme);
    // Uses the symbol, the text and the button, so it has to come after all three are made.
    refreshTheme();
}

SidebarRow* Sidebar::row(SidebarTab tab) const {
    for (SidebarRow* row : rows_) {
        if (row->tab() == tab)
            return row;
    }
    return nullptr;
}

// A row whose state stays the same ignores the call, so a hover fade running on it is not cut off.
void Sidebar::setSelectedTab(SidebarTab tab) {
    for (SidebarRow* row : rows_)
        row->setSelected(row->tab() == tab);
}

void Sidebar::setTabEnabled(SidebarTab tab, bool enabled) {
    if (SidebarRow* r = row(tab))
        r->setEnabled(enabled);
}

void Sidebar::refreshTheme() {
    const bool dark = Theme::schemeOf(this) == ColorScheme::dark;
    // The text names the current theme, the symbol the other one.
    const QColor color = dark ? QColor::fromRgbF(1, 1, 1, 0.8f) : QColor::fromRgbF(0, 0, 0, 0.6f);
    themeSymbol_->setPixmap(Icons::pixmap(dark ? QStringLiteral("sun.max.fill") : QStringLiteral("moon.fill"),
                                          QSize(16, 16), color, devicePixelRatioF()));
    themeText_->setText(dark ? QStringLiteral("Dark Theme") : QStringLiteral("Light Theme"));
    FormText::setTextColor(themeText_, color);
    // The button has no text of its own, so assistive tools are given the label's.
    themeButton_->setAccessibleName(themeText_->text());
    update();
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::sidebar, Theme::schemeOf(this), 12);
}
