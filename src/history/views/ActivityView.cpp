/*
 * Builds the activity screen from a chart and painted cards, and keeps it in step with the
 * statistics store. Data reaches it in two ways: showing the widget reads everything at once,
 * while notifications only mark what is stale and let one queued call read it. Both end in the
 * same cached record, which is written to the labels in one place, so a change to the record needs
 * that step after it to become visible. Export and import go through optional functions of the
 * environment and a file panel whose answer comes back in a callback, which checks that the view
 * still exists.
 */
#include "history/views/ActivityView.h"

#include "core/Notifications.h"
#include "history/ActivityManager.h"
#include "history/views/ActivityDailyChart.h"
#include "history/views/ActivityFigures.h"
#include "history/views/HistoryWidgets.h"
#include "platform/Clock.h"
#include "platform/Icons.h"
#include "platform/NotificationCenter.h"
#include "ui/Color.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"
#include "ui/ThemedBackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Plain text format keeps Qt from reading a label as rich text when it happens to contain markup.
// The colour is handed to the theme to follow, not set once.
QLabel* textLabel(const QString& text, int size, QFont::Weight weight, QWidget* parent,
                  NamedColor color = NamedColor::AppTextPrimary) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::systemFont(size, weight));
    Theme::followTextColor(label, color);
    return label;
}

QLabel* symbolLabel(const QString& symbol, int size, NamedColor color, QWidget* parent) {
    auto* label = new QLabel(parent);
    Theme::followSymbol(label, symbol, {size, size}, color);
    // The box is 24 by 24 whatever the symbol's size, so symbols of 10, 14 and 18 take the same
    // room in their rows and stay centred in it.
    label->setFixedSize(24, 24);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The frame of every card: the card background in a rounded rectangle with a faint white border, and
// behind the content an optional gradient backdrop.
class CardFrame : public QWidget {
public:
    // The two light values are the alphas of the gradient's left and right ends and count only in
    // the light scheme; the backdrop opacity applies in both.
    CardFrame(double backdropOpacity, double lightLeading, double lightTrailing, QWidget* parent)
        : QWidget(parent), backdropOpacity_(backdropOpacity), lightLeading_(lightLeading),
          lightTrailing_(lightTrailing) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Theme::schemeOf(this);
        ThemedBackground::paint(painter, rect(), BackgroundStyle::card, scheme, 8);
        QLinearGradient gradient(rect().topLeft(), rect().topRight());
        const bool dark = scheme == ColorScheme::dark;
        // On dark both ends get the same colour, so the backdrop is flat; only on light does it
        // run from the leading to the trailing alpha. The painter's opacity multiplies these: the
        // hero card's 0.02 at 0.7 is drawn at 0.014.
        gradient.setColorAt(0, dark ? Color::fromHex(u"232323", 0.56)
                                    : Color::fromHex(u"000000", lightLeading_));
        gradient.setColorAt(1, dark ? Color::fromHex(u"232323", 0.56)
                                    : Color::fromHex(u"000000", lightTrailing_));
        painter.setOpacity(backdropOpacity_);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(rect(), 8, 8);
        // The border below must be drawn at its own alpha; without this it would be weakened by
        // the backdrop's opacity as well.
        painter.setOpacity(1);
        // A faint white edge on dark; on light the card border colour, or the white card would not show.
        QColor border(Qt::white);
        border.setAlphaF(0.1f);
        if (!dark)
            border = Theme::color(NamedColor::AppCardBorder, scheme);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        // A pen of width 1 is centred on its path, so the half-pixel inset keeps the whole line
        // inside the widget; on the bare rectangle its outer half would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    double backdropOpacity_, lightLeading_, lightTrailing_;
};

// The tinted box of the time saved.
class TintedBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints only the background; the labels and the reset tile are child widgets and are drawn on
    // top of it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::schemeOf(this) == ColorScheme::dark ? Color::fromHex(u"000000", 0.15)
                                                                    : Color::fromHex(u"645599", 0.06));
        painter.drawRoundedRect(rect(), 6, 6);
    }
};

