/*
 * Builds and updates the help screen: a header with a search field above a scrolling column of
 * sections. Refresh requests, from notifications or from being shown, are gathered by scheduleLoad
 * into one run of the model, whose dataChanged signal leads to rebuildData; that replaces the
 * notes and tasks sections when their data differ and applies the search again. Typing calls
 * applySearch alone. The FFmpeg card takes a separate path: a worker thread reads the program's
 * report and showFfmpegNotice swaps the card when the answer comes.
 */
#include "app/help/HelpView.h"

#include "app/help/HelpCards.h"
#include "app/help/ReferenceRow.h"
#include "core/Notifications.h"
#include "platform/Icons.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsTab.h"
#include "ui/AppSection.h"
#include "ui/FormText.h"
#include "ui/ListScreenHeader.h"
#include "ui/PageTitle.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"
#include "ui/WrappedLabel.h"

#include <QAbstractButton>

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSet>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace {

using HelpDirectory::Row;
using HelpDirectory::Visibility;

// PlainText keeps texts that come from user data, such as a task list's name, from being read as
// markup. The colour follows the scheme through Theme instead of being fixed here.
QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, NamedColor color,
                  QWidget* parent = nullptr) {
    auto* label = new WrappedLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::systemFont(pixelSize, weight));
    Theme::followTextColor(label, color);
    return label;
}

// A bold heading inside a section, inset 8 points, with its own space above and below.
QLabel* heading(const QString& text, int top, int bottom) {
    QLabel* label = textLabel(text, 13, QFont::Bold, NamedColor::AppTextPrimary);
    label->setContentsMargins(8, top, 0, bottom);
    return label;
}

// Adding a widget to the layout gives it to the box, so callers pass freshly made widgets and need
// not delete them. The box itself has no parent until the caller places it.
QWidget* stacked(const QList<QWidget*>& widgets, int spacing = 0, QMargins margins = {}) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    for (QWidget* widget : widgets)
        column->addWidget(widget);
    return box;
}

QList<QWidget*> rowWidgets(const QList<Row>& rows) {
    QList<QWidget*> widgets;
    for (const Row& row : rows)
        widgets.append(new ReferenceRow(row));
    return widgets;
}

// A text with a symbol beside it that acts as a link: the section links and the acknowledgement links.
class IconTextButton final : public QAbstractButton {
public:
    enum class IconSide { leading, trailing };

    IconTextButton(const QString& text, QString icon, IconSide side, NamedColor color,
                   QWidget* parent = nullptr)
        : QAbstractButton(parent), icon_(std::move(icon)), side_(side), color_(color) {
        setText(text);
        setAccessibleName(text);
        // The icon's side doubles as the style: a leading icon means the medium weight and an icon
        // size of 11, a trailing one the normal weight and 12.
        setFont(Theme::systemFont(12, side == IconSide::leading ? QFont::Medium : QFont::Normal));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The width must agree with what paintEvent lays out. For a text 50 wide, a leading icon gives
    // 50 + 4 + 11 = 65; a trailing one gives 50 + 4 + 12 + 14 = 80, the last 14 staying blank to
    // the right of the icon.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        const int trailingPad = side_ == IconSide::trailing ? 14 : 0;
        return {metrics.horizontalAdvance(text()) + 4 + iconSize() + trailingPad,
                qMax(metrics.height(), iconSize()) + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor color = Theme::color(color_, this);
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        const QPixmap symbol =
            Icons::pixmap(icon_, QSize(iconSize(), iconSize()), color, devicePixelRatioF());
        const int iconTop = (height() - iconSize()) / 2;
        // x walks from left to right: with a leading icon the text starts at 15, after 11 for the
        // icon and a gap of 4; with a trailing one it starts at 0 and the icon follows 4 after its
        // end.
        int x = 0;
        if (side_ == IconSide::leading) {
            painter.drawPixmap(x, iconTop, symbol);
            x += iconSize() + 4;
        }
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(QRect(x, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += textWidth + 4;
        if (side_ == IconSide::trailing)
            painter.drawPixmap(x, iconTop, symbol);
    }

private:
    int iconSize() const { return side_ == IconSide::leading ? 11 : 12; }

    QString icon_;
    IconSide side_;
    NamedColor color_;
};

QWidget* emptyState(const QString& title, const QString& hint) {
    auto* symbol = new QLabel;
    symbol->setAlignment(Qt::AlignCenter);
    Theme::followSymbol(symbol, QStringLiteral("checklist"), QSize(24, 24), NamedColor::AppTextSecondary);
    QLabel* titleLabel = textLabel(title, 14, QFont::Medium, NamedColor::AppTextPrimary);
    QLabel* hintLabel = textLabel(hint, 12, QFont::Normal, NamedColor::AppTextSecondary);
    titleLabel->setAlignment(Qt::AlignCenter);
    hintLabel->setAlignment(Qt::AlignCenter);
    QWidget* box = stacked({symbol, titleLabel, hintLabel}, 8, QMargins(0, 20, 0, 20));
    // Centred between flexible space.
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    line->addWidget(box);
    line->addStretch(1);
    return row;
}

// Two facts, since three outcomes have to be told apart: no program found, a program whose report
// could not be read (found without notice), and a full notice.
struct FfmpegReading {
    bool found = false;
    std::optional<FFmpegNotice> notice;
};

} // namespace

// env_ is filled from the moved argument first and model_ then takes its sources from env_, not
// from the emptied parameter; env_ therefore has to be declared before model_ in the class. The
// model's signals and the notifications are connected after the sections they update have been
// built.
HelpView::HelpView(HelpEnvironment environment, QWidget* parent)
    : QWidget(parent), env_(std::move(environment)),
      model_({env_.notes, env_.tasks, env_.toolSettings, env_.hotkeyText}) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildHeader());

    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(16, 0, 16 + 20, 16);
    column_->setSpacing(20);

