/*
 * Shows the Tools screen as a column of tab buttons beside one page. Checking a button raises
 * toggled, which leads to select; select syncs the buttons, deletes the old page and builds the
 * new one from the stored environment. Code that calls select directly takes the same path, so the
 * buttons and the page stay in step. The ToolsTabs functions supply the order, titles and symbols
 * the column is built from.
 */
#include "tools/ToolsView.h"

#include "platform/Icons.h"
#include "tools/WordListViews.h"
#include "ui/PageTitle.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ToolsTabs {

// Compares against rawValue for each tab, so the two directions cannot drift apart; the match is
// case-sensitive and an unknown string gives nullopt.
std::optional<ToolsTab> fromRawValue(const QString& raw) {
    for (ToolsTab tab : allCases()) {
        if (rawValue(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

QString rawValue(ToolsTab tab) {
    switch (tab) {
    case ToolsTab::tools:
        return QStringLiteral("tools");
    case ToolsTab::vocabulary:
        return QStringLiteral("vocabulary");
    case ToolsTab::dictionary:
        return QStringLiteral("dictionary");
    case ToolsTab::styles:
        return QStringLiteral("styles");
    }
    return {};
}

// Titles are for display only and differ from the raw values: tools shows as "Assistants" and
// vocabulary as "Snippets".
QString title(ToolsTab tab) {
    switch (tab) {
    case ToolsTab::tools:
        return QObject::tr("Assistants");
    case ToolsTab::vocabulary:
        return QObject::tr("Snippets");
    case ToolsTab::dictionary:
        return QObject::tr("Dictionary");
    case ToolsTab::styles:
        return QObject::tr("Styles");
    }
    return {};
}

QString symbol(ToolsTab tab) {
    switch (tab) {
    case ToolsTab::tools:
        return QStringLiteral("hands.and.sparkles");
    case ToolsTab::vocabulary:
        return QStringLiteral("arrow.left.arrow.right");
    case ToolsTab::dictionary:
        return QStringLiteral("book.closed");
    case ToolsTab::styles:
        return QStringLiteral("text.line.3.summary");
    }
    return {};
}

// This order also decides the positions in buttons_, which select pairs with it by index.
QList<ToolsTab> allCases() {
    return {ToolsTab::tools, ToolsTab::styles, ToolsTab::vocabulary, ToolsTab::dictionary};
}

} // namespace ToolsTabs

ToolsView::ToolsView(ToolsEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);

    tabColumn_ = new QWidget(this);
    QWidget* tabColumn = tabColumn_;
    tabColumn->setFixedWidth(280);
    auto* column = new QVBoxLayout(tabColumn);
    column->setContentsMargins(16, PageTitle::top, 16, 16);
    column->setSpacing(4);
    column->addWidget(new PageTitle(QStringLiteral("sparkles.rectangle.stack"), tr("Tools"), tabColumn));
    column->addSpacing(6);
    auto* group = new QButtonGroup(tabColumn); // one page at a time; pressing the shown one keeps it
    for (ToolsTab tab : ToolsTabs::allCases()) {
        auto* button = new QPushButton(tabColumn);
        // Announced as the radio buttons they are, not check boxes: set before the text.
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setText(ToolsTabs::title(tab));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // The selected page in the accent on a light tint of it, as the Settings column marks its own.
        Theme::follow(button, [button, tab] {
            // Colors are looked up on each run rather than captured, so a later run picks up the
            // colors then in force.
            const QColor ink = Theme::color(NamedColor::AppTextPrimary, button);
            const QColor accent = Theme::color(NamedColor::AppAccentText, button);
            QColor tint = Theme::color(NamedColor::AppAccentColor, button);
            tint.setAlphaF(0.1f);
            QIcon icon;
            icon.addPixmap(Icons::pixmap(ToolsTabs::symbol(tab), {16, 16}, ink, button->devicePixelRatioF()),
                           QIcon::Normal, QIcon::Off);
            // The On pixmap is used while the button is checked, so the icon changes with the
            // selection without a restyle.
            icon.addPixmap(
                Icons::pixmap(ToolsTabs::symbol(tab), {16, 16}, accent, button->devicePixelRatioF()),
                QIcon::Normal, QIcon::On);
            button->setIcon(icon);
            // The tint needs HexArgb because the plain color name leaves out alpha and would give
            // a solid background.
            button->setStyleSheet(
                QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: none; "
                               "border-radius: 8px; background: transparent; color: %1; }"
                               "QPushButton:checked { background: %2; color: %3; }")
                    .arg(ink.name(), tint.name(QColor::HexArgb), accent.name()));
        });
        // Without a makeStyles function there is nothing to build the Styles page with, so its
        // button stays disabled.
        button->setEnabled(tab != ToolsTab::styles || bool(environment_.makeStyles));
        // Toggled rather than clicked: assistive technologies toggle a checkable button without a click.
        group->addButton(button);
        // A switch toggles two buttons, the old one off and the new one on; only the one turned on
        // selects a page.
        connect(button, &QPushButton::toggled, this, [this, tab](bool checked) {
            if (checked)
                select(tab);
        });
        buttons_ << button;
        column->addWidget(button);
    }
    column->addStretch();
    row_->addWidget(tabColumn);

    selected_ = ToolsTab::dictionary; // anything but tools, so the first select builds the page
    select(ToolsTab::tools);
}

void ToolsView::select(ToolsTab tab) {
    // Once a page exists, this also ends the nested call that setChecked causes below through
    // toggled. That works because selected_ is updated before the buttons are.
    if (tab == selected_ && page_)
        return;
    selected_ = tab;
    const QList<ToolsTab> tabs = ToolsTabs::allCases();
    for (qsizetype i = 0; i < tabs.size(); ++i)
        buttons_.at(i)->setChecked(tabs.at(i) == tab);
    // Deleting the page also takes it out of the layout and drops its unsaved field text. The
    // pointer is cleared so that page() cannot return the deleted widget while the next one is
    // built.
    delete page_;
    page_ = nullptr;
    // The Styles screen brings its own back control and takes the whole width.
    tabColumn_->setVisible(tab != ToolsTab::styles);
    switch (tab) {
    case ToolsTab::tools:
        page_ = new SettingsToolsView(environment_, this);
        break;
    case ToolsTab::vocabulary:
        page_ = new VocabularyReplacementsView(this, environment_.snippets);
        break;
    case ToolsTab::dictionary:
        page_ = new DictionaryView(this, environment_.dictionary);
        break;
    case ToolsTab::styles:
        // Calls makeStyles unchecked, so it must be set before this tab is selected from code.
        page_ = environment_.makeStyles(this, [this] {
            // Leaves after the back control's own click has been handled.
            QMetaObject::invokeMethod(
                this, [this] { select(ToolsTab::tools); }, Qt::QueuedConnection);
        });
        break;
    }
    // Stretch 1 gives the page all the width beside the fixed 280 pixel column, or the whole row
    // when the column is hidden.
    row_->addWidget(page_, 1);
}
