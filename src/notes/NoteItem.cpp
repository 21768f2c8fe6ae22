/*
 * Holds the stateless value rules the notes code shares: equality of notes, category names, text
 * trimming and comparison, and the conversion between date-times and stored seconds. The two time
 * functions are a pair, and a valid time that passes through both comes back to the same
 * millisecond, in UTC.
 */
#include "notes/NoteItem.h"

#include "core/Graphemes.h"

#include <array>
#include <cmath>

bool NoteItem::operator==(const NoteItem& other) const {
    return id == other.id && listId == other.listId && voiceKey == other.voiceKey &&
           description == other.description && noteText == other.noteText && category == other.category &&
           isBookmarked == other.isBookmarked && sortOrder == other.sortOrder;
}

namespace {
// Indexed by the enum's value, so the order has to follow NoteCategory: idea is 2 and gives
// "Idea".
constexpr std::array categoryNames{"General", "Meeting", "Idea", "Todo", "Research"};
} // namespace

QString NoteCategories::rawValue(NoteCategory category) {
    return QString::fromLatin1(categoryNames[std::size_t(category)]);
}

std::optional<NoteCategory> NoteCategories::fromRawValue(const QString& text) {
    for (std::size_t i = 0; i < categoryNames.size(); ++i) {
        if (text == QLatin1String(categoryNames[i]))
            return NoteCategory(i);
    }
    return std::nullopt;
}

QList<NoteCategory> NoteCategories::all() {
    return {NoteCategory::general, NoteCategory::meeting, NoteCategory::idea, NoteCategory::todo,
            NoteCategory::research};
}

QString NoteText::shortened(const QString& text, qsizetype count) {
    // Cheap exit: fewer UTF-16 units than the limit cannot hold more characters.
    if (text.size() <= count || Graphemes::count(text) <= count)
        return text;
    return Graphemes::left(text, count) + QStringLiteral("...");
}

QString NoteText::canonical(const QString& text) {
    return text.normalized(QString::NormalizationForm_C);
}

bool NoteText::hasContent(const QString& text) {
    return !text.trimmed().isEmpty();
}

double NoteTime::seconds(const QDateTime& time) {
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime NoteTime::fromSeconds(double seconds) {
    // NaN and infinity have no defined rounding to an integer, so they become the start of 1970.
    if (!std::isfinite(seconds))
        seconds = 0;
    // Rounding, not truncation: 1.001 * 1000 can land just below 1001 and would lose a
    // millisecond.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}