    community_ = buildCommunity();
    column_->addWidget(community_);
    auto* directoryHeading =
        textLabel(QStringLiteral("Voice Command Directory"), 18, QFont::Bold, NamedColor::AppTextPrimary);
    directoryHeading->setContentsMargins(0, 4, 0, 0);
    directoryHeading_ = directoryHeading;
    column_->addWidget(directoryHeading_);
    howTo_ = buildHowTo();
    column_->addWidget(howTo_);

    // Placeholders until the first load; rebuildData replaces them in place.
    notesSection_ = new AppSection(QStringLiteral("Voice Activated Notes"), nullptr);
    tasksWithList_ = new AppSection(QStringLiteral("Tasks"), nullptr);
    tasksWithoutList_ =
        new AppSection(QStringLiteral("Tasks"),
                       emptyState(QStringLiteral("No active task list"),
                                  QStringLiteral("Create a task list in the Tasks tab")),
                       sectionLink(QStringLiteral("Tasks"), [this] { navigate(SidebarTab::tasks); }));
    toolsSection_ = new AppSection(
        QStringLiteral("AI Tools & Assistants"),
        stacked(QList<QWidget*>{heading(QStringLiteral("Tool Commands"), 8, 2)} +
                rowWidgets(HelpDirectory::toolCommandRows())),
        sectionLink(QStringLiteral("Tools"), [this] { navigate(SidebarTab::localTranscription); }));
    for (AppSection* section : {notesSection_, tasksWithList_, tasksWithoutList_, toolsSection_}) {
        // Named by its title, so the links of different sections can be told apart.
        section->setAccessibleName(section->titleLabel()->text());
        section->hide();
        column_->addWidget(section);
    }
    column_->addWidget(buildProjectFiles());
    column_->addWidget(buildAcknowledgments());
    column_->addStretch(1);

    scroll->setWidget(content_);
    // Set after setWidget, which turns the fill on: the page's own background shows through.
    content_->setAutoFillBackground(false);
    auto* scrollBox = new QWidget(this);
    auto* scrollMargins = new QVBoxLayout(scrollBox);
    scrollMargins->setContentsMargins(0, 0, 0, 0);
    scrollMargins->addWidget(scroll);
    outer->addWidget(scrollBox, 1);

    connect(&model_, &HelpViewModel::dataChanged, this, &HelpView::rebuildData);
    connect(&model_, &HelpViewModel::hotkeyChanged, this,
            [this] { badge_->setText(model_.holdToRecordHotkey()); });
    env_.notifications.addObserver(Notifications::refreshHelpView, this,
                                   [this](const Notification&) { refreshAll(); });
    env_.notifications.addObserver(Notifications::activeTaskListChanged, this,
                                   [this](const Notification&) { refreshData(); });
    applySearch();
    readFfmpeg();
}

HelpView::~HelpView() = default;

