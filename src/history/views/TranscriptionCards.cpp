/*
 * Shows transcriptions as a scrolling column of cards, building widgets only for rows near the
 * visible area. The view keeps which records are expanded and their measured heights by id, so
 * both outlast the cards, which come and go while scrolling. Model changes lead through follow to
 * relayout, which computes the top of each row and the scroll range and then calls placeCards.
 * placeCards reuses, creates, measures and deletes cards, and asks for another relayout when a
 * measured height is new. A card reports a click on its expand button by signal, and the view then
 * lays out again.
 */
#include "history/views/TranscriptionCards.h"

#include "core/ByteCount.h"
#include "history/HistoryListModel.h"
#include "history/views/HistoryWidgets.h"
#include "history/views/SimpleAudioPlayer.h"
#include "platform/Pasteboard.h"
#include "ui/ElidedLabel.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The card's layout and the view's collapsedHeight_ both use the padding and spacing, so that
// computed rows match the real cards.
constexpr int cardPadding = 16;
constexpr int cardSpacing = 8;
constexpr int listSpacing = 12;
constexpr int listSide = 16;
constexpr int listTop = 12;
constexpr int listBottom = 16;
constexpr int collapsedLines = 3;
// Used only for computing collapsedHeight_; the header's layout is not bound to it, so a change to
// the header's buttons or chips may call for a new value here.
constexpr int headerHeight = 24;

QFont cardTextFont() {
    return Theme::systemFont(12);
}

} // namespace

FullWidthTranscriptionCard::FullWidthTranscriptionCard(const LocalTranscription& record, bool expanded,
                                                       const CardServices& services, QWidget* parent)
    : QWidget(parent), record_(record), expanded_(expanded), services_(services) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column_->setSpacing(cardSpacing);

    auto* header = new QHBoxLayout;
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addWidget(new MetadataChip("calendar", dateText(record.createdAt), this));
    chips->addWidget(new MetadataChip("text.word.spacing", wordsText(record), this));
    // Without a recording on disk there is no size, and the chip is left out.
    if (const auto size = sizeText(record))
        chips->addWidget(new MetadataChip("waveform", *size, this));
    header->addLayout(chips);
    header->addStretch(1);
    auto* copy = new SymbolButton("doc.on.doc", 16, NamedColor::AppAccentText,
                                  tr("Copy transcription to clipboard"), this);
    header->addWidget(copy);
    expandButton_ =
        new SymbolButton("chevron.down.circle", 18, NamedColor::AppAccentText, tr("Expand"), this);
    header->addWidget(expandButton_);
    column_->addLayout(header);

    text_ = new QLabel(record.text, this);
    // Keeps Qt from reading a transcript that contains tags as rich text.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setFont(cardTextFont());
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column_->addWidget(text_);
    // Collapsed, the card shows the first lines, and "…" where the text goes on.
    preview_ = new ElidedLabel(record.text, collapsedLines, this);
    preview_->setFont(cardTextFont());
    preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column_->addWidget(preview_);

    connect(copy, &QAbstractButton::clicked, this, &FullWidthTranscriptionCard::copyText);
    connect(expandButton_, &QAbstractButton::clicked, this, [this] {
        // The signal is sent from the click and not from setExpanded, so building a card that
        // starts expanded does not report a change to the view.
        setExpanded(!expanded_);
        Q_EMIT expandedChanged(record_.id, expanded_);
    });
    // Set to the opposite first, because setExpanded returns early when nothing changes and would
    // then skip the setup of symbol, preview height and visibility.
    expanded_ = !expanded;
    setExpanded(expanded);
}

