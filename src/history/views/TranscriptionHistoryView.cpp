/*
 * Builds the history page: a title row with a delete button, a search field with a date range
 * chip, and below them either the card list or a notice that nothing matches. The search text
 * lives in the history manager, so typing and clearing go to it and the field follows its change
 * signal. The date range lives here and decides which model the list reads, the history's own or
 * the range filter over it. Changes of rows, records or range end in showMatches, which picks the
 * pane to show.
 */
#include "history/views/TranscriptionHistoryView.h"

#include "history/LocalTranscriptionManager.h"
#include "history/views/DateRangeRows.h"
#include "history/views/HistoryWidgets.h"
#include "platform/Clock.h"
#include "platform/Icons.h"
#include "ui/EmptyState.h"
#include "ui/PageTitle.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"
#include "ui/ThemedBackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// A widget that fills itself with a named colour, clipped to rounded corners.
class RoundedFill : public QWidget {
public:
    RoundedFill(NamedColor color, qreal radius, QWidget* parent)
        : QWidget(parent), color_(color), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Resolved at each paint and not kept as a fixed colour, so a repaint uses what the name
        // stands for at that moment.
        painter.setBrush(Theme::color(color_, this));
        painter.drawRoundedRect(rect(), radius_, radius_);
    }

private:
    NamedColor color_;
    qreal radius_;
};