QWidget* HelpView::buildHeader() {
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(16, PageTitle::top, 16, 16 + 10);
    column->setSpacing(8);

    auto* line = new PageTitle(QStringLiteral("square.grid.2x2"), QStringLiteral("Hub"), header);

    auto* field = new SearchField(QStringLiteral("Search commands..."), 220, header);
    search_ = field->lineEdit();
    clear_ = field->clearButton();
    // Connected before the sections are built, so the text must not be set until the constructor
    // has finished them: textChanged runs the search at once.
    connect(search_, &QLineEdit::textChanged, this, &HelpView::applySearch);
    line->addTrailing(field);
    column->addWidget(line);
    column->addWidget(textLabel(QStringLiteral("Community, support, and voice command directory"), 14,
                                QFont::Normal, NamedColor::AppTextSecondary, header));
    return header;
}

QWidget* HelpView::buildCommunity() {
    // The callback is looked up at the click, not now, and an environment without openUrl makes
    // the click do nothing. The wrapper also meets linkCard's demand for a function that can be
    // called.
    const auto open = [this](const QUrl& url) {
        if (env_.openUrl)
            env_.openUrl(url);
    };
    const HelpLinks& links = env_.links;
    auto* title =
        textLabel(QStringLiteral("Community & Support"), 16, QFont::DemiBold, NamedColor::AppTextPrimary);
    title->setContentsMargins(4, 0, 4, 0);
    HelpCard* whatsNew = linkCard(
        QStringLiteral("sparkles"), QStringLiteral("What's New"),
        QStringLiteral("See the latest features, improvements, and fixes in this version of Corvellan."),
        QStringLiteral("View Changelog"), links.whatsNew, open);

    auto* communityRow = new QWidget;
    auto* communityLine = new QHBoxLayout(communityRow);
    communityLine->setContentsMargins(0, 0, 0, 0);
    communityLine->setSpacing(12);
    communityLine->addWidget(
        linkCard(QStringLiteral("bubble.left.and.bubble.right.fill"), QStringLiteral("Discord Community"),
                 QStringLiteral("Get help, share feedback, and connect with other users."),
                 QStringLiteral("Join Discord"), links.communityInvite, open));
    QString handle = links.socialHandle;
    // A handle given as "name" or "@name" comes out as "@name"; an empty one stays empty and the
    // pill says just "Follow".
    if (!handle.isEmpty() && !handle.startsWith(QLatin1Char('@')))
        handle.prepend(QLatin1Char('@'));
    communityLine->addWidget(
        linkCard(QStringLiteral("play.rectangle.fill"), QStringLiteral("Follow on X"),
                 QStringLiteral("Tutorials, tips, and video guides coming soon."),
                 handle.isEmpty() ? QStringLiteral("Follow") : QStringLiteral("Follow ") + handle,
                 links.socialProfile, open));

    auto* supportRow = new QWidget;
    auto* supportLine = new QHBoxLayout(supportRow);
    supportLine->setContentsMargins(0, 0, 0, 0);
    supportLine->setSpacing(12);
    HelpCard* bug = linkCard(QStringLiteral("ladybug.fill"), QStringLiteral("Report a Bug"),
                             QStringLiteral("Found something not working? Let us know."),
                             QStringLiteral("Report Bug"), links.contact, open);
    supportLine->addWidget(bug);
    // Rows, and the section, go with the last card shown in them.
    const auto anyShown = [](QWidget* box) {
        const QList<HelpCard*> cards = box->findChildren<HelpCard*>();
        // isVisible depends on the ancestors being on screen, which they are not during
        // construction; isVisibleTo asks whether the card would show once box does.
        return std::ranges::any_of(cards, [box](HelpCard* card) { return card->isVisibleTo(box); });
    };
    communityRow->setVisible(anyShown(communityRow));
    supportRow->setVisible(anyShown(supportRow));
    QWidget* section = stacked({title, whatsNew, communityRow, supportRow}, 20);
    hasCommunityLinks_ = anyShown(section);
    return section;
}

QWidget* HelpView::buildHowTo() {
    auto* titleRow = new QWidget;
    auto* line = new QHBoxLayout(titleRow);
    line->setContentsMargins(4, 0, 4, 0);
    line->addWidget(
        textLabel(QStringLiteral("How To Transcribe"), 16, QFont::DemiBold, NamedColor::AppTextPrimary));
    line->addStretch(1);
    auto* settings = new IconTextButton(QStringLiteral("Settings"), QStringLiteral("arrow.right"),
                                        IconTextButton::IconSide::trailing, NamedColor::AppTextSecondary);
    connect(settings, &QAbstractButton::clicked, this, &HelpView::openSettingsPage);
    line->addWidget(settings);

    // Created without a parent and handed to the card below, which takes it over. It shows no text
    // until the model reports a hotkey.
    badge_ = new HotkeyBadge;
    auto* card =
        new HelpCard(QStringLiteral("hand.point.up.left"), QStringLiteral("Voice Recording Smartkey"),
                     QStringLiteral("Record your voice using this hotkey in two ways: press and hold to "
                                    "record (release to stop), or press once to start and press again "
                                    "to stop."),
                     badge_);
    return stacked({titleRow, card}, 8);
}