QString FullWidthTranscriptionCard::dateText(const QDateTime& createdAt) {
    const QLocale locale;
    const QDateTime local = createdAt.toLocalTime();
    // Day and abbreviated month in the locale's order, no year; the locale's short time, no seconds.
    const bool dayFirst = locale.dateFormat(QLocale::ShortFormat).indexOf(QLatin1Char('d')) <
                          locale.dateFormat(QLocale::ShortFormat).indexOf(QLatin1Char('M'));
    // A short format of "dd/MM/yyyy" has d before M and gives "5 Mar"; "M/d/yy" has M first and
    // gives "Mar 5".
    const QString day =
        locale.toString(local.date(), dayFirst ? QStringLiteral("d MMM") : QStringLiteral("MMM d"));
    return day + QStringLiteral(", ") + locale.toString(local.time(), QLocale::ShortFormat);
}

QString FullWidthTranscriptionCard::wordsText(const LocalTranscription& record) {
    return QString::number(record.wordCount()) + QStringLiteral(" words");
}

std::optional<QString> FullWidthTranscriptionCard::sizeText(const LocalTranscription& record) {
    if (!record.audioFileURL)
        return std::nullopt;
    const QFileInfo file(record.audioFileURL->toLocalFile());
    // A record can still name a recording that is no longer on disk.
    if (!file.isFile())
        return std::nullopt;
    return byteCountText(file.size());
}

void FullWidthTranscriptionCard::setExpanded(bool expanded) {
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    expandButton_->setSymbol(expanded ? "chevron.up.circle" : "chevron.down.circle");
    expandButton_->setAccessibleName(expanded ? tr("Collapse") : tr("Expand"));
    const int lineHeight = QFontMetrics(cardTextFont()).lineSpacing();
    // Always the full number of lines, even for a one-word text: the view counts on one height for
    // all collapsed cards.
    preview_->setFixedHeight(collapsedLines * lineHeight);
    text_->setVisible(expanded);
    preview_->setVisible(!expanded);
    // The player exists only while the card is expanded, and only for a record with a recording.
    if (expanded && record_.audioFileURL && !player_) {
        player_ =
            new SimpleAudioPlayer(*record_.audioFileURL, services_.makePlayback, services_.panels, this);
        column_->addSpacing(4);
        column_->addWidget(player_);
    } else if (!expanded && player_) {
        // Collapsing ends the player with its state; it pauses first.
        delete player_;
        player_ = nullptr;
        // Deleting the player also took its item out of the layout, so the spacing is now the last
        // item. Taken before the delete, the last item would have been the player's own.
        delete column_->takeAt(column_->count() - 1); // the spacing before it
    }
    // The view learns of the new size by the layout request this sends to the viewport, which
    // viewportEvent answers.
    updateGeometry();
}

void FullWidthTranscriptionCard::copyText() {
    // The transcript as it was dictated, never the enhanced text.
    services_.pasteboard.setText(record_.text);
}

void FullWidthTranscriptionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(NamedColor::AppFormBackground, this));
    painter.drawRoundedRect(rect(), 8, 8);
}

FullWidthTranscriptionListView::FullWidthTranscriptionListView(CardServices services, QWidget* parent)
    : QAbstractScrollArea(parent), services_(std::move(services)) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    const int lineHeight = QFontMetrics(cardTextFont()).lineSpacing();
    // Computed once instead of measured per card: with a line height of 15 this is 32 + 24 + 8 +
    // 45 = 109.
    collapsedHeight_ = 2 * cardPadding + headerHeight + cardSpacing + collapsedLines * lineHeight;
}

void FullWidthTranscriptionListView::setModel(QAbstractItemModel* model) {
    // Drops the connections to the former model, whose signals would otherwise still lay out this
    // view. The exchange leaves the list empty in case the new model is null.
    for (const QMetaObject::Connection& connection : std::exchange(connections_, {}))
        disconnect(connection);
    model_ = model;
    if (model_) {
        const auto followRows = [this] { follow(); };
        // Ids can be read only while their rows are still there, so removed rows are collapsed
        // before the removal and laid out after it. A layout change or reset does not say which
        // rows went, so there the expanded ids are checked against what remains.
        connections_ = {
            connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    [this](const QModelIndex&, int first, int last) { collapseRows(first, last); }),
            connect(model_, &QAbstractItemModel::rowsRemoved, this, followRows),
            connect(model_, &QAbstractItemModel::rowsInserted, this, followRows),
            connect(model_, &QAbstractItemModel::rowsMoved, this, followRows),
            connect(model_, &QAbstractItemModel::dataChanged, this, followRows),
            connect(model_, &QAbstractItemModel::layoutChanged, this,
                    [this] {
                        collapseAbsent();
                        follow();
                    }),
            connect(model_, &QAbstractItemModel::modelReset, this,
                    [this] {
                        collapseAbsent();
                        follow();
                    }),
        };
    }
    // Records found in the new model too stay expanded.
    collapseAbsent();
    follow();
}

