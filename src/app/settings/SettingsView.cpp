/*
 * Shows a sidebar of tabs beside a single page, which is built by its factory when chosen and
 * destroyed when another takes its place. The initial choice, clicks on rows and requests stored
 * in the defaults all end in showPage, which updates the rows, drops the old page and makes the
 * new one. A stored request is taken when the view is shown, or at once if the key changes while
 * it is visible. The factory map decides both which rows are enabled and which tabs can be
 * selected.
 */
#include "app/settings/SettingsView.h"

#include "platform/Icons.h"
#include "platform/UserDefaults.h"
#include "ui/FormText.h"
#include "ui/PageTitle.h"
#include "ui/SchemeFollow.h"
#include "ui/ThemedBackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

SettingsNavigationButton::SettingsNavigationButton(SettingsTab tab, QWidget* parent)
    : QAbstractButton(parent), tab_(tab) {
    // "&" in a button's text marks a shortcut; the title's own ampersand is doubled.
    setText(QString(SettingsTabs::title(tab)).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // Assistive technologies get the title with its ampersand undoubled: for "A & B" the button
    // text is "A && B" but the name stays "A & B". paintEvent draws the plain title too.
    setAccessibleName(SettingsTabs::title(tab));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(36);
}

// showPage calls this on every row at each change, so the early return limits repainting to the
// rows whose state really differs.
void SettingsNavigationButton::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
}

void SettingsNavigationButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Theme::schemeOf(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    if (selected_) {
        QColor fill = Theme::color(NamedColor::AppAccentColor, scheme);
        fill.setAlphaF(0.1f);
        painter.fillPath(shape, fill);
    }
    // Symbol and title share this one colour, so cutting its alpha to 35 % fades both on a
    // disabled row.
    QColor color = Theme::color(selected_ ? NamedColor::AppAccentText : NamedColor::AppTextPrimary, scheme);
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.35f);
    // In a row 248 wide and 36 high the symbol box spans x 12 to 32 and y 8 to 28, and the
    // 15-point image starts at (14.5, 10.5). The title runs from x 44 to 236, leaving 12 at the
    // right edge.
    const QRectF symbol(12, (height() - 20) / 2.0, 20, 20);
    const QPixmap pixmap =
        Icons::pixmap(SettingsTabs::symbol(tab_), QSize(15, 15), color, devicePixelRatioF());
    painter.drawPixmap(QPointF(symbol.center().x() - 7.5, symbol.center().y() - 7.5), pixmap);
    painter.setPen(color);
    painter.setFont(Theme::systemFont(14, QFont::Medium));
    painter.drawText(QRectF(symbol.right() + 12, 0, width() - symbol.right() - 24, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, SettingsTabs::title(tab_));
}

SettingsView::SettingsView(UserDefaults& defaults, SettingsPageFactories pages, QWidget* parent)
    : QWidget(parent), defaults_(defaults), pages_(std::move(pages)) {
    // Opens on Models; while that page is not built, on the first page that is.
    for (SettingsTab tab : SettingsTabs::sidebarTabs()) {
        // Takes the first tab in sidebar order that has a factory. The default from the header
        // stays only when no sidebar tab has one.
        if (pages_.contains(tab)) {
            selectedTab_ = tab;
            break;
        }
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* sidebar = new QWidget(this);
    sidebar->setFixedWidth(sidebarWidth);
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    auto* header = new QWidget(sidebar);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, PageTitle::top, 16, 8);
    headerRow->addWidget(new PageTitle(QStringLiteral("slider.horizontal.3"), tr("Settings"), header));
    side->addWidget(header);
    auto* rowsBox = new QWidget(sidebar);
    auto* rows = new QVBoxLayout(rowsBox);
    rows->setContentsMargins(16, 0, 16, 16);
    rows->setSpacing(4);
    for (SettingsTab tab : SettingsTabs::sidebarTabs()) {
        auto* row = new SettingsNavigationButton(tab, rowsBox);
        row->setEnabled(pages_.contains(tab));
        connect(row, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        rows->addWidget(row);
        rows_.insert(tab, row);
    }
    side->addWidget(rowsBox);
    side->addStretch();
    layout->addWidget(sidebar);

    pageArea_ = new QWidget(this);
    pageLayout_ = new QVBoxLayout(pageArea_);
    pageLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pageArea_, 1);

    // A request stored while the view is hidden is left in the defaults, and showEvent picks it up
    // later.
    connect(&defaults_, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(SettingsTabs::pendingKey) && isVisible())
            applyPending();
    });
    // Has to come last, since it uses the rows, the page area and its layout made above.
    showPage();
}

// Choosing the current tab again keeps its page and whatever was entered there. If that tab has no
// live page, the call goes on and builds one.
void SettingsView::selectTab(SettingsTab tab) {
    if (!pages_.contains(tab) || (tab == selectedTab_ && page_))
        return;
    selectedTab_ = tab;
    showPage();
}

void SettingsView::showPage() {
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it)
        it.value()->setSelected(it.key() == selectedTab_);
    if (page_) {
        // The page goes with its own state; shared services stay.
        page_->hide();
        // Deletion waits for the event loop, so a page whose own signal led here is not destroyed
        // while its code is still running. It is hidden first so that it does not show beside its
        // successor.
        page_->deleteLater();
        page_ = nullptr;
    }
    if (!pages_.contains(selectedTab_))
        return;
    page_ = pages_.value(selectedTab_)(pageArea_);
    // A factory may return null, which leaves the page area empty. A child added to a parent that
    // is already visible stays hidden until it is shown, hence the explicit show.
    if (page_) {
        pageLayout_->addWidget(page_);
        page_->show();
    }
}

// The request is used up even when selectTab then ignores it for want of a factory.
void SettingsView::applyPending() {
    if (const auto tab = SettingsTabs::takePending(defaults_))
        selectTab(*tab);
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyPending();
}

void SettingsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::page, Theme::schemeOf(this));
}
