#include "notes/NotesViewModel.h"

#include "core/Notifications.h"
#include "core/StoredValue.h"
#include "notes/NotesManager.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tags/TagsManager.h"

#include <QMetaObject>

#include <algorithm>

NotesViewModel::NotesViewModel(NotesManager& notes, TagsManager& tags, UserDefaults& defaults, Clock& clock,
                               QObject* parent)
    : QObject(parent), notes_(notes), tags_(tags), defaults_(defaults), clock_(clock) {
    const QString stored = defaults_.stringValue(QString::fromLatin1(viewModeKey));
    viewMode_ = stored == QLatin1String("list") ? ViewMode::list : ViewMode::card;
    defaults_.setValue(QString::fromLatin1(viewModeKey), viewModeText(viewMode_));
    loadLists();
    tags_.ensureDefaultTags();
    // An import replaced the lists: reload them, without rebuilding the collection's state.
    NotificationCenter::shared().addObserver(Notifications::promptUsed, this,
                                             [this](const Notification&) { loadLists(); });
    // The screen follows the store: whoever stored a note (this screen, a voice command, a file
    // transcription), the store's announcement brings it in.
    NotificationCenter::shared().addObserver(Notifications::notesChanged, this,
                                             [this](const Notification&) { refresh(); });
    editorDrop_ = clock_.makeTimer([this] {
        editedNote_.reset();
        Q_EMIT editorChanged();
    });
}

NotesViewModel::~NotesViewModel() = default;

QString NotesViewModel::viewModeText(ViewMode mode) {
    return mode == ViewMode::list ? QStringLiteral("list") : QStringLiteral("card");
}

void NotesViewModel::setViewMode(ViewMode mode) {
    viewMode_ = mode;
    defaults_.setValue(QString::fromLatin1(viewModeKey), viewModeText(mode));
    Q_EMIT changed();
}

void NotesViewModel::setSelectedFilter(const QString& filter) {
    selectedFilter_ = filter;
    Q_EMIT changed();
}

void NotesViewModel::setShowBookmarked(bool on) {
    showBookmarked_ = on;
    Q_EMIT changed();
}

void NotesViewModel::setSearchText(const QString& text) {
    if (text == searchText_)
        return;
    searchText_ = text;
    Q_EMIT changed();
}

QList<NoteItem> NotesViewModel::filteredNotes() const {
    if (!activeList_)
        return {};
    return NotesFilter::filtered(activeList_->notes, selectedFilter_, showBookmarked_, searchText_);
}

int NotesViewModel::notesCount(const QString& tagName) const {
    return activeList_ ? NotesFilter::count(activeList_->notes, tagName, showBookmarked_) : 0;
}

void NotesViewModel::loadLists() {
    lists_ = notes_.allLists();
    activeList_ = notes_.activeListAmong(lists_);
    Q_EMIT changed();
}

void NotesViewModel::refresh() {
    // Queued on this object: a model destroyed before the turn comes never runs it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ++refreshCounter_;
            loadLists();
        },
        Qt::QueuedConnection);
}

void NotesViewModel::setActiveList(const NotesList& list) {
    defaults_.setValue(QString::fromLatin1(NotesManager::activeListKey), StoredValue::uuidText(list.id));
    activeList_ = list;
    Q_EMIT changed();
    refresh();
}

bool NotesViewModel::deleteList(const QUuid& listId) {
    const bool wasActive = activeList_ && activeList_->id == listId;
    if (!notes_.deleteList(listId))
        return false;
    loadLists();
    if (wasActive && !lists_.isEmpty())
        setActiveList(lists_.first());
    return true;
}

bool NotesViewModel::isNew(const NoteItem& note) const {
    // Asked of the store, not of the notes loaded last: a note a voice command stored a moment ago is not
    // new although the queued reload has not run yet.
    return !notes_.noteById(note.id).has_value();
}

NotesViewModel::SaveResult NotesViewModel::saveNote(const NoteItem& note) {
    // A stored change is announced by the store, and the announcement refreshes.
    if (!isNew(note))
        return notes_.updateNoteContent(note) ? SaveResult::saved : SaveResult::failed;
    if (!NoteText::hasContent(note.noteText))
        return SaveResult::nothingToSave;
    return notes_.insertNote(note) ? SaveResult::saved : SaveResult::failed;
}

NoteItem NotesViewModel::makeNewNote(const QString& category, const QString& text) {
    // A note is never handed to the editor for a list that does not exist.
    const auto list = notes_.listForNewNote();
    if (list && (!activeList_ || activeList_->id != list->id))
        loadLists();
    const QDateTime now = clock_.now();
    return NoteItem{.id = QUuid::createUuid(),
                    .listId = list ? list->id : QUuid::createUuid(),
                    .voiceKey = text,
                    .description = {},
                    .noteText = text,
                    .category = category,
                    .isBookmarked = false,
                    .createdAt = now,
                    .updatedAt = now,
                    .sortOrder = 0};
}

std::optional<NoteItem> NotesViewModel::noteForCreatedText(const QVariantMap& userInfo) {
    const QVariant text = userInfo.value(QLatin1String(NotificationKeys::noteText));
    if (text.typeId() != QMetaType::QString || text.toString().isEmpty())
        return std::nullopt;
    const QVariant noteId = userInfo.value(QLatin1String(NotificationKeys::noteId));
    if (noteId.typeId() == QMetaType::QString) {
        if (const auto id = StoredValue::parseUuid(noteId.toString())) {
            if (auto stored = notes_.noteById(*id))
                return stored;
        }
    }
    return makeNewNote(NoteCategories::fallback, text.toString());
}

void NotesViewModel::openEditor(const NoteItem& note) {
    // A drop still pending from an earlier close belongs to that close, not to this note.
    editorDrop_->stop();
    editedNote_ = note;
    showingEditor_ = true;
    Q_EMIT editorChanged();
}

void NotesViewModel::closeEditor() {
    showingEditor_ = false;
    editorDrop_->start(editorDropDelayMs);
    Q_EMIT editorChanged();
}