QWidget* HelpView::buildProjectFiles() {
    return new AppSection(QStringLiteral("Project Files"),
                          stacked(rowWidgets(HelpDirectory::projectFilesRows()), 0, QMargins(0, 20, 0, 0)));
}

// Laid out like HelpCard, with the same 24 by 26 icon box, but unframed and with room for several
// paragraphs and a row of links. The returned card has no parent.
QWidget* HelpView::acknowledgmentCard(const QString& icon, const QString& title,
                                      const QStringList& paragraphs,
                                      const QList<std::pair<QString, QUrl>>& links) {
    auto* card = new QWidget;
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* symbol = new QLabel;
    symbol->setFixedSize(24, 26);
    symbol->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    Theme::followSymbol(symbol, icon, QSize(16, 16), NamedColor::AppAccentText);
    line->addWidget(symbol, 0, Qt::AlignTop);
    QList<QWidget*> texts{textLabel(title, 14, QFont::Medium, NamedColor::AppTextPrimary)};
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        QLabel* paragraph = textLabel(paragraphs[i], 12, QFont::Normal, NamedColor::AppTextSecondary);
        paragraph->setWordWrap(true);
        if (i > 0)
            paragraph->setContentsMargins(0, 2, 0, 0);
        texts.append(paragraph);
    }
    auto* linkRow = new QWidget;
    auto* linkLine = new QHBoxLayout(linkRow);
    linkLine->setContentsMargins(0, 4, 0, 0);
    linkLine->setSpacing(14);
    for (const auto& [label, address] : links) {
        auto* link = new IconTextButton(label, QStringLiteral("arrow.up.right.square"),
                                        IconTextButton::IconSide::leading, NamedColor::AppAccentText);
        connect(link, &QAbstractButton::clicked, this, [this, address] {
            if (env_.openUrl)
                env_.openUrl(address);
        });
        linkLine->addWidget(link);
    }
    linkLine->addStretch(1);
    texts.append(linkRow);
    line->addWidget(stacked(texts, 6), 1);
    return card;
}

QWidget* HelpView::buildAcknowledgments() {
    const QUrl opus = AcknowledgmentLinks::opusHome();
    // Starts empty: showFfmpegNotice needs this box and its layout, so it has to exist before the
    // call below.
    acknowledgmentCards_ = stacked({}, 12, QMargins(12, 16, 12, 16));
    auto* section = new AppSection(QStringLiteral("Open Source Acknowledgments"), acknowledgmentCards_);
    showFfmpegNotice({QStringLiteral("Reading the version and licence of this system's FFmpeg...")}, {});
    acknowledgmentCards_->layout()->addWidget(
        acknowledgmentCard(QStringLiteral("waveform.circle"), QStringLiteral("libopus"),
                           {FFmpegNotice::opusParagraph()}, {{AcknowledgmentLinks::label(opus), opus}}));
    return stacked({section}, 0, QMargins(0, 20, 0, 0));
}

// Replaces the whole card instead of editing its labels, because the number of paragraphs and
// links differs from state to state. The arguments are also kept in members.
void HelpView::showFfmpegNotice(const QStringList& paragraphs, const QList<std::pair<QString, QUrl>>& links) {
    ffmpegParagraphs_ = paragraphs;
    ffmpegLinks_ = links;
    QWidget* card =
        acknowledgmentCard(QStringLiteral("shippingbox"), QStringLiteral("FFmpeg"), paragraphs, links);
    auto* cards = static_cast<QVBoxLayout*>(acknowledgmentCards_->layout());
    if (ffmpegCard_) {
        // The old card's index has to be read while it is still in the layout; deleting it
        // afterwards also takes it out, and the new one keeps its place.
        cards->insertWidget(cards->indexOf(ffmpegCard_), card);
        delete ffmpegCard_;
    } else {
        cards->insertWidget(0, card);
    }
    ffmpegCard_ = card;
}