// A square tile with a symbol: the reset control and the transfer buttons.
class TileButton : public QPushButton {
public:
    TileButton(const QString& symbol, int side, qreal radius, int symbolSize, const QString& name,
               QWidget* parent)
        : QPushButton(parent), symbol_(symbol), radius_(radius), symbolSize_(symbolSize) {
        setFixedSize(side, side);
        // The button has no text of its own, so the name given here is what a screen reader and
        // the tooltip have to go by.
        setAccessibleName(name);
        setToolTip(name);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
    }

protected:
    // Replaces the push button's own painting altogether: style, focus frame and text are not
    // drawn, and the pressed state shows only as a stronger fill, 0.3 instead of 0.18.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill(Qt::white);
        fill.setAlphaF(isDown() ? 0.3f : 0.18f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect(), radius_, radius_);
        const QSize size(symbolSize_, symbolSize_);
        // Centres the symbol with integer division: 12 in a 24 tile leaves 6 on both sides, 15 in
        // a 28 tile leaves 6 before and 7 after. The pixmap is requested for the screen's pixel
        // ratio and drawn into a rectangle in logical units.
        painter.drawPixmap(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size),
                           Icons::pixmap(symbol_, size, Theme::color(NamedColor::AppTextPrimary, this),
                                         devicePixelRatioF()));
    }

private:
    QString symbol_;
    qreal radius_;
    int symbolSize_;
};

// The cover that fades the freshly loaded screen in.
class FadeOverlay : public QWidget {
public:
    explicit FadeOverlay(QWidget* parent) : QWidget(parent) {
        // The cover lies over the whole view while it fades; with this attribute clicks still
        // reach the cards beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Called for each animation step. The update is needed because the stored value takes effect
    // only at the next paint.
    void setOpacity(double opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.fillRect(rect(), Theme::schemeOf(this) == ColorScheme::dark ? Color::fromHex(u"19191B")
                                                                            : Color::fromHex(u"FEFEFE"));
    }

private:
    double opacity_ = 1.0;
};

} // namespace

// Builds the widgets first, then subscribes, then shows the still unloaded record. Nothing is read
// from the statistics store here; that waits for the first show event or notification.
ActivityView::ActivityView(ActivityEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)) {
    stats_.lastRecordingDate = environment_.clock.now();
    // A window too short for the cards scrolls them rather than pressing them onto the chart.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow with the viewport. With the horizontal bar off, a width below the
    // content's minimum could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(16);
    Clock& clock = environment_.clock;
    // The lambda captures the clock object that the local reference names, not the reference
    // itself, so it stays valid after the constructor returns, as long as the clock outlives the
    // view.
    chart_ = new ActivityDailyChart([&clock] { return clock.now(); }, chartHeight, this);
    // Until the first load the chart's place stays empty, so the cards below keep theirs.
    chart_->setVisible(false);
    auto* chartPlace = new QWidget(this);
    // A layout gives a hidden widget no room, so the height has to be reserved on this holder and
    // not on the chart.
    chartPlace->setMinimumHeight(chart_->minimumSizeHint().height());
    auto* chartLayout = new QVBoxLayout(chartPlace);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(chart_);
    column->addWidget(chartPlace);

    column->addWidget(makeHeroCard());
    auto* second = new QHBoxLayout;
    second->setSpacing(16);
    second->addWidget(makeDataCard("text.bubble", "notes", &notesValue_, true), 1);
    // The tasks card needs both directions of transfer. With either one missing it is not built,
    // tasksValue_ and tasksRate_ stay null, and the notes card takes the whole row.
    if (environment_.exportTasks && environment_.importTasks)
        second->addWidget(makeDataCard("checklist", "tasks", &tasksValue_, false), 1);
    column->addLayout(second);
    column->addStretch(1);

    // The cover is in no layout, so loadActivityData has to size it. It is held as a plain QWidget
    // because its class is local to this file; the cast there relies on this line.
    fade_ = new FadeOverlay(this);
    fade_->hide();

    // Each subscription marks only what its event can change: the history both readings, the daily
    // activity only the chart, and the names in the list only the figures.
    NotificationCenter& center = environment_.notifications;
    center.addObserver(Notifications::transcriptionHistoryUpdated, this,
                       [this](auto&) { scheduleReload(true, true); });
    center.addObserver(Notifications::dailyActivityUpdated, this,
                       [this](auto&) { scheduleReload(false, true); });
    static constexpr QLatin1String statsNames[] = {
        Notifications::promptUsed, Notifications::aiCreditsUsedUpdated, Notifications::tasksStatsUpdated,
        Notifications::userProfileUpdated};
    for (const QLatin1String name : statsNames)
        center.addObserver(name, this, [this](auto&) { scheduleReload(true, false); });
    // Needs the labels that the card builders stored, so it has to come after them.
    showStats();
}

