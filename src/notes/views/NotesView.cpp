/*
 * Shows the active list's notes as a card grid, a reorderable list or an empty state, and slides
 * an editor panel in over a backdrop. Controls write to the model; its changed signal leads to
 * rebuild(), which reads the whole state back, and its editorChanged signal leads to syncEditor().
 * Some actions go straight to the notes manager and then have the model refresh or reload. Sheets
 * pass through showSheet(), which keeps one at a time in sheet_. Work that would disturb a sheet
 * or row still handling an event is put off with zero timers.
 */
#include "notes/views/NotesView.h"

#include "core/Notifications.h"
#include "notes/NotesManager.h"
#include "notes/NotesViewModel.h"
#include "notes/views/NoteCardViews.h"
#include "notes/views/NotesCardGrid.h"
#include "notes/views/NotesDialogs.h"
#include "platform/Icons.h"
#include "tags/TagsManager.h"
#include "tags/views/TagManagementView.h"
#include "ui/AppTextField.h"
#include "ui/FormText.h"
#include "ui/ListScreenHeader.h"
#include "ui/ReorderableRowList.h"
#include "ui/SchemeFollow.h"
#include "ui/StyledButton.h"

#include <QDataStream>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int listRowHeight = 64;

// A label in a named colour of the theme at a pixel size, following scheme changes.
QLabel* text(const QString& value, int size, QFont::Weight weight, NamedColor color, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    // Tag names go into these texts as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::systemFont(size, weight));
    Theme::followTextColor(label, color);
    return label;
}

} // namespace

