#pragma once

#include "notes/NoteItem.h"

#include <QList>
#include <QString>

// The rules by which the notes screen picks the notes it shows and counts them per tag.
namespace NotesFilter {

inline const QString all = QStringLiteral("all");
inline const QString bookmarked = QStringLiteral("bookmarked");

// The notes of a list kept by tag (selectedFilter other than "all" and "bookmarked", exact), bookmark
// and search (untrimmed, lower-cased, canonically equivalent substring of voice key, title or text), in
// the list's order.
QList<NoteItem> filtered(const QList<NoteItem>& notes, const QString& selectedFilter, bool showBookmarked,
                         const QString& searchText);

// The notes whose category is exactly the tag's name; only bookmarked ones while showBookmarked.
int count(const QList<NoteItem>& notes, const QString& tagName, bool showBookmarked);

enum class EmptyState { search, tag, general };
// Which empty state shows when no note passes the filters.
EmptyState emptyState(const QString& selectedFilter, const QString& searchText);

} // namespace NotesFilter