ActivityView::~ActivityView() = default;

QWidget* ActivityView::makeHeroCard() {
    auto* card = new CardFrame(0.7, 0.02, 0.01, this);
    // The sum is the content height plus the top and bottom margins set below: 110 in all, of
    // which 82 are left for the content. Change the margins and this sum together.
    card->setFixedHeight(82 + 16 + 12);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 16, 12, 12);
    row->setSpacing(0);

    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(symbolLabel("character.cursor.ibeam", 18, NamedColor::AppTextPrimary, card));
    header->addWidget(textLabel(tr("Lifetime Word Count"), 14, QFont::Medium, card));
    header->addStretch(1);
    left->addLayout(header);
    // Created empty; showStats fills it, as it does the time saved further down.
    words_ = textLabel({}, 22, QFont::Bold, card);
    words_->setContentsMargins(12, 0, 12, 12);
    left->addWidget(words_);
    row->addLayout(left, 1);

    auto* box = new TintedBox(card);
    box->setFixedWidth(480);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(20, 16, 20, 16);
    boxRow->addStretch(1);
    boxRow->addWidget(symbolLabel("clock.fill", 14, NamedColor::AppTextPrimary, box));
    boxRow->addWidget(textLabel(tr("Time Saved"), 14, QFont::Medium, box));
    timeSaved_ = textLabel({}, 40, QFont::Bold, box);
    timeSaved_->setContentsMargins(20, 0, 0, 0);
    timeSaved_->setAccessibleName(tr("Time Saved"));
    boxRow->addWidget(timeSaved_);
    boxRow->addStretch(1);
    auto* reset = new TileButton("arrow.clockwise", 24, 6, 12, tr("Reset word count and time saved"), box);
    // The tile is placed by hand in the box's corner, outside the row layout: x is 448, so it ends
    // at 472, 8 short of the box's fixed width of 480. A new width or tile size has to be changed
    // here too.
    reset->move(480 - 24 - 8, 8);
    connect(reset, &QAbstractButton::clicked, this, &ActivityView::confirmReset);
    row->addWidget(box, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    return card;
}