// Returns a holder that expands and pushes the link to its right end. The button, the connection
// and the captured action all go when the holder is deleted.
QWidget* HelpView::sectionLink(const QString& text, std::function<void()> action) {
    auto* holder = new QWidget;
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addStretch(1);
    auto* button = new IconTextButton(text, QStringLiteral("arrow.right"), IconTextButton::IconSide::trailing,
                                      NamedColor::AppTextSecondary);
    connect(button, &QAbstractButton::clicked, holder, std::move(action));
    line->addWidget(button);
    return holder;
}

void HelpView::navigate(SidebarTab tab) {
    env_.notifications.post(Notifications::navigateToTab, SidebarTabs::object(tab));
}

void HelpView::openSettingsPage() {
    // Stored before navigating, so that whoever answers the navigation already finds which page to
    // open.
    env_.defaults.setValue(QString::fromLatin1(SettingsTabs::pendingKey), toRawValue(SettingsTab::settings));
    navigate(SidebarTab::localTranscription);
}

void HelpView::setSearchText(const QString& text) {
    search_->setText(text);
}

void HelpView::refreshAll() {
    scheduleLoad(true);
}

void HelpView::refreshData() {
    scheduleLoad(false);
}

// withHotkey is added to the pending request, not written over it: refreshData followed by
// refreshAll before the timer fires makes one load that includes the hotkey, and the reverse order
// gives the same.
void HelpView::scheduleLoad(bool withHotkey) {
    // Choosing the tab shows the screen and posts "RefreshHelpView" in one go: those requests make one
    // load, run once the handler that asked has returned.
    hotkeyPending_ = hotkeyPending_ || withHotkey;
    // exchange returns the old value while setting the flag, so the first request starts the timer
    // and later ones stop here.
    if (std::exchange(loadPending_, true))
        return;
    QTimer::singleShot(0, this, [this] {
        // Cleared before loading, so a request made while the model loads starts a new timer
        // instead of being lost.
        loadPending_ = false;
        model_.loadData();
        if (std::exchange(hotkeyPending_, false))
            model_.loadHotkey();
    });
}

void HelpView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; only a show made by the program itself reloads.
    if (!event->spontaneous())
        refreshAll();
}

namespace {

// The notes as listed: equal notes with another update time may stand elsewhere.
bool sameNotes(const QList<NoteItem>& a, const QList<NoteItem>& b) {
    return a.size() == b.size() &&
           std::equal(a.cbegin(), a.cend(), b.cbegin(), [](const NoteItem& x, const NoteItem& y) {
               return x == y && x.updatedAt == y.updatedAt;
           });
}

} // namespace