NotesView::NotesView(NotesEnvironment environment, NotesViewModel* model, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)), model_(model) {
    // The view takes ownership, so the model is deleted along with it and must have been created
    // with new.
    model_->setParent(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    content_ = new QStackedWidget(this);
    gridScroll_ = new QScrollArea(content_);
    gridScroll_->setFrameShape(QFrame::NoFrame);
    gridScroll_->setWidgetResizable(true);
    gridScroll_->viewport()->setAutoFillBackground(false);
    gridScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid calls this whenever a row comes into view, not just once per note. Each request
    // lambda holds its own copy of the note, because the reference is valid only during the call.
    grid_ = new NotesCardGrid(gridScroll_, [this](const NoteItem& note, QWidget* parent) -> QWidget* {
        return new NotesCardRow(note, {environment_.tags, environment_.pasteboard, environment_.clock},
                                {[this, note] { editNote(note); }, [this, note] { requestDelete(note); },
                                 [this, note] { toggleBookmark(note); }},
                                parent);
    });
    gridScroll_->setWidget(grid_);
    // The scroll area fills what it holds; the cards lie on the screen's own background.
    grid_->setAutoFillBackground(false);
    // The viewport can change size without the whole view doing so, for example when a scroll bar
    // appears. eventFilter() lays the cards out again then.
    gridScroll_->viewport()->installEventFilter(this);
    // The row builder looks notes up in shown_ by place, so shown_ has to be current before the
    // list is told of its rows; rebuild() keeps that order.
    list_ = new ReorderableRowList(
        listRowHeight,
        [this](int place, QWidget* parent) -> QWidget* {
            const NoteItem note = shown_.at(place);
            return new NotesListRow(note, {environment_.tags, environment_.pasteboard, environment_.clock},
                                    {[this, note] { editNote(note); }, [this, note] { requestDelete(note); },
                                     [this, note] { toggleBookmark(note); }},
                                    parent);
        },
        [this](int source, int destination) {
            // Stored once the drop's events are over, as the rebuild replaces the rows.
            QTimer::singleShot(0, this, [this, source, destination] { reorder({source}, destination); });
        },
        content_);
    list_->setAccessibleName(tr("Notes"));
    content_->addWidget(gridScroll_);
    content_->addWidget(list_);
    // The right margin is 20 less than the left because NotesCardGrid leaves 20 pixels of its
    // viewport's width free.
    content_->setContentsMargins(horizontalPadding, 20, horizontalPadding - 20, 0);
    column->addWidget(content_, 1);

    backdrop_ = new QWidget(this);
    backdrop_->setAccessibleName(tr("Close editor"));
    backdrop_->installEventFilter(this);
    auto* fadeEffect = new QGraphicsOpacityEffect(backdrop_);
    fadeEffect->setOpacity(0);
    backdrop_->setGraphicsEffect(fadeEffect);
    fade_ = new QPropertyAnimation(fadeEffect, "opacity", this);
    fade_->setDuration(slideMs);
    // The animation finishes after fading in as well as out, so the model is asked which it was.
    // After a fade-out the backdrop has to be hidden, or it would go on taking clicks while
    // invisible.
    connect(fade_, &QPropertyAnimation::finished, this, [this] {
        if (!model_->showingEditor())
            backdrop_->hide();
    });
    backdrop_->hide();
    // No target is set yet; syncEditor() supplies one each time it makes a panel.
    slide_ = new QPropertyAnimation(this);
    slide_->setPropertyName("pos");
    slide_->setDuration(slideMs);
    // Close to the spring of response 0.4 s and damping 0.85: fast start, no visible overshoot.
    slide_->setEasingCurve(QEasingCurve::OutCubic);

    connect(model_, &NotesViewModel::changed, this, &NotesView::rebuild);
    connect(model_, &NotesViewModel::editorChanged, this, &NotesView::syncEditor);
    connect(&environment_.tags, &TagsManager::tagsChanged, this, &NotesView::rebuild);
    // Fills the screen once by hand, as the connections above only answer later changes.
    rebuild();
}

NotesView::~NotesView() {
    // The observer's callback holds this view, so it must not outlive it. hideEvent() has already
    // removed it unless the view is destroyed while shown.
    if (notificationObserver_)
        NotificationCenter::shared().removeObserver(*notificationObserver_);
}

QWidget* NotesView::makeHeader() {
    header_ = new ListScreenHeader(QStringLiteral("note.text"), tr("Search notes..."), this);
    listSelector_ = header_->selector();
    // The selector runs its create callback before it dismisses itself. The timer lets that
    // finish, so the new-list sheet opens after the selector has closed.
    connect(listSelector_, &QPushButton::clicked, this, [this] {
        showSheet(new NotesListSelectorDialog(
            model_->lists(), model_->activeList(),
            [this](const NotesList& list) { model_->setActiveList(list); },
            [this] { QTimer::singleShot(0, this, &NotesView::openNewListSheet); }, this));
    });
    editList_ = header_->addButton(QStringLiteral("square.and.pencil"), tr("Edit"));
    newList_ = header_->addButton(QStringLiteral("plus.rectangle.on.folder"), tr(" List"),
                                  tr("Create new note list"));
    newNote_ = header_->addButton(QStringLiteral("plus"), tr("Note"), tr("Add Note"));
    connect(editList_, &QPushButton::clicked, this, &NotesView::openEditListSheet);
    connect(newList_, &QPushButton::clicked, this, &NotesView::openNewListSheet);
    connect(newNote_, &QPushButton::clicked, this, &NotesView::addNewNote);

    allPill_ = header_->addSegment(tr("All"));
    bookmarkedPill_ = header_->addSegment(tr("Bookmarked"));
    // The index follows the order in which the segments were added: 0 is All, 1 is Bookmarked.
    // Either choice also clears a tag filter.
    connect(header_, &ListScreenHeader::segmentChosen, this, [this](int index) {
        model_->setShowBookmarked(index == 1);
        model_->setSelectedFilter(NotesFilter::all);
    });

    tagFilter_ = header_->tagMenu();
    // The menu is filled each time it is about to open, so its tags and note counts are current.
    connect(tagFilter_->menu(), &QMenu::aboutToShow, this, &NotesView::rebuildTagFilterMenu);

    viewToggle_ = new QToolButton(this);
    viewToggle_->setAutoRaise(true);
    viewToggle_->setIconSize(QSize(19, 19));
    viewToggle_->setCursor(Qt::PointingHandCursor);
    connect(viewToggle_, &QToolButton::clicked, this, [this] {
        model_->setViewMode(model_->viewMode() == NotesViewModel::ViewMode::card
                                ? NotesViewModel::ViewMode::list
                                : NotesViewModel::ViewMode::card);
    });
    Theme::follow(viewToggle_, [this] { showViewMode(); });
    header_->addTrailing(viewToggle_);

    search_ = header_->searchField();
    connect(header_, &ListScreenHeader::searchEdited, this,
            [this](const QString& value) { model_->setSearchText(value); });
    return header_;
}

void NotesView::showViewMode() {
    // The button shows the mode it leads to, not the one in use: in card mode it carries the list
    // symbol.
    const bool cards = model_->viewMode() == NotesViewModel::ViewMode::card;
    viewToggle_->setIcon(Icons::icon(cards ? "list.bullet" : "square.grid.2x2",
                                     Theme::color(NamedColor::AppTextSecondary, this)));
    viewToggle_->setToolTip(cards ? tr("Switch to list view") : tr("Switch to card view"));
    viewToggle_->setAccessibleName(viewToggle_->toolTip());
}

void NotesView::rebuildTagFilterMenu() {
    QMenu* menu = tagFilter_->menu();
    // This deletes the actions the menu owns, and their connections go with them, so handlers do
    // not pile up from one opening to the next.
    menu->clear();
    const QColor primary = Theme::color(NamedColor::AppTextPrimary, this);
    for (const Tag& tag : environment_.tags.tags()) {
        // QMenu puts the text after a tab in its shortcut column, so a tag "Work" with 3 notes
        // shows the name at the left and (3) apart from it.
        QAction* item = menu->addAction(
            QIcon(TagSheetParts::symbol(tag.icon, 12, primary)),
            QStringLiteral("%1\t(%2)").arg(FormText::literal(tag.name)).arg(model_->notesCount(tag.name)));
        connect(item, &QAction::triggered, this,
                [this, name = tag.name] { model_->setSelectedFilter(name); });
    }
    menu->addSeparator();
    QAction* manage = menu->addAction(QIcon(TagSheetParts::symbol("tag", 12, primary)), tr("Manage"));
    connect(manage, &QAction::triggered, this,
            [this] { showSheet(TagManagementView::present(environment_.tags, this)); });
}

// Brings header, filter controls and content in line with the model, and may be called at any
// time. The hidden pages keep their old contents and are filled again when they are next chosen
// here.
void NotesView::rebuild() {
    const auto& active = model_->activeList();
    header_->setSelectorText(active ? active->name : tr("Select List"));
    editList_->setVisible(active.has_value());
    editList_->setEnabled(!model_->lists().isEmpty());
    newNote_->setVisible(active.has_value());

    const QString& filter = model_->selectedFilter();
    // Bookmarked wins over the filter. With a tag as the filter the index is -1, and neither
    // segment is marked.
    header_->setChosenSegment(model_->showBookmarked() ? 1 : filter == NotesFilter::all ? 0 : -1);
    // A filter that names no stored tag gives no value, and the menu button falls back to its
    // general symbol and caption.
    const auto tag = NoteTagLook::tagNamed(environment_.tags, filter);
    header_->tagMenu()->showTag(tag ? tag->icon : QStringLiteral("tag"), tag ? tag->name : tr("Tags "),
                                tag.has_value());
    showViewMode();

    // Typing in the field also leads here. setText() moves the cursor to the end and clears the
    // undo history, so it is called only when the texts differ.
    if (search_->text() != model_->searchText())
        search_->setText(model_->searchText());

    shown_ = model_->filteredNotes();
    // Deleted later: the rebuild may come from a button of the empty state itself.
    if (empty_) {
        content_->removeWidget(empty_);
        empty_->hide();
        empty_->deleteLater();
    }
    // The old page lives on until its deferred deletion, so both pointers are cleared now to keep
    // it from being used as the current one.
    empty_ = nullptr;
    emptyTitle_ = nullptr;
    if (shown_.isEmpty()) {
        empty_ = makeEmptyState();
        content_->addWidget(empty_);
        content_->setCurrentWidget(empty_);
        // The empty state brings margins of its own; the ones for cards and rows would add to
        // them.
        content_->setContentsMargins(0, 0, 0, 0);
        return;
    }
    content_->setContentsMargins(horizontalPadding, 20, horizontalPadding - 20, 0);
    if (model_->viewMode() == NotesViewModel::ViewMode::card) {
        content_->setCurrentWidget(gridScroll_);
        grid_->setNotes(shown_);
    } else {
        content_->setCurrentWidget(list_);
        showRows();
    }
}

void NotesView::showRows() {
    const QList<Tag> storedTags = environment_.tags.tags();
    // The rows' symbols come from the stored tags: any change there builds every row again.
    if (storedTags != rowTags_)
        list_->setRowCount(0);
    rowTags_ = storedTags;
    // A row is kept while what it shows is the same, so a press under way on it still lands.
    QList<QByteArray> keys;
    keys.reserve(shown_.size());
    for (const NoteItem& note : std::as_const(shown_)) {
        // The key is the note's fields in bytes, so toggling one bookmark changes that note's key
        // and leaves the others equal.
        QByteArray key;
        QDataStream out(&key, QIODevice::WriteOnly);
        // All of the note: a kept row's requests hand on the note it was built with.
        out << note.id << note.listId << note.voiceKey << note.description << note.noteText << note.category
            << note.isBookmarked << note.createdAt << note.updatedAt << note.sortOrder;
        keys.append(key);
    }
    // Another list, filter or number of notes starts at the top, as a fresh list does.
    const QUuid listId = model_->activeList() ? model_->activeList()->id : QUuid();
    // Both values are read before setRows(), which replaces the rows they describe. Five rows of
    // the same list with one note edited keep their scroll position; going from five notes to four
    // starts at the top.
    const bool sameNotes = rowListId_ == listId && list_->rowCount() == shown_.size();
    const int scroll = list_->verticalScrollBar()->value();
    list_->setRows(keys);
    list_->verticalScrollBar()->setValue(sameNotes ? scroll : 0);
    rowListId_ = listId;
}

// Builds a new page for why nothing is shown: a search without a match, a tag without notes, or no
// notes at all. emptyTitle_ is set along the way and stays null when the filter's tag no longer
// exists.
QWidget* NotesView::makeEmptyState() {
    auto* state = new QWidget(content_);
    auto* column = new QVBoxLayout(state);
    column->setContentsMargins(horizontalPadding, 20, horizontalPadding, 60);
    column->setSpacing(16);
    column->addStretch(1);
    // Unfaded, in a tone that reads: faded, the accent and the tag colours read under 3:1 on the page.
    using Tint = std::function<QColor(ColorScheme)>;
    // The reference captures serve only while the page is being built. The callback given to the
    // theme runs later too, so it holds copies of everything it needs.
    const auto symbol = [&](const QString& name, int size, const Tint& tint) {
        auto* label = new QLabel(state);
        Theme::follow(label, [label, name, size, tint] {
            label->setPixmap(TagSheetParts::symbol(name, size, tint(Theme::schemeOf(label))));
        });
        column->addWidget(label, 0, Qt::AlignHCenter);
    };
    const Tint accent = [](ColorScheme scheme) { return Theme::color(NamedColor::AppAccentText, scheme); };
    const auto message = [&](const QString& value, int size) {
        QLabel* label = text(value, size, QFont::Normal, NamedColor::AppTextSecondary, state);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter);
        // Centred in the column the label gets no more than its hint's width: a line of text that fits in
        // the widest the label may be must not wrap into a height laid out for one line.
        label->setMinimumWidth(qMin(300, label->fontMetrics().horizontalAdvance(value) + 1));
        // With both limits, a text 180 pixels wide gets between 181 and 300, while one 420 wide
        // gets exactly 300 and wraps.
        label->setMaximumWidth(300);
        // Centred between stretches rather than by alignment, so that its height is asked for the width it
        // gets, not the column's: a text that wraps at 300 gets its second line.
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(label);
        row->addStretch(1);
        column->addLayout(row);
    };
    const QString& filter = model_->selectedFilter();
    switch (NotesFilter::emptyState(filter, model_->searchText())) {
    case NotesFilter::EmptyState::search: {
        symbol("magnifyingglass", 40, accent);
        emptyTitle_ =
            text(tr("No matching notes found"), 16, QFont::Medium, NamedColor::AppTextPrimary, state);
        column->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
        message(tr("Try adjusting your search query or category filter."), 14);
        auto* clear = new StyledButton(tr("Clear Filters"), StyledButton::Kind::secondary, state);
        clear->setButtonSize(StyledButton::Size::small);
        Theme::followIcon(clear, "arrow.clockwise", NamedColor::AppAccentText);
        clear->setAccessibleName(clear->text());
        connect(clear, &QAbstractButton::clicked, this, [this] {
            model_->setSearchText({});
            model_->setSelectedFilter(NotesFilter::all);
        });
        column->addWidget(clear, 0, Qt::AlignHCenter);
        break;
    }
    case NotesFilter::EmptyState::tag: {
        const auto tag = NoteTagLook::tagNamed(environment_.tags, filter);
        if (!tag)
            break; // a tag that is gone: the area stays empty
        // The tag is copied into the colour callback, which can run again on a scheme change, long
        // after the local variable is gone.
        symbol(tag->icon, 40, [look = *tag](ColorScheme scheme) { return look.symbolColor(scheme); });
        emptyTitle_ = text(tr("No %1 notes found").arg(tag->name), 16, QFont::Medium,
                           NamedColor::AppTextPrimary, state);
        column->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
        message(tr("Create a new note with this category or select a different category."), 14);
        auto* create = new StyledButton(tr("Create %1 Note").arg(FormText::literal(tag->name)),
                                        StyledButton::Kind::primary, state);
        create->setButtonSize(StyledButton::Size::small);
        create->setIcon(Icons::icon("plus.circle", Qt::white));
        create->setAccessibleName(tr("Create %1 Note").arg(tag->name));
        connect(create, &QAbstractButton::clicked, this,
                [this, name = tag->name] { model_->openEditor(model_->makeNewNote(name)); });
        column->addWidget(create, 0, Qt::AlignHCenter);
        break;
    }
    case NotesFilter::EmptyState::general:
        symbol("bolt.horizontal", 60, accent);
        emptyTitle_ = text(tr("No notes added yet"), 16, QFont::Medium, NamedColor::AppTextPrimary, state);
        column->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
        message(tr("Click '+ Note' to create a new note"), 12);
        break;
    }
    column->addStretch(1);
    return state;
}