// One builder for both cards: the flag picks the texts, the transfer methods and the link target.
// The value label is returned through the pointer, so the caller's member is set before showStats
// uses it.
QWidget* ActivityView::makeDataCard(const QString& icon, const QString& title, QLabel** value, bool notes) {
    auto* card = new CardFrame(0.75, 0.026, 0.015, this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* top = new QWidget(card);
    // 90 for the content and 12 each for the upper and lower margins.
    top->setFixedHeight(90 + 24);
    auto* topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(12, 12, 12, 12);
    topColumn->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(symbolLabel(icon, 18, NamedColor::AppTextPrimary, top));
    header->addWidget(textLabel(title, 14, QFont::Medium, top));
    header->addStretch(1);
    // Appends a caption and its tile to the header row, so the order of the calls is the order on
    // screen: export, then import.
    const auto controls = [&](const QString& label, const QString& symbol, const QString& tooltip) {
        auto* text = textLabel(label, 14, QFont::Medium, top);
        text->setMinimumWidth(48);
        text->setAlignment(Qt::AlignCenter);
        header->addWidget(text);
        // The tile shows no text; what its tooltip says names it.
        auto* button = new TileButton(symbol, 28, 8, 15, tooltip, top);
        header->addWidget(button);
        return button;
    };
    auto* exportButton = controls(tr("Export"), "square.and.arrow.up.fill",
                                  notes ? tr("Export notes to file") : tr("Export tasks to file"));
    auto* importButton = controls(tr("Import"), "square.and.arrow.down.fill",
                                  notes ? tr("Import prompts from file") : tr("Import tasks from file"));
    connect(exportButton, &QAbstractButton::clicked, this,
            notes ? &ActivityView::exportNotes : &ActivityView::exportTasks);
    connect(importButton, &QAbstractButton::clicked, this,
            notes ? &ActivityView::importNotes : &ActivityView::importTasks);
    topColumn->addLayout(header);
    *value = textLabel({}, 22, QFont::Bold, top);
    (*value)->setContentsMargins(12, 0, 12, 12);
    topColumn->addWidget(*value);
    column->addWidget(top);

    // The manage link: a subtitle, then the link text with its symbol, leading to the card's tab.
    auto* link = new QPushButton(card);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    const QString linkText = notes ? tr("Manage Notes") : tr("Manage Tasks");
    link->setAccessibleName(linkText);
    // The link's texts are labels laid out inside the button. They do not handle mouse presses
    // themselves, so a click on one passes up to the button.
    auto* linkColumn = new QVBoxLayout(link);
    linkColumn->setContentsMargins(0, 0, 0, 12);
    linkColumn->setSpacing(4);
    // For tasks the subtitle starts empty and is remembered as tasksRate_, into which showStats
    // writes the completion rate; for notes it is fixed text.
    QLabel* subtitle =
        textLabel(notes ? tr("Custom voice notes & prompts") : QString(), 14, QFont::Medium, link);
    subtitle->setContentsMargins(12, 0, 12, 0);
    if (!notes)
        tasksRate_ = subtitle;
    linkColumn->addWidget(subtitle);
    auto* linkRow = new QHBoxLayout;
    linkRow->setContentsMargins(12, 0, 12, 0);
    linkRow->addWidget(
        symbolLabel(ActivityFigures::quickLinkSymbol(linkText), 10, NamedColor::AppTextSecondary, link));
    QLabel* linkLabel = textLabel(linkText, 12, QFont::Normal, link, NamedColor::AppTextSecondary);
    linkRow->addWidget(linkLabel);
    linkRow->addStretch(1);
    linkRow->addWidget(symbolLabel("chevron.right", 18, NamedColor::AppTextPrimary, link));
    linkColumn->addLayout(linkRow);
    // A push button's size hint follows its own text and icon, both absent here, and ignores the
    // layout inside it. Without a set minimum the labels could be squeezed.
    link->setMinimumHeight(56);
    // A copy of the function is kept by the click handler. An empty one is allowed; the link then
    // does nothing.
    const std::function<void()> open = notes ? environment_.openNotes : environment_.openTasks;
    connect(link, &QAbstractButton::clicked, this, [open] {
        if (open)
            open();
    });
    column->addWidget(link);
    return card;
}

// Writes the cached record to the labels without reading the store. Callers that replace stats_
// call this afterwards.
void ActivityView::showStats() {
    words_->setText(ActivityFigures::wordCountText(stats_.wordCount));
    words_->setAccessibleName(words_->text());
    timeSaved_->setText(ActivityFigures::durationText(stats_.timeSavedBreakdown.totalSeconds));
    timeSaved_->setAccessibleName(timeSaved_->text());
    notesValue_->setText(ActivityFigures::notesValueText(stats_));
    // One check covers both labels, because the tasks card sets them together or is not built at
    // all.
    if (tasksValue_) {
        tasksValue_->setText(ActivityFigures::tasksValueText(stats_));
        tasksRate_->setText(ActivityFigures::completionRateText(stats_.tasks));
    }
}

void ActivityView::reloadStats() {
    ++statsLoads_;
    stats_ = environment_.activity.getUnifiedStats();
    showStats();
}

// Asks for as many days as the chart window has; the same list is kept for dailyActivityData() and
// given to the chart.
void ActivityView::reloadDailyActivity() {
    ++dailyLoads_;
    daily_ = environment_.activity.getDailyActivity(ActivityFigures::chartDays);
    chart_->setData(daily_);
}

void ActivityView::scheduleReload(bool stats, bool daily) {
    // Has to be taken before the flags are merged: it tells whether a call is already queued. If a
    // history update and a used prompt arrive in one turn, the first queues the call with both
    // flags set, and the second finds it queued and returns.
    const bool scheduled = pendingStats_ || pendingDaily_;
    pendingStats_ = pendingStats_ || stats;
    pendingDaily_ = pendingDaily_ || daily;
    if (scheduled)
        return;
    // Queued on this object, so Qt drops the call if the view is destroyed before it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Both flags are cleared before anything is read. A notification that arrives during
            // the reading then queues a new call instead of being lost.
            const bool stats = std::exchange(pendingStats_, false);
            const bool daily = std::exchange(pendingDaily_, false);
            if (stats)
                reloadStats();
            if (daily)
                reloadDailyActivity();
        },
        Qt::QueuedConnection);
}

