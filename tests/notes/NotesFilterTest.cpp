/*
 * Checks filtering, counting, the choice of empty state, text shortening and the equality of note
 * records on values held in memory, with no database or settings. The notes are built by note()
 * and reduced by texts() to a list of their texts, so a comparison covers both which notes remain
 * and their order. Larger topics are tables of cases run in a loop, and a failure prints the
 * case's name or the length of its text.
 */
#include "notes/NotesFilter.h"
#include "notes/NoteItem.h"

#include <gtest/gtest.h>

namespace {

// Every call makes a new id, so two notes with the same text are still different records.
NoteItem note(const QString& text, const QString& category = "General", bool bookmarked = false,
              const QString& voiceKey = {}, const QString& description = {}) {
    return {.id = QUuid::createUuid(),
            .voiceKey = voiceKey,
            .description = description,
            .noteText = text,
            .category = category,
            .isBookmarked = bookmarked};
}

QStringList texts(const QList<NoteItem>& notes) {
    QStringList result;
    for (const NoteItem& n : notes)
        result << n.noteText;
    return result;
}

TEST(NotesFilter, TagBookmarkAndSearchEachOnlyRemoveNotes) {
    const QList<NoteItem> notes{
        note("Buy milk", "Todo", true),
        note("call Anna", "todo", false, "anna"),
        note("café plans", "Idea", true),
        note("two  spaces", "Idea"),
        note("plain", "all", false, {}, "My Title"),
    };
    // An e followed by a combining accent, two code points, where the note above has the single
    // composed letter. Only a search that treats both forms as equal finds it.
    const QString decomposedCafe = QString("cafe") + QChar(0x0301);
    struct Case {
        const char* name;
        QString filter;
        bool bookmarked;
        QString search;
        QStringList expected;
    };
    // The filter values "all" and "bookmarked" let every note through; limiting to bookmarks is
    // the work of the separate flag.
    const Case cases[] = {
        {"everything", "all", false, "", {"Buy milk", "call Anna", "café plans", "two  spaces", "plain"}},
        {"bookmarked filter value is no tag", "bookmarked", false, "", texts(notes)},
        {"tag, case-sensitive", "Todo", false, "", {"Buy milk"}},
        {"a tag named all filters nothing", "all", false, "", texts(notes)},
        {"bookmark only", "all", true, "", {"Buy milk", "café plans"}},
        {"tag and bookmark", "Idea", true, "", {"café plans"}},
        {"search ignores case, finds the voice key", "all", false, "ANNA", {"call Anna"}},
        {"search finds the title", "all", false, "my title", {"plain"}},
        {"search is untrimmed", "all", false, "  ", {"two  spaces"}},
        {"search does not look at the category", "all", false, "idea", {}},
        {"decomposed search finds composed text", "all", false, decomposedCafe, {"café plans"}},
        {"accents still count", "all", false, "cafe", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(NotesFilter::filtered(notes, c.filter, c.bookmarked, c.search)), c.expected)
            << c.name;

    EXPECT_EQ(NotesFilter::count(notes, "Idea", false), 2);
    EXPECT_EQ(NotesFilter::count(notes, "Idea", true), 1);
    EXPECT_EQ(NotesFilter::count(notes, "idea", false), 0);
}

TEST(NotesFilter, EmptyStateFollowsSearchThenTag) {
    // A single space already counts as a search, in line with the untrimmed search above, and it
    // wins over the tag.
    EXPECT_EQ(NotesFilter::emptyState("Idea", " "), NotesFilter::EmptyState::search);
    EXPECT_EQ(NotesFilter::emptyState("Idea", ""), NotesFilter::EmptyState::tag);
    EXPECT_EQ(NotesFilter::emptyState("bookmarked", ""), NotesFilter::EmptyState::general);
    EXPECT_EQ(NotesFilter::emptyState("all", ""), NotesFilter::EmptyState::general);
}

TEST(NoteText, ShortensByUserPerceivedCharacters) {
    // One visible character made of three emoji and two joiners, 8 UTF-16 units; 41 of them are
    // 328 units but only 41 characters.
    const QString family = QString::fromUtf8("👨‍👩‍👧");
    const QString accented = QString("e") + QChar(0x0301);
    struct Case {
        QString text;
        qsizetype limit;
        QString expected;
    };
    // A text exactly at the limit stays as it is. One character more keeps the first 200 or 40 and
    // adds three dots, which come on top of the limit. The last case has 41 units but 40
    // characters, so it is not cut.
    const Case cases[] = {
        {QString(200, 'a'), 200, QString(200, 'a')},
        {QString(201, 'a'), 200, QString(200, 'a') + "..."},
        {family.repeated(40), 40, family.repeated(40)},
        {family.repeated(41), 40, family.repeated(40) + "..."},
        {accented.repeated(41), 40, accented.repeated(40) + "..."},
        {QString(39, 'x') + accented, 40, QString(39, 'x') + accented},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoteText::shortened(c.text, c.limit), c.expected) << c.text.size();
}

TEST(NoteRecords, EqualityIgnoresTimesAndCategoriesMatchExactly) {
    NoteItem a = note("x");
    NoteItem b = a;
    b.createdAt = QDateTime::currentDateTimeUtc();
    b.updatedAt = b.createdAt;
    EXPECT_EQ(a, b);
    b.sortOrder = 1;
    EXPECT_NE(a, b);
    NotesList first{.id = QUuid::createUuid(), .name = "L", .notes = {a, note("y")}};
    NotesList second = first;
    // Same notes, other order: the order is part of a list's equality.
    std::swap(second.notes[0], second.notes[1]);
    EXPECT_NE(first, second);
    EXPECT_EQ(NoteCategories::fromRawValue("General"), NoteCategory::general);
    EXPECT_EQ(NoteCategories::fromRawValue("general"), std::nullopt);
    EXPECT_EQ(NoteCategories::rawValue(NoteCategory::research), "Research");
}

} // namespace