QWidget* NotesView::emptyState() const {
    return content_->currentWidget() == empty_ ? empty_ : nullptr;
}

// Returns the item widgets of the page on show: the cards the grid currently holds, or the list's
// rows in view. The empty state has no items, so the result is empty there.
QList<QWidget*> NotesView::shownItems() const {
    if (content_->currentWidget() == gridScroll_)
        return grid_->cards();
    if (content_->currentWidget() == list_)
        return list_->rowsInView();
    return {};
}

// ---- actions ----

void NotesView::addNewNote() {
    model_->openEditor(model_->makeNewNote());
}

void NotesView::editNote(const NoteItem& note) {
    model_->openEditor(note);
}

void NotesView::closeEditor() {
    model_->closeEditor();
}

// The lambdas keep the note's id rather than rely on the reference, which may be gone by the time
// the user answers.
void NotesView::requestDelete(const NoteItem& note) {
    auto* confirmation = new NoteDeleteConfirmationView(
        note,
        [this, id = note.id] {
            model_->notesManager().deleteNote(id);
            // The cast relies on sheet_ still holding the NotesDialog whose button was pressed.
            // The tag manager's sheet can be kept in sheet_ too, so nothing may replace the sheet
            // before this point.
            if (sheet_)
                static_cast<NotesDialog*>(sheet_.data())->dismiss();
            // If the editor is open on the deleted note it is closed as well, so that it does not
            // go on editing a note that is gone.
            if (model_->showingEditor() && model_->editedNote() && model_->editedNote()->id == id)
                closeEditor();
        },
        [this] {
            if (sheet_)
                static_cast<NotesDialog*>(sheet_.data())->dismiss();
        },
        this);
    showSheet(confirmation);
}

