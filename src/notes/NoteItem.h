#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One note: a text with a title (description), a spoken key and the name of its tag (category).
struct NoteItem {
    QUuid id{};
    QUuid listId{};
    QString voiceKey{};
    QString description{};
    QString noteText{};
    QString category{};
    bool isBookmarked = false;
    QDateTime createdAt{};
    QDateTime updatedAt{};
    int sortOrder = 0;

    // The times take no part: a note read back after a save equals the copy on screen.
    bool operator==(const NoteItem& other) const;
};

// A named list of notes; notes are filled when the list is read and never stored with it.
struct NotesList {
    QUuid id{};
    QString name{};
    QList<NoteItem> notes{};
    QDateTime createdAt{};
    QDateTime updatedAt{};

    bool operator==(const NotesList&) const = default;
};

// The five classic category names; a note's category may be any tag name.
enum class NoteCategory { general, meeting, idea, todo, research };

namespace NoteCategories {
QString rawValue(NoteCategory category);
// Exact, case-sensitive match.
std::optional<NoteCategory> fromRawValue(const QString& text);
QList<NoteCategory> all();
inline const QString fallback = QStringLiteral("General");
} // namespace NoteCategories

namespace NoteText {
// The text cut to at most count user-perceived characters, with "..." when it was longer.
QString shortened(const QString& text, qsizetype count);
// Texts compare by canonical equivalence.
QString canonical(const QString& text);
// Whether the text holds something besides white space and line breaks.
bool hasContent(const QString& text);
} // namespace NoteText

// Seconds since 1970 as the notes tables and the JSON document store them.
namespace NoteTime {
double seconds(const QDateTime& time);
QDateTime fromSeconds(double seconds);
} // namespace NoteTime