// Builds new sections for notes and tasks and deletes the old ones, after comparing with the data
// the present rows were made from. It is all or nothing: a change in one task also remakes the
// note rows.
void HelpView::rebuildData() {
    // Opening the Hub loads twice (shown, then "RefreshHelpView"); rows already made for the same data stay.
    if (rowsBuilt_ && sameNotes(builtNotes_, model_.customNotes()) &&
        builtTaskList_ == model_.currentTaskList()) {
        applySearch();
        return;
    }
    rowsBuilt_ = true;
    builtNotes_ = model_.customNotes();
    builtTaskList_ = model_.currentTaskList();
    // Holds back repainting until the swap is done, so the half-built column is not drawn; a
    // return added below this line would have to turn updates on again.
    content_->setUpdatesEnabled(false);

    // Notes: every note of the list gets its row once, in listing order; the search shows a part of them.
    noteRows_.clear();
    QList<NoteItem> notes = model_.customNotes();
    HelpDirectory::sortNotesByCategory(notes);
    QList<QWidget*> notesContent{heading(QStringLiteral("Note Commands"), 10, 10)};
    notesContent += rowWidgets(HelpDirectory::noteCommandRows());
    notesContent.append(heading(QStringLiteral("Notes & Voice Commands"), 24, 20));
    noteRowsBox_ = stacked({});
    notesContent.append(noteRowsBox_);
    // All sorted notes wait here and only a first batch is asked for at once, so a long list does
    // not hold up the screen; the rest is left to the timer at the end.
    pendingNotes_ = notes;
    addNoteRows(firstNoteRows);
    auto* notesSection =
        new AppSection(QStringLiteral("Voice Activated Notes"), stacked(notesContent),
                       sectionLink(QStringLiteral("Prompts"), [this] { navigate(SidebarTab::notesV4); }));
    notesSection->setAccessibleName(notesSection->titleLabel()->text());
    // The new section goes in at the old one's index before the old is deleted, which keeps the
    // order of the column. An old section missing from the layout would give index -1 and append
    // at the end, so the placeholders must be in place.
    column_->insertWidget(column_->indexOf(notesSection_), notesSection);
    delete notesSection_;
    notesSection_ = notesSection;

    // Tasks of the active list.
    taskRows_.clear();
    // These point into the old tasks section, deleted further down, and without a list nothing
    // sets them again; left alone they would dangle.
    taskRowsBox_ = nullptr;
    noTasksFound_ = nullptr;
    AppSection* tasksSection = nullptr;
    if (const std::optional<TaskList>& list = model_.currentTaskList()) {
        const QString title = list->name + QStringLiteral(" Tasks");
        QList<QWidget*> taskContent{heading(QStringLiteral("General Task Commands"), 16, 20)};
        taskContent += rowWidgets(HelpDirectory::taskCommandRows());
        taskContent.append(heading(title, 24, 20));
        taskRowsBox_ = stacked({});
        taskContent.append(taskRowsBox_);
        pendingTasks_ = list->tasks;
        noTasksFound_ =
            emptyState(QStringLiteral("No tasks found"), QStringLiteral("Add tasks in the Tasks tab"));
        taskContent.append(noTasksFound_);
        tasksSection =
            new AppSection(title, stacked(taskContent),
                           sectionLink(QStringLiteral("Tasks"), [this] { navigate(SidebarTab::tasks); }));
    } else {
        // Drops tasks still waiting from the former list, as there is no box to put their rows in.
        pendingTasks_.clear();
        tasksSection = new AppSection(QStringLiteral("Tasks"), nullptr);
    }
    tasksSection->setAccessibleName(tasksSection->titleLabel()->text());
    column_->insertWidget(column_->indexOf(tasksWithList_), tasksSection);
    delete tasksWithList_;
    tasksWithList_ = tasksSection;

    // Comes after the replaced pointers are set, since the new sections start without the
    // visibility the search gave the old ones.
    applySearch();
    // The task rows follow the search from their first one.
    addTaskRows(firstTaskRows);
    content_->setUpdatesEnabled(true);
    // Each rebuild takes a new number and hands it to its timer, so that a callback from an
    // earlier rebuild can be told from the current one: after two quick rebuilds, the first still
    // carries the lower number.
    const int generation = ++rowGeneration_;
    if (!allRowsMade())
        QTimer::singleShot(0, this, [this, generation] { addRowsLater(generation); });
}

QLabel* HelpView::hotkeyLabel() const {
    return badge_->textLabel();
}

// The watcher lives on the GUI thread and is a child of the view, so its finished handler may
// touch widgets and is not called once the view is gone. The program itself runs from a pool
// thread, as reading its report blocks.
void HelpView::readFfmpeg() {
    auto* watcher = new QFutureWatcher<FfmpegReading>(this);
    connect(watcher, &QFutureWatcher<FfmpegReading>::finished, this, [this, watcher] {
        const FfmpegReading reading = watcher->result();
        // Deleted later, since this handler is running inside the watcher's own signal.
        watcher->deleteLater();
        const QUrl releases = AcknowledgmentLinks::ffmpegReleases();
        const std::pair<QString, QUrl> releasesLink{AcknowledgmentLinks::label(releases), releases};
        if (reading.notice) {
            showFfmpegNotice({reading.notice->usageParagraph(), reading.notice->licenceParagraph()},
                             {releasesLink, {reading.notice->licenceLabel(), reading.notice->licenceUrl()}});
        } else if (reading.found) {
            // Present but silent about itself: say so rather than guess a licence.
            showFfmpegNotice({FFmpegNotice::unreadableParagraph()}, {releasesLink});
        } else {
            showFfmpegNotice({FFmpegNotice::missingParagraph()}, {releasesLink});
        }
        Q_EMIT ffmpegNoticeRead();
    });
    // A copy of findFfmpeg goes to the worker and not this, so the work may outlast the view; the
    // function has to be fit for calling off the GUI thread.
    watcher->setFuture(QtConcurrent::run([find = env_.findFfmpeg] {
        FfmpegReading reading;
        // An environment without a finder counts as one without the program: found stays false and
        // the missing paragraph is shown.
        const std::optional<QString> program = find ? find() : std::nullopt;
        reading.found = program.has_value();
        if (program)
            reading.notice = FFmpegNotice::read(*program);
        return reading;
    }));
}