void NotesView::toggleBookmark(const NoteItem& note) {
    // Only the id is handed on, so the row's possibly older copy of the note does not reach the
    // manager. The model reads the notes again only if the manager reports success.
    if (model_->notesManager().setBookmark(note.id))
        model_->refresh();
}

void NotesView::reorder(const QList<int>& sourceOffsets, int destination) {
    // The offsets count within the filtered notes, as the rows do, not within the whole list. The
    // manager therefore gets that same sequence along with them.
    model_->notesManager().reorderNotes(model_->filteredNotes(), sourceOffsets, destination);
    model_->refresh();
}

// An earlier sheet is ended with done(), which does not run a NotesDialog's cancel answer. A sheet
// that arrives already visible is only recorded, not opened again.
void NotesView::showSheet(QDialog* sheet) {
    if (sheet_ && sheet_ != sheet)
        sheet_->done(QDialog::Rejected);
    sheet_ = sheet;
    if (!sheet->isVisible())
        sheet->open();
}

void NotesView::openNewListSheet() {
    auto* sheet = new NotesNewListView(
        [this](const QString& name) {
            // The lists are loaded before the new one is made active, so the model already knows
            // it by then. If creation fails the active list stays as it was; the sheet closes
            // either way.
            if (const auto list = model_->notesManager().createList(name)) {
                model_->loadLists();
                model_->setActiveList(*list);
            }
            if (sheet_)
                static_cast<NotesDialog*>(sheet_.data())->dismiss();
        },
        [this] {
            if (sheet_)
                static_cast<NotesDialog*>(sheet_.data())->dismiss();
        },
        this);
    showSheet(sheet);
}