// Reads directly instead of through the queue, so the figures are in place before the cover starts
// to fade.
void ActivityView::loadActivityData() {
    reloadStats();
    reloadDailyActivity();
    isDataLoaded_ = true;
    chart_->setVisible(true);
    // The loaded screen fades in from the page colour.
    auto* overlay = static_cast<FadeOverlay*>(fade_);
    // Takes the view's size as it is now; the cover hides itself again after 300 ms.
    overlay->setGeometry(rect());
    // The previous fade left the opacity at 0, so each load has to start again from full cover.
    overlay->setOpacity(1.0);
    overlay->show();
    overlay->raise();
    auto* fade = new QVariantAnimation(this);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(300);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade, &QVariantAnimation::valueChanged, overlay,
            [overlay](const QVariant& value) { overlay->setOpacity(value.toDouble()); });
    connect(fade, &QVariantAnimation::finished, overlay, &QWidget::hide);
    // The animation deletes itself when it ends; a new one is made for each load.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    if (environment_.refreshProfile)
        environment_.refreshProfile();
}

void ActivityView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Only being shown by the application, such as on a tab change, loads again.
    if (!event->spontaneous())
        loadActivityData();
}

void ActivityView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedBackground::paint(painter, rect(), BackgroundStyle::page, Theme::schemeOf(this));
}

// Resets nothing itself: the action is handed over as a callback.
void ActivityView::confirmReset() {
    askToConfirm(
        this, tr("Reset Statistics"),
        tr("Are you sure you want to reset your word count and time saved? This action cannot be undone."),
        tr("Reset"), true, [this] { resetStatisticsAction(); });
}

// The record is read again after the reset and shown at once. The notification then tells other
// listeners, and this view also observes it, so a queued reload of the figures follows. The direct
// reading does not count in statsLoads_, and the daily rows are not read again.
void ActivityView::resetStatisticsAction() {
    environment_.activity.resetStatistics();
    stats_ = environment_.activity.getUnifiedStats();
    showStats();
    environment_.notifications.post(Notifications::userProfileUpdated);
}

