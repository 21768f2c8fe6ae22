/*
 * Decides which notes of a list are shown, how many a tag counts and which empty state applies.
 * The conditions in filtered are joined by "and", and the functions keep no state, so the result
 * depends on the arguments alone.
 */
#include "notes/NotesFilter.h"

namespace {

bool isTagFilter(const QString& selectedFilter) {
    return selectedFilter != NotesFilter::all && selectedFilter != NotesFilter::bookmarked;
}

// Lower-casing comes first and normalizing last, so that both sides of a comparison end in the
// same composed form.
QString searchForm(const QString& text) {
    return NoteText::canonical(text.toLower());
}

} // namespace

QList<NoteItem> NotesFilter::filtered(const QList<NoteItem>& notes, const QString& selectedFilter,
                                      bool showBookmarked, const QString& searchText) {
    // "bookmarked" as the selected filter does not narrow anything by itself; the showBookmarked
    // flag does that.
    const bool byTag = isTagFilter(selectedFilter);
    const QString search = searchForm(searchText);
    // Nothing to filter by: the same notes, shared rather than copied one by one.
    if (!byTag && !showBookmarked && search.isEmpty())
        return notes;
    QList<NoteItem> kept;
    for (const NoteItem& note : notes) {
        if (byTag && note.category != selectedFilter)
            continue;
        if (showBookmarked && !note.isBookmarked)
            continue;
        if (!search.isEmpty() && !searchForm(note.voiceKey).contains(search) &&
            !searchForm(note.description).contains(search) && !searchForm(note.noteText).contains(search))
            continue;
        kept.append(note);
    }
    return kept;
}

int NotesFilter::count(const QList<NoteItem>& notes, const QString& tagName, bool showBookmarked) {
    int count = 0;
    for (const NoteItem& note : notes) {
        if (note.category == tagName && (!showBookmarked || note.isBookmarked))
            ++count;
    }
    return count;
}

NotesFilter::EmptyState NotesFilter::emptyState(const QString& selectedFilter, const QString& searchText) {
    // A search text wins over a selected tag, even if it is a single space.
    if (!searchText.isEmpty())
        return EmptyState::search;
    if (isTagFilter(selectedFilter))
        return EmptyState::tag;
    return EmptyState::general;
}