int FullWidthTranscriptionListView::count() const {
    return model_ ? model_->rowCount() : 0;
}

LocalTranscription FullWidthTranscriptionListView::record(int row) const {
    // Needs a model and a valid row; loops up to count() meet both, since count() is 0 without a
    // model.
    return model_->index(row, 0).data(HistoryListModel::recordRole).value<LocalTranscription>();
}

QUuid FullWidthTranscriptionListView::id(int row) const {
    return model_->index(row, 0).data(HistoryListModel::idRole).toUuid();
}

QList<LocalTranscription> FullWidthTranscriptionListView::transcriptions() const {
    QList<LocalTranscription> records;
    records.reserve(count());
    for (int row = 0; row < count(); ++row)
        records.append(record(row));
    return records;
}

void FullWidthTranscriptionListView::follow() {
    // Laid out before the signal, so a listener already finds the new positions.
    relayout();
    Q_EMIT rowsChanged();
}

// A record that leaves the list comes back collapsed.
void FullWidthTranscriptionListView::collapseRows(int first, int last) {
    if (expanded_.isEmpty())
        return;
    // The model's last row is inclusive.
    for (int row = first; row <= last; ++row) {
        const QUuid gone = id(row);
        expanded_.remove(gone);
        expandedHeights_.remove(gone);
    }
}

void FullWidthTranscriptionListView::collapseAbsent() {
    // Spares reading every id when no card is expanded.
    if (expanded_.isEmpty())
        return;
    // Collected once into a set, so each expanded id is looked up without going through the rows
    // again.
    QSet<QUuid> present;
    present.reserve(count());
    for (int row = 0; row < count(); ++row)
        present.insert(id(row));
    for (auto it = expanded_.begin(); it != expanded_.end();) {
        if (present.contains(*it)) {
            ++it;
        } else {
            expandedHeights_.remove(*it);
            it = expanded_.erase(it);
        }
    }
}

QList<FullWidthTranscriptionCard*> FullWidthTranscriptionListView::builtCards() const {
    QList<FullWidthTranscriptionCard*> cards = cards_.values();
    // The hash has no order of its own; the vertical position gives back the order of the rows.
    std::ranges::sort(cards, [](auto* a, auto* b) { return a->y() < b->y(); });
    return cards;
}

int FullWidthTranscriptionListView::rowHeight(int row) const {
    // With nothing expanded, no id has to be read from the model, which keeps relayout cheap for a
    // long list.
    if (expanded_.isEmpty())
        return collapsedHeight_;
    const QUuid rowId = id(row);
    if (!expanded_.contains(rowId))
        return collapsedHeight_;
    // An expanded card that has not been measured yet counts as collapsed until placeCards has
    // built it and stored its height.
    return expandedHeights_.value(rowId, collapsedHeight_);
}

void FullWidthTranscriptionListView::relayout() {
    const int rows = count();
    // One entry more than there are rows: the last is where a next row would begin. Two rows of
    // 109 give 12, 133 and 254.
    tops_.assign(std::size_t(rows) + 1, listTop);
    for (int row = 0; row < rows; ++row)
        tops_[std::size_t(row) + 1] = tops_[std::size_t(row)] + rowHeight(row) + listSpacing;
    // The last gap is replaced by the bottom margin: 254 - 12 + 16 = 258 for those two rows.
    const int content = rows == 0 ? listTop + listBottom : tops_.back() - listSpacing + listBottom;
    verticalScrollBar()->setPageStep(viewport()->height());
    // tops_ must be complete by now: a smaller range can move the scroll value, which calls
    // placeCards at once through scrollContentsBy. The call below is still needed for when the
    // value stays the same.
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    placeCards();
}

