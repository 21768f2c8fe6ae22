/*
 * Turns typed text into a list of clickable rows: applications found by the search service and,
 * when the text looks like an address, an offer to add it as a website. Each edit starts a search
 * and rebuilds the rows at once, and they are rebuilt again when the service reports results.
 * Clicking a row emits addApp or addWebsite and then resets the search. showSearch_ gates the
 * rows, so results reported after the field was emptied do not open the list.
 */
#include "modes/UnifiedSearchView.h"

#include "modes/ApplicationSearch.h"
#include "modes/ModeIcons.h"
#include "platform/Icons.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

UnifiedSearchView::UnifiedSearchView(UnifiedSearchService& service, QWidget* parent)
    : QWidget(parent), service_(service) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("searchBox"));
    box->setFixedHeight(42);
    box->setAttribute(Qt::WA_StyledBackground);
    Theme::follow(box, [this, box] {
        // The #searchBox selector confines the sheet to the box; without it the border would also
        // apply to the label and the field inside.
        box->setStyleSheet(
            QStringLiteral("#searchBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                .arg(Theme::color(NamedColor::AppFormBackground, this).name(QColor::HexArgb),
                     Theme::color(NamedColor::AppThemeBorder, this).name(QColor::HexArgb)));
    });
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 12, 0);
    auto* glass = new QLabel(box);
    Theme::followSymbol(glass, QStringLiteral("magnifyingglass"), {14, 14}, NamedColor::AppTextSecondary);
    field_ = new QLineEdit(box);
    field_->setPlaceholderText(QStringLiteral("Search applications..."));
    field_->setAccessibleName(QStringLiteral("Search applications..."));
    field_->setFrame(false);
    Theme::follow(field_, [this] {
        field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                                  .arg(Theme::color(NamedColor::AppTextPrimary, this).name(QColor::HexArgb)));
    });
    row->addWidget(glass);
    row->addWidget(field_, 1);
    column->addWidget(box);

    list_ = new QScrollArea(this);
    list_->setWidgetResizable(true);
    list_->setMaximumHeight(300);
    list_->setFrameShape(QFrame::NoFrame);
    rowsHost_ = new QWidget(list_);
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(4, 4, 4, 4);
    rowsLayout_->setSpacing(0);
    list_->setWidget(rowsHost_);
    list_->hide();
    column->addWidget(list_);

    loading_ = new QLabel(QStringLiteral("Loading applications..."), this);
    loading_->hide();
    column->addWidget(loading_);

    connect(field_, &QLineEdit::textChanged, this, &UnifiedSearchView::textChanged);
    connect(&service_, &UnifiedSearchService::resultsChanged, this, &UnifiedSearchView::rebuild);
    connect(&service_, &UnifiedSearchService::loadingChanged, loading_, &QLabel::setVisible);
    // The result rows carry the scheme's colours in their sheets.
    Theme::follow(list_, [this] {
        // Without rows nothing carries old colours, and the next rebuild reads the current ones
        // anyway.
        if (!rows_.isEmpty())
            rebuild();
    });
}

QString UnifiedSearchView::searchText() const {
    return field_->text();
}

// "example.com" passes; "notes" and "my site.com" do not. An application name such as "node.js"
// passes too, which is why the website row is added to the results and does not replace them.
bool UnifiedSearchView::looksLikeWebsite(const QString& text) {
    return text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char(' '));
}

// Clearing a filled field already runs textChanged with an empty text; the two lines after it
// cover a field that was empty before, where no signal is sent.
void UnifiedSearchView::reset() {
    field_->clear();
    showSearch_ = false;
    service_.clearResults();
}

void UnifiedSearchView::textChanged(const QString& text) {
    if (text.isEmpty()) {
        showSearch_ = false;
        service_.clearResults();
        return;
    }
    service_.search(text);
    // Set before rebuild, which draws no rows without it. The direct rebuild shows the website row
    // without waiting for the service.
    showSearch_ = true;
    rebuild();
}

QList<QPushButton*> UnifiedSearchView::rows() const {
    return rows_;
}

bool UnifiedSearchView::isListShown() const {
    // isVisible() would also be false while a parent is not on screen; isHidden() tells the list's
    // own state.
    return !list_->isHidden();
}

// Replaces the whole set of rows from the field's text and the service's current results. rows_ is
// emptied before the old buttons are retired, so rows() does not return buttons that await
// deletion.
void UnifiedSearchView::rebuild() {
    // A row may be the one being clicked: it goes once its click is over.
    for (QPushButton* row : std::exchange(rows_, {})) {
        rowsLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    const QString text = field_->text();
    const QColor ink = Theme::color(NamedColor::AppTextPrimary, this);
    const QColor accent = Theme::color(NamedColor::AppAccentColor, this);
    // Capturing ink by reference works because addRow is used only within this call. The click
    // handlers live on with their buttons, so they hold their texts by value.
    const auto addRow = [this, &ink](const QIcon& icon, const QString& label, auto onClick) {
        auto* button = new QPushButton(icon, label, rowsHost_);
        button->setFlat(true);
        button->setIconSize({16, 16});
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 6px 8px; border: none; "
                           "color: %1; border-radius: 6px; }")
                .arg(ink.name(QColor::HexArgb)));
        connect(button, &QPushButton::clicked, this, onClick);
        rowsLayout_->addWidget(button);
        rows_.append(button);
    };
    if (showSearch_ && looksLikeWebsite(text)) {
        addRow(Icons::icon(QStringLiteral("globe"), Theme::color(NamedColor::AppAccentText, this)),
               QStringLiteral("Add website: ") + text, [this, text] { choose(text, true); });
    }
    if (showSearch_) {
        const QList<SearchResult>& results = service_.searchResults();
        // The limit counts applications only; a website row comes on top of it.
        for (qsizetype i = 0; i < results.size() && i < maximumRows; ++i) {
            // The name is copied because a later search may replace the results before the row is
            // clicked.
            const QString name = results.at(i).name;
            const QIcon icon =
                results.at(i).icon.isNull() ? AppIconService::fallbackIcon(accent) : results.at(i).icon;
            addRow(icon, name, [this, name] { choose(name, false); });
        }
    }
    // A search without any row hides the list, so no empty frame is left under the field.
    list_->setVisible(showSearch_ && !rows().isEmpty());
}

// The signal goes out before reset, which can lead to a rebuild that retires the clicked button.
// The name refers to the text held by that button's handler, and deleteLater keeps both alive
// until the click is over.
void UnifiedSearchView::choose(const QString& name, bool website) {
    if (website)
        Q_EMIT addWebsite(name);
    else
        Q_EMIT addApp(name);
    reset();
}