void NotesView::openEditListSheet() {
    const auto& active = model_->activeList();
    if (!active)
        return;
    // The callbacks run later, when the model's active list may have changed, so they work on a
    // copy and not on the reference.
    const NotesList list = *active;
    // The edit sheet calls its delete callback and then dismisses itself. The confirmation waits
    // for the next turn of the event loop, so it opens once that sheet is closed.
    showSheet(new NotesEditListView(
        list, static_cast<int>(model_->lists().size()),
        [this, list](const QString& name) {
            // Only the name differs in the copy; the id stays and tells the manager which list is
            // meant.
            NotesList renamed = list;
            renamed.name = name;
            if (model_->notesManager().renameList(renamed))
                model_->loadLists();
        },
        // Deleting a list and its notes is confirmed first.
        [this, list] { QTimer::singleShot(0, this, [this, list] { confirmListDeletion(list); }); }, this));
}

void NotesView::confirmListDeletion(const NotesList& list) {
    // The confirmation does not close by itself, so both answers dismiss it. On confirming, the
    // list is deleted first.
    showSheet(new NotesListDeleteConfirmationView(
        list,
        [this, id = list.id] {
            model_->deleteList(id);
            if (sheet_)
                static_cast<NotesDialog*>(sheet_.data())->dismiss();
        },
        [this] {
            if (sheet_)
                static_cast<NotesDialog*>(sheet_.data())->dismiss();
        },
        this));
}