void ActivityView::showError(const QString& message) {
    // Keeps the text of the latest failure, replacing an earlier one.
    importExportError_ = message;
    showMessage(this, tr("Error"), importExportError_.value_or(tr("An unknown error occurred")));
}

// The bytes are complete before the panel opens, so the file holds the data as it was at the
// click, however long the choice of a place takes.
void ActivityView::exportBytes(const QByteArray& bytes, const QString& fileName, const QString& title,
                               const QString& failure) {
    // An empty file would pass for an export that worked.
    if (bytes.isEmpty()) {
        showError(failure);
        return;
    }
    // The panel's answer may come after the view is gone; the guarded pointer is then null and the
    // callback ends without writing.
    QPointer<ActivityView> self(this);
    environment_.panels.chooseSaveLocation({.title = title,
                                            .fileName = fileName,
                                            .nameFilters = {tr("JSON (*.json)")},
                                            // The import lists JSON files first: a name typed
                                            // without the suffix gets it.
                                            .defaultSuffix = QStringLiteral("json"),
                                            .acceptLabel = tr("Export"),
                                            .message = tr("Choose a folder and a name to store the file.")},
                                           [self, bytes, failure](std::optional<QString> path) {
                                               // No path means that no place was chosen, which is
                                               // not a failure and shows no message.
                                               if (!path || !self)
                                                   return;
                                               if (FileTransfer::writeWhole(*path, bytes))
                                                   self->showError(failure);
                                           });
}

void ActivityView::exportNotes() {
    // An absent function and an export without a result both end up as empty bytes, which
    // exportBytes reports as a failure before any panel opens.
    const auto bytes = environment_.exportNotes ? environment_.exportNotes() : std::nullopt;
    exportBytes(bytes.value_or(QByteArray()), "corvellan_notes.json", tr("Export Notes"),
                tr("Failed to export notes."));
}

void ActivityView::exportTasks() {
    const auto bytes = environment_.exportTasks ? environment_.exportTasks() : std::nullopt;
    exportBytes(bytes.value_or(QByteArray()), "corvellan_tasks.json", tr("Export Tasks"),
                tr("Failed to export tasks."));
}

// Shared by both imports, which differ in the store function, the texts and the notification to
// post. The function's result decides: false leads to the failure message, and the figures are
// left as they were.
void ActivityView::importWith(const QString& title, std::function<bool(const QByteArray&)> import,
                              const QString& failure, const QString& notification) {
    QPointer<ActivityView> self(this);
    environment_.panels.chooseFileToOpen(
        {.title = title, .nameFilters = {tr("JSON (*.json)"), tr("All files (*)")}},
        [self, import = std::move(import), failure, notification](std::optional<QString> path) {
            if (!path || !self)
                return;
            // A file that cannot be read, or is too large to be an export, never reaches the store.
            const auto bytes = FileTransfer::readWhole(*path);
            // The order matters: the bytes must exist before they are dereferenced, and an empty
            // function must not be called, as that would throw.
            if (!bytes || !import || !import(*bytes)) {
                self->showError(failure);
                return;
            }
            // Only a successful import gets here. The new counts are shown first and the change is
            // announced afterwards.
            self->stats_ = self->environment_.activity.getStats();
            self->showStats();
            self->environment_.notifications.post(notification);
        });
}

void ActivityView::importNotes() {
    // The constructor subscribes to this notification for the figures only, so a notes import
    // leaves the daily rows alone.
    importWith(tr("Import Notes"), environment_.importNotes,
               tr("Failed to import notes. Nothing was changed."), Notifications::promptUsed);
}

void ActivityView::importTasks() {
    // Reached from the tasks card, which exists only when this function is set; a direct call
    // without it still opens the panel and then reports the failure.
    importWith(tr("Import Tasks"), environment_.importTasks,
               tr("Failed to import tasks. Nothing was changed."), Notifications::tasksStatsUpdated);
}