void FullWidthTranscriptionListView::placeCards() {
    const int offset = verticalScrollBar()->value();
    const int height = viewport()->height();
    // Cards one screen above and below the visible area exist too, so scrolling shows no empty frames.
    const int from = offset - height;
    const int to = offset + 2 * height;
    // Finds the first top beyond from and steps back one, to the row that may reach into the area.
    // With tops 12, 133 and 254 and from = 200, that is row 1. Above the first row the step would
    // give -1, hence the limit of 0.
    const auto first = std::upper_bound(tops_.begin(), tops_.end(), from);
    int row = std::max(0, int(first - tops_.begin()) - 1);
    const int width = std::max(0, viewport()->width() - 2 * listSide);

    QHash<QUuid, FullWidthTranscriptionCard*> kept;
    bool heightsChanged = false;
    for (const int rows = count(); row < rows && tops_[std::size_t(row)] < to; ++row) {
        const LocalTranscription record = this->record(row);
        // Taken out of cards_, so that what is left there after the loop is exactly the cards no
        // longer needed.
        FullWidthTranscriptionCard* card = cards_.take(record.id);
        // A card never updates its content, so a changed record gets a new one; whether it is
        // expanded comes from expanded_ and survives the exchange.
        if (card && !(card->record() == record)) {
            delete card;
            card = nullptr;
        }
        if (!card) {
            card =
                new FullWidthTranscriptionCard(record, expanded_.contains(record.id), services_, viewport());
            connect(card, &FullWidthTranscriptionCard::expandedChanged, this,
                    &FullWidthTranscriptionListView::onExpandedChanged);
        }
        if (card->isExpanded()) {
            // A negative or zero answer means the layout has no height for this width, and the
            // size hint serves instead.
            const int measured = card->heightForWidth(width);
            const int expandedHeight = measured > 0 ? measured : card->sizeHint().height();
            // Stored before setGeometry, so this card gets its new height right away. The tops of
            // the rows below are still the old ones until the relayout at the end.
            if (expandedHeights_.value(record.id) != expandedHeight) {
                expandedHeights_.insert(record.id, expandedHeight);
                heightsChanged = true;
            }
        }
        card->setGeometry(listSide, tops_[std::size_t(row)] - offset, width, rowHeight(row));
        card->show();
        kept.insert(record.id, card);
    }
    // Must come before the assignment, which would lose the pointers. An expanded card scrolled
    // far away keeps its id and height in the view, but its player ends with it.
    qDeleteAll(cards_);
    cards_ = std::move(kept);
    // Runs only after cards_ holds the kept cards, so the nested pass finds them instead of
    // building them again. It stops once a pass measures no new height.
    if (heightsChanged)
        relayout();
}

void FullWidthTranscriptionListView::onExpandedChanged(const QUuid& id, bool expanded) {
    if (expanded)
        expanded_.insert(id);
    else {
        expanded_.remove(id);
        // Forgotten on collapse, so the next expansion starts from a fresh measurement.
        expandedHeights_.remove(id);
    }
    relayout();
}

void FullWidthTranscriptionListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    expandedHeights_.clear(); // measured for the old width
    // Cards near the visible area are measured again in this call. Expanded rows farther away
    // count as collapsed until scrolling brings them close.
    relayout();
}

void FullWidthTranscriptionListView::scrollContentsBy(int, int) {
    // Scrolling changes no height, so tops_ stays valid and only the cards' places follow from the
    // new offset.
    placeCards();
}

bool FullWidthTranscriptionListView::viewportEvent(QEvent* event) {
    // Sent when a card's size hint changes, as when it expands or its player shows another button;
    // the heights are then taken again.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QAbstractScrollArea::viewportEvent(event);
}