// The outlined "Delete All" button of the header.
class OutlinedButton : public QPushButton {
public:
    OutlinedButton(const QString& symbol, const QString& text, QWidget* parent)
        : QPushButton(text, parent), symbol_(symbol) {
        setAccessibleName(text);
        setFont(Theme::systemFont(13));
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
    }
    // Left padding 8, icon 12, gap 4, the text, right padding 8: a text 60 wide gives 92.
    // paintEvent places the icon at 8 and the text at 24 from the same numbers, so change them
    // together.
    QSize sizeHint() const override {
        return {8 + 12 + 4 + fontMetrics().horizontalAdvance(text()) + 8, fontMetrics().height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Theme::color(NamedColor::AppAccentText, this);
        QColor fill(Qt::white);
        fill.setAlphaF(0.01f);
        painter.setBrush(fill);
        painter.setPen(QPen(accent, 1));
        // A pen 1 wide straddles its path, so the half-pixel inset keeps the whole outline inside
        // the widget; at width 92 the path runs from 0.5 to 91.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        const QSize icon(12, 12);
        painter.drawPixmap(QRect(QPoint(8, (height() - icon.height()) / 2), icon),
                           Icons::pixmap(symbol_, icon, accent, devicePixelRatioF()));
        painter.setPen(accent);
        painter.drawText(QRect(8 + 12 + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString symbol_;
};

} // namespace

// Keeps references to the history and the clock, so both must outlive the view.
TranscriptionHistoryView::TranscriptionHistoryView(LocalTranscriptionManager& history, Clock& clock,
                                                   CardServices services, QWidget* parent)
    : QWidget(parent), history_(history), clock_(clock) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, PageTitle::top, 16, 16);
    auto* title = new PageTitle(QStringLiteral("clock.arrow.circlepath"), tr("Transcriptions"), this);
    auto* deleteAll = new OutlinedButton("trash", tr("Delete All"), this);
    title->addTrailing(deleteAll);
    header->addWidget(title);
    column->addLayout(header);

    auto* bar = new RoundedFill(NamedColor::AppTabBackground, 8, this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(5, 5, 5, 5);
    barRow->setSpacing(12);
    auto* field = new RoundedFill(NamedColor::AppFormBackground, 8, bar);
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(8, 8, 8, 8);
    auto* magnifier = new QLabel(field);
    Theme::followSymbol(magnifier, "magnifyingglass", {14, 14}, NamedColor::AppTextSecondary);
    fieldRow->addWidget(magnifier);
    search_ = new QLineEdit(field);
    search_->setPlaceholderText(tr("Search..."));
    search_->setAccessibleName(tr("Search..."));
    search_->setFrame(false);
    // A search already active in the history shows up in a newly made view.
    search_->setText(history.searchText());
    fieldRow->addWidget(search_, 1);
    clearSearch_ =
        new SymbolButton("xmark.circle.fill", 14, NamedColor::AppTextSecondary, tr("Clear search"), field);
    fieldRow->addWidget(clearSearch_);
    clearSearch_->setVisible(!history.searchText().isEmpty());
    barRow->addWidget(field, 1);
    chip_ = new FilterChip(toRawValue(range_), false, QStringLiteral("clock"), bar);
    barRow->addWidget(chip_);
    barRow->addSpacing(4);
    auto* barHolder = new QHBoxLayout;
    barHolder->setContentsMargins(16, 0, 16, 0);
    barHolder->addWidget(bar);
    column->addLayout(barHolder);

    rangeMenu_ = new QMenu(this);
    for (const DateRange range : allCases<DateRange>()) {
        QAction* action = rangeMenu_->addAction(toRawValue(range));
        // The range is captured by value, since the loop variable is gone by the time an action is
        // triggered.
        connect(action, &QAction::triggered, this, [this, range] { setDateRange(range); });
    }
    connect(chip_, &QAbstractButton::clicked, this,
            [this] { rangeMenu_->popup(chip_->mapToGlobal(QPoint(0, chip_->height()))); });

    inRange_ = new DateRangeRows(history_.listModel(), clock_, this);
    list_ = new FullWidthTranscriptionListView(std::move(services), this);
    // Starts on the unfiltered model, in step with the initial All Time range.
    list_->setModel(&history_.listModel());
    column->addWidget(list_, 1);
    noMatch_ = new EmptyState(QStringLiteral("magnifyingglass"), 40, tr("No matching transcriptions found"),
                              tr("Try adjusting your search or date range."), this);
    noMatch_->hide();
    // Both panes have stretch 1 and only one is visible at a time, so whichever shows fills the
    // space under the search bar.
    column->addWidget(noMatch_, 1);

    // textEdited reports only the user's edits, so the setText below does not send the text back
    // to the history.
    connect(search_, &QLineEdit::textEdited, &history_, &LocalTranscriptionManager::setSearchText);
    connect(&history_, &LocalTranscriptionManager::searchTextChanged, this, [this](const QString& text) {
        // Setting equal text again would move the cursor to the end while the user types in the
        // middle of a word.
        if (search_->text() != text)
            search_->setText(text);
        clearSearch_->setVisible(!text.isEmpty());
    });
    // Only the history is told; the handler above then empties the field and hides this button.
    connect(clearSearch_, &QAbstractButton::clicked, this, [this] { history_.setSearchText({}); });
    // The list follows the rows itself; whether anything matches also depends on rows the range hides.
    connect(list_, &FullWidthTranscriptionListView::rowsChanged, this,
            &TranscriptionHistoryView::showMatches);
    connect(&history_, &LocalTranscriptionManager::transcriptionsChanged, this,
            &TranscriptionHistoryView::showMatches);
    connect(deleteAll, &QAbstractButton::clicked, this, &TranscriptionHistoryView::confirmDeleteAll);
    // Sets the first state, as the connections above report only later changes.
    showMatches();
}

void TranscriptionHistoryView::setDateRange(DateRange range) {
    range_ = range;
    chip_->setTitle(toRawValue(range), range != DateRange::all);
    // The filter gets its new range before the list may switch to it, so the list never reads rows
    // of the previous range. Between two limited ranges the model stays the same and the list just
    // follows the filter's row changes.
    inRange_->setRange(range);
    // All Time needs no filter between the list and the history's rows.
    QAbstractItemModel* rows =
        range == DateRange::all ? static_cast<QAbstractItemModel*>(&history_.listModel()) : inRange_;
    if (list_->model() != rows)
        list_->setModel(rows);
    showMatches();
}

QList<LocalTranscription> TranscriptionHistoryView::displayedTranscriptions() const {
    return list_->transcriptions();
}

// With three saved records and a search that matches none, the list counts 0 and the history 3, so
// the notice shows. With no records at all both are 0 and the empty list stays.
void TranscriptionHistoryView::showMatches() {
    // Records the search or the range hide are not an empty history: say so rather than show a blank pane.
    const bool hidden = list_->count() == 0 && history_.count() > 0;
    noMatch_->setVisible(hidden);
    list_->setVisible(!hidden);
}

void TranscriptionHistoryView::confirmDeleteAll() {
    askToConfirm(this, tr("Delete All Transcriptions"),
                 tr("Are you sure you want to delete all transcriptions? This action cannot be undone."),
                 tr("Delete All"), false, [this] { deleteAllTranscriptions(); });
}

// Asks nothing itself: the confirmation is in confirmDeleteAll, and a direct call skips it.
void TranscriptionHistoryView::deleteAllTranscriptions() {
    history_.deleteTranscriptions(history_.transcriptions());
}

// Spontaneous show events come from the window system, such as restoring a minimised window, and
// keep the chosen range. The search text is left alone in either case.
void TranscriptionHistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing starts from All Time, as a screen made anew would.
    if (!event->spontaneous())
        setDateRange(DateRange::all);
}

void TranscriptionHistoryView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedBackground::paint(painter, rect(), BackgroundStyle::page, Theme::schemeOf(this));
}