// ---- editor ----

void NotesView::syncEditor() {
    // Brings panel and backdrop in line with the model. Without an edited note the panel is
    // deleted at once. With one and the editor showing, a panel is made or kept and slid in; with
    // the editor not showing, the panel slides out and stays until the model drops the note.
    const auto& note = model_->editedNote();
    if (!note) {
        delete panel_;
        return;
    }
    if (model_->showingEditor()) {
        // A panel sliding out is not taken back: the note opens afresh.
        if (!panel_ || panelNoteId_ != note->id || panel_->isClosing()) {
            delete panel_;
            panelNoteId_ = note->id;
            NoteEditorSlideInView::Callbacks callbacks{
                .onSave =
                    [this](const NoteItem& edited) {
                        // Every result but a failure closes the editor.
                        if (model_->saveNote(edited) == NotesViewModel::SaveResult::failed) {
                            // The editor stays open with what was typed.
                            if (panel_)
                                panel_->setError(tr("The note could not be saved."));
                            return;
                        }
                        closeEditor();
                    },
                .onCancel = [this](const NoteItem&) { closeEditor(); },
                .onDelete =
                    [this] {
                        // The edited note is read from the model at the time of the click, and
                        // before closeEditor() changes the editor's state.
                        if (const auto& edited = model_->editedNote())
                            model_->notesManager().deleteNote(edited->id);
                        closeEditor();
                    },
                .onShowTagManager =
                    [this] { showSheet(TagManagementView::present(environment_.tags, this)); },
                .notesCount = [this](const QString& tag) { return model_->notesCount(tag); },
            };
            panel_ = new NoteEditorSlideInView(*note, model_->isNew(*note), environment_,
                                               std::move(callbacks), this);
            panel_->setAccessibleName(tr("Note editor"));
            // The panel starts just past the right edge, so the slide below brings it in from
            // outside the view.
            panel_->setGeometry(width(), 0, NoteEditorSlideInView::width, height());
            panel_->show();
            // The animation may still be running for the panel just replaced, and Qt does not let
            // a running animation change its target, so it is stopped first.
            slide_->stop();
            slide_->setTargetObject(panel_);
        }
        backdrop_->setGeometry(rect());
        backdrop_->show();
        // The order of the two raises matters: the backdrop goes over header and notes, then the
        // panel over the backdrop. The other way round the panel would be dimmed and clicks on it
        // would close the editor.
        backdrop_->raise();
        panel_->raise();
        fade_->stop();
        // Starting from the present opacity avoids a jump when the direction changes midway:
        // reopened at 0.4, the backdrop goes from 0.4 to 1. The cast holds because the constructor
        // installed this effect.
        fade_->setStartValue(static_cast<QGraphicsOpacityEffect*>(backdrop_->graphicsEffect())->opacity());
        fade_->setEndValue(1.0);
        fade_->start();
        placeEditor(true);
        panel_->descriptionField()->lineEdit()->setFocus();
    } else {
        // The mark makes a reopening during the slide-out build a new panel, even for the same
        // note.
        if (panel_)
            panel_->setClosing();
        fade_->stop();
        fade_->setStartValue(static_cast<QGraphicsOpacityEffect*>(backdrop_->graphicsEffect())->opacity());
        fade_->setEndValue(0.0);
        fade_->start();
        placeEditor(true);
    }
}

void NotesView::placeEditor(bool animated) {
    if (!panel_)
        return;
    // Open, the panel's right edge meets the view's; closed, it lies just outside. In a view 1000
    // wide the closed position is x = 1000, and the open one is 1000 less the panel's width.
    const QPoint target(model_->showingEditor() ? width() - NoteEditorSlideInView::width : width(), 0);
    panel_->resize(NoteEditorSlideInView::width, height());
    // A slide still running would move the panel again after the direct move below.
    slide_->stop();
    if (!animated) {
        panel_->move(target);
        return;
    }
    // Starting from where the panel is now lets an interrupted slide turn back without a jump.
    slide_->setStartValue(panel_->pos());
    slide_->setEndValue(target);
    slide_->start();
}

void NotesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    backdrop_->setGeometry(rect());
    // The panel goes straight to its place for the new size, which cuts short a slide under way.
    placeEditor(false);
    grid_->layoutCards();
}

bool NotesView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == backdrop_) {
        if (event->type() == QEvent::Paint) {
            // The backdrop is a plain widget painted from here, and returning true keeps its own
            // painting from following. Its opacity effect then fades what was drawn.
            QPainter painter(backdrop_);
            const Palette& palette = Palette::shared();
            painter.fillRect(backdrop_->rect(), Theme::schemeOf(this) == ColorScheme::dark
                                                    ? palette.backdropDark
                                                    : palette.backdropLight);
            return true;
        }
        // The press is consumed so that it does not travel on to the view below; the editor closes
        // on the release.
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            closeEditor();
            return true;
        }
    }
    if (event->type() == QEvent::Resize && watched == gridScroll_->viewport())
        grid_->layoutCards();
    return QWidget::eventFilter(watched, event);
}

// ---- on screen ----

void NotesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // This runs on every showing, not only the first, so lists changed while the view was hidden
    // are picked up.
    model_->loadLists();
    environment_.tags.ensureDefaultTags();
    environment_.tags.migrateCategoriesToTags();
    // Registering twice would overwrite the first token, and that observer could then not be
    // removed.
    if (!notificationObserver_) {
        notificationObserver_ = NotificationCenter::shared().addObserver(
            Notifications::createNoteWithText, this,
            [this](const Notification& notification) { handleCreateNoteWithText(notification); });
    }
}

void NotesView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Requests to create a note are handled only while the view is shown. Resetting the token lets
    // the next showEvent() register again.
    if (notificationObserver_) {
        NotificationCenter::shared().removeObserver(*notificationObserver_);
        notificationObserver_.reset();
    }
}

void NotesView::handleCreateNoteWithText(const Notification& notification) {
    // The data is copied out because the notification may be gone when the timer fires.
    const QVariantMap info = notification.userInfo;
    // Opened on a later turn, as the handler of the voice command's post returns first.
    QTimer::singleShot(0, this, [this, info] {
        const auto note = model_->noteForCreatedText(info);
        if (!note)
            return;
        // The notes are read again before the editor opens, so the new note can already appear
        // behind it. When there is no note for the text, nothing is refreshed or opened.
        model_->refresh();
        model_->openEditor(*note);
    });
}
