/*
 * Tests the notes store against a real SQLite database: its lists, the active list kept in the
 * preferences, the notes and their order, and the move of notes from an old preferences key. Most
 * tests call make(), prepare rows with SQL or through the store, change something and then read
 * the tables directly, so the store's own reading does not vouch for its writing. Failures are
 * provoked with triggers that abort a statement, which shows whether the steps before it are
 * rolled back. Calling make() again stands for another start of the program on the same data.
 */
#include "notes/NotesFixture.h"

#include "storage/SqliteStatement.h"

#include <sqlite3.h>

#include <functional>

namespace {

using NotesStore = NotesFixture;

TEST_F(NotesStore, FirstStartMakesMyNotesActiveAndASecondStartAddsNothing) {
    // Asked before make(), so the tables come from the database layer and not from the store. The
    // order matters too: the fixture inserts rows by position, without column names.
    EXPECT_EQ(sql.columns("notes"),
              (QStringList{"id", "list_id", "voice_key", "description", "note_text", "category",
                           "is_bookmarked", "created_at", "updated_at", "sort_order", "uses"}));
    make();
    const auto active = store->activeList();
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->name, "My Notes");
    EXPECT_TRUE(active->notes.isEmpty());
    EXPECT_EQ(activeKey(), idText(active->id));

    // Replaces the store while the database and the preferences stay. The list found there keeps a
    // second "My Notes" from being made.
    make();
    EXPECT_EQ(namesOf(store->allLists()), QStringList{"My Notes"});
}

TEST_F(NotesStore, TheOldStoredNotesAreImportedOnceAndTheirKeyGoes) {
    make();
    // Four entries, two notes. An empty voiceKey gives way to voice_key, so the first becomes
    // "groceries"; the second has no text and takes its key, "work", as text; the entry without a
    // key and the bare number are passed over.
    defaults().setValue(NotesManager::legacyNotesKey,
                        QByteArray(R"([{"voiceKey":"","voice_key":"groceries","noteText":"milk, eggs"},)"
                                   R"({"voiceKey":"work"},{"text":"no key"},5])"));
    store->importLegacyNotes();
    EXPECT_EQ(sql.rows("SELECT voice_key || '=' || note_text FROM notes ORDER BY voice_key"),
              (QStringList{"groceries=milk, eggs", "work=work"}));
    EXPECT_TRUE(defaults().dataValue(NotesManager::legacyNotesKey).isEmpty());
    // The key is empty by now, so a further call has nothing to move and the count stays at 2.
    store->importLegacyNotes();
    EXPECT_EQ(sql.rows("SELECT COUNT(*) FROM notes"), QStringList{"2"});

    // Data that cannot be parsed is not removed, unlike a list that was moved.
    defaults().setValue(NotesManager::legacyNotesKey, QByteArray("not json"));
    store->importLegacyNotes();
    EXPECT_EQ(defaults().dataValue(NotesManager::legacyNotesKey), "not json") << "kept for a later look";
}

// The move is all or nothing, and running it again never stores a note twice: neither after a failure in
// the middle, nor after a run stopped between its commit and the removal of the old list.
TEST_F(NotesStore, AnOldListMoveStoppedMidwayAndRunAgainLeavesNoDuplicate) {
    make();
    QStringList entries;
    for (int i = 0; i < 10; ++i)
        entries << QString(R"({"voiceKey":"key %1","noteText":"text %1"})").arg(i);
    // Ten different entries and this repeat of the first make 11 notes. Recognising a finished
    // move therefore cannot mean dropping entries that look alike.
    entries << R"({"voiceKey":"key 0","noteText":"text 0"})"; // the same entry twice is two notes
    const QByteArray legacy = "[" + entries.join(",").toUtf8() + "]";
    defaults().setValue(NotesManager::legacyNotesKey, legacy);
    // The disk fills up at the sixth note.
    ASSERT_TRUE(sql.exec("CREATE TRIGGER full BEFORE INSERT ON notes WHEN NEW.voice_key = 'key 5' "
                         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    // Five notes go in before the trigger stops the sixth. The count of 0 shows that they were
    // rolled back, and the old list must still be there for the next try.
    store->importLegacyNotes();
    EXPECT_EQ(sql.rows("SELECT COUNT(*) FROM notes"), QStringList{"0"});
    EXPECT_EQ(defaults().dataValue(NotesManager::legacyNotesKey), legacy);

    ASSERT_TRUE(sql.exec("DROP TRIGGER full"));
    store->importLegacyNotes();
    EXPECT_EQ(sql.rows("SELECT COUNT(*) FROM notes"), QStringList{"11"});
    EXPECT_EQ(sql.rows("SELECT COUNT(*) FROM notes WHERE voice_key = 'key 0'"), QStringList{"2"});
    EXPECT_TRUE(defaults().dataValue(NotesManager::legacyNotesKey).isEmpty());

    // As if the program was killed after the commit, before the old list went.
    defaults().setValue(NotesManager::legacyNotesKey, legacy);
    // The same bytes are back under the key, but they were stored already: the count stays at 11
    // instead of rising to 22, and the key is cleared this time.
    store->importLegacyNotes();
    EXPECT_EQ(sql.rows("SELECT COUNT(*) FROM notes"), QStringList{"11"});
    EXPECT_TRUE(defaults().dataValue(NotesManager::legacyNotesKey).isEmpty());
}

TEST_F(NotesStore, ActiveListFollowsTheStoredKeyAndFallsBackOnlyWhenItIsNoId) {
    // The second argument is the creation time, so Newer comes first wherever lists are read
    // newest first.
    const QUuid older = addList("Older", 10);
    const QUuid newer = addList("Newer", 20);
    make(); // lists exist: no "My Notes"
    struct Case {
        const char* name;
        std::optional<QString> stored;
        std::optional<QString> expected; // list name
        QString keyAfter;
    };
    const QString gone = idText(QUuid::createUuid());
    // Only a key that is absent or no id falls back to the newest list, and then that list's id is
    // written to the key. An id of a deleted list gives no active list and stays as it is, and a
    // valid id in lower case is understood without being rewritten.
    const Case cases[] = {
        {"no key", std::nullopt, "Newer", idText(newer)},
        {"not an id", "work", "Newer", idText(newer)},
        {"a deleted list", gone, std::nullopt, gone},
        {"a valid id in lower case", idText(older).toLower(), "Older", idText(older).toLower()},
    };
    // Read afresh, or resolved among lists just read: both answer alike.
    const std::function<std::optional<NotesList>()> resolvers[] = {
        [&] { return store->activeList(); },
        [&] { return store->activeListAmong(store->allLists()); },
    };
    // Each case sets or removes the key first, so what the previous case wrote back cannot
    // influence it.
    for (const auto& resolve : resolvers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.stored)
                defaults().setValue(NotesManager::activeListKey, *c.stored);
            else
                defaults().remove(NotesManager::activeListKey);
            const auto active = resolve();
            // Reduced to the name, so that no active list and a wrong one both show up in the same
            // comparison.
            EXPECT_EQ(active ? std::optional(active->name) : std::nullopt, c.expected);
            EXPECT_EQ(activeKey(), c.keyAfter);
        }
    }
    EXPECT_EQ(namesOf(store->allLists()), (QStringList{"Newer", "Older"}));
}

TEST_F(NotesStore, AllListsHoldTheNotesEachListReadsOnItsOwn) {
    const QUuid home = addList("Home", 10);
    const QUuid work = addList("Work", 20);
    const QUuid empty = addList("Empty", 30);
    make();
    // Interleaved rows, orders out of insertion order, a tie on sort order broken by creation time.
    addNote(work, "w2", 2);
    addNote(home, "h1", 1, 100);
    addNote(work, "w0", 0);
    addNote(home, "h0", 0);
    addNote(home, "h1-newer", 1, 200);
    // A list id in lower case and a list that does not exist join no list.
    ASSERT_TRUE(sql.exec("PRAGMA foreign_keys = OFF"));
    ASSERT_TRUE(sql.exec(QString("INSERT INTO notes VALUES ('%1', '%2', '', '', 'lower', 'General', 0, 1, 1, "
                                 "0, 0)")
                             .arg(idText(QUuid::createUuid()), idText(home).toLower())));
    addNote(QUuid::createUuid(), "orphan");
    ASSERT_TRUE(sql.exec("PRAGMA foreign_keys = ON"));
    // A second list row whose id is Work's in lower case reads Work's notes too.
    ASSERT_TRUE(sql.exec(
        QString("INSERT INTO note_lists VALUES ('%1', 'work', 15, 15)").arg(idText(work).toLower())));

    // Newest first by creation time: Empty 30, Work 20, work 15, Home 10.
    const QList<NotesList> lists = store->allLists();
    EXPECT_EQ(namesOf(lists), (QStringList{"Empty", "Work", "work", "Home"}));
    for (const NotesList& list : lists) {
        SCOPED_TRACE(list.name.toStdString());
        // Reading all lists at once must give the same notes in the same order as reading each
        // list alone, so a change to one way of reading has to be made to the other.
        EXPECT_EQ(list.notes, store->notesInList(list.id));
    }
    EXPECT_EQ(textsOf(lists[1].notes), (QStringList{"w0", "w2"}));
    EXPECT_EQ(textsOf(lists[2].notes), (QStringList{"w0", "w2"}));
    // "h1" and "h1-newer" share order 1; the one created at 200 comes before the one created at
    // 100. The lower-case row and the orphan are in no list.
    EXPECT_EQ(textsOf(lists[3].notes), (QStringList{"h0", "h1-newer", "h1"}));
    EXPECT_TRUE(lists[0].notes.isEmpty());
    EXPECT_EQ(lists[0].id, empty);
}

TEST_F(NotesStore, RowsDecodeByPositionAndBadRowsAreSkipped) {
    const QUuid list = addList("L", 1);
    make();
    const QString listText = idText(list);
    const QString good = idText(QUuid::createUuid());
    // Every column can hold something odd: 2 as the bookmark and words where times belong. The row
    // is still read, with the words taken as 0 seconds.
    ASSERT_TRUE(
        sql.exec(QString("INSERT INTO notes VALUES ('%1', '%2', 'k', 'd', 't', 'Idea', 2, 'soon', 'x', "
                         "3, 9)")
                     .arg(good, listText)));
    // A row whose id cannot be parsed is left out, and the good row beside it is still returned.
    ASSERT_TRUE(
        sql.exec(QString("INSERT INTO notes VALUES ('not-an-id', '%1', '', '', 'bad', 'General', 0, 1, "
                         "1, 0, 0)")
                     .arg(listText)));
    const QList<NoteItem> notes = store->notesInList(list);
    ASSERT_EQ(notes.size(), 1);
    const NoteItem& note = notes.first();
    EXPECT_EQ(idText(note.id), good);
    EXPECT_EQ(note.category, "Idea");
    EXPECT_FALSE(note.isBookmarked); // only exactly 1 is a bookmark
    EXPECT_EQ(note.createdAt, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(note.sortOrder, 3);

    // NULL category reads as General; the table forbids it, so a row is built by hand.
    SqliteStatement row(services_.database().db(), "SELECT ?, ?, NULL, NULL, NULL, NULL, 1, 5.5, 5.5, -1, 0");
    // The id is bound in lower case to show that decoding accepts that as well.
    row.bindText(1, good.toLower());
    row.bindText(2, listText);
    ASSERT_EQ(row.step(), SQLITE_ROW);
    // Reads the columns of the current row by number, so step() has to have returned a row, and
    // any query passed here must list its columns in the order of the table.
    const auto decoded = NotesManager::noteFromRow(row);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->category, "General");
    EXPECT_EQ(decoded->noteText, "");
    EXPECT_TRUE(decoded->isBookmarked);
    // Times are stored as seconds with a fraction: 5.5 becomes 5500 milliseconds.
    EXPECT_EQ(decoded->createdAt.toMSecsSinceEpoch(), 5500);
}

TEST_F(NotesStore, ListsAreMadeRenamedAndDeletedWithTheirNotes) {
    make();
    // The store neither trims a name nor refuses an empty one; a caller that wants either has to
    // do it first.
    const auto work = store->createList("  Work ");
    const auto empty = store->createList("");
    ASSERT_TRUE(work && empty);
    EXPECT_EQ(work->name, "  Work "); // as given
    addNote(work->id, "a");
    addNote(work->id, "b");

    // A copy with the same id; the id picks the row to rename, and the notes stay attached because
    // they refer to it.
    NotesList renamed = *work;
    renamed.name = "Job";
    EXPECT_TRUE(store->renameList(renamed));
    EXPECT_EQ(store->listById(work->id)->name, "Job");
    EXPECT_EQ(store->listById(work->id)->notes.size(), 2);
    renamed.id = QUuid::createUuid();
    EXPECT_TRUE(store->renameList(renamed)); // no such row is no failure

    // With enforcement off the cascade cannot help: the store removes the notes itself.
    ASSERT_TRUE(sql.exec("PRAGMA foreign_keys = OFF"));
    EXPECT_TRUE(store->deleteList(work->id));
    ASSERT_TRUE(sql.exec("PRAGMA foreign_keys = ON"));
    // The database did not cascade here, so the rows left only because the store deleted them.
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM notes"), "0");
    EXPECT_FALSE(store->listById(work->id).has_value());
}

TEST_F(NotesStore, AFailedListDeleteKeepsItsNotes) {
    make();
    const auto work = store->createList("Work");
    addNote(work->id, "a");
    ASSERT_TRUE(
        sql.exec("CREATE TRIGGER refuse BEFORE DELETE ON note_lists BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // The trigger guards only the list row. The notes may already be deleted when it fires, so
    // finding the note again shows that both deletions share one transaction.
    EXPECT_FALSE(store->deleteList(work->id));
    EXPECT_EQ(store->listById(work->id)->notes.size(), 1);
}

TEST_F(NotesStore, BookmarkFlipsAndUnknownIdsChangeNothing) {
    make();
    const QUuid list = store->activeList()->id;
    const QUuid plain = addNote(list, "plain");
    const QUuid marked = addNote(list, "marked", 0, 100, "General", true);
    // Moves the clock away from the time the notes were written, so the check of updatedAt can
    // only pass if the bookmark set it.
    clock.advance(60000);
    // There is no value to pass: each call turns the stored one around, so the plain note gains
    // the bookmark and the marked one loses it.
    EXPECT_TRUE(store->setBookmark(plain));
    EXPECT_TRUE(store->setBookmark(marked));
    EXPECT_TRUE(store->noteById(plain)->isBookmarked);
    EXPECT_FALSE(store->noteById(marked)->isBookmarked);
    EXPECT_EQ(store->noteById(plain)->updatedAt, clock.now());
    const QStringList before = sql.rows("SELECT * FROM notes ORDER BY id");
    // An unknown id is a failure for a bookmark but not for a delete, as the next call shows:
    // there the note is gone either way.
    EXPECT_FALSE(store->setBookmark(QUuid::createUuid()));
    EXPECT_EQ(sql.rows("SELECT * FROM notes ORDER BY id"), before);

    EXPECT_TRUE(store->deleteNote(QUuid::createUuid()));
    EXPECT_TRUE(store->deleteNote(plain));
    EXPECT_FALSE(store->noteById(plain).has_value());
    // Takes the id as text and adds to the stored number, so two calls give 2.
    store->incrementUses(idText(marked));
    store->incrementUses(idText(marked));
    EXPECT_EQ(sql.value(QString("SELECT uses FROM notes WHERE id = '%1'").arg(idText(marked))), "2");
}

TEST_F(NotesStore, MovedPutsTheDraggedRowsBeforeTheDestination) {
    const auto note = [](const QString& text) { return NoteItem{.noteText = text}; };
    const QList<NoteItem> abcd{note("A"), note("B"), note("C"), note("D")};
    struct Case {
        QList<int> sources;
        int destination;
        QStringList expected;
    };
    // The destination is a position in the list before anything is taken out, and 4 means the end.
    // For rows 0 and 2 to 4, A and C are lifted out, B and D remain, and A and C follow in their
    // old order. Moving row 1 to 1 or to 2 leaves it where it is.
    const Case cases[] = {
        {{3}, 1, {"A", "D", "B", "C"}},    {{0}, 4, {"B", "C", "D", "A"}}, {{0, 2}, 4, {"B", "D", "A", "C"}},
        {{1, 3}, 0, {"B", "D", "A", "C"}}, {{1}, 1, {"A", "B", "C", "D"}}, {{1}, 2, {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textsOf(NotesManager::moved(abcd, c.sources, c.destination)), c.expected) << c.destination;
}

TEST_F(NotesStore, ReorderPutsTheShownNotesFirstAndTheHiddenAfterThem) {
    make();
    const QUuid list = store->activeList()->id;
    for (const auto& [text, order] : {std::pair{"A", 0}, {"B", 1}, {"C", 2}, {"D", 3}})
        addNote(list, text, order);
    // The rows as a filtered view would show them: B and D, with A and C hidden.
    QList<NoteItem> shown;
    for (const NoteItem& n : store->notesInList(list)) {
        if (n.noteText == "B" || n.noteText == "D")
            shown << n;
    }
    // Positions refer to the shown rows, so 1 is D, and it goes before B. The shown rows are
    // numbered first, D 0 and B 1, then the hidden ones in their old order, A 2 and C 3.
    EXPECT_TRUE(store->reorderNotes(shown, {1}, 0));
    EXPECT_EQ(orderOf(list), (QStringList{"A:2", "B:1", "C:3", "D:0"}));
    EXPECT_EQ(textsOf(store->notesInList(list)), (QStringList{"D", "B", "A", "C"}));
}

TEST_F(NotesStore, ReorderWritesNothingWithoutAnActiveListOrWhenAnUpdateFails) {
    make();
    const QUuid list = store->activeList()->id;
    addNote(list, "A", 0);
    addNote(list, "B", 1);
    const QList<NoteItem> shown = store->notesInList(list);

    ASSERT_TRUE(
        sql.exec("CREATE TRIGGER refuse BEFORE UPDATE OF sort_order ON notes WHEN NEW.note_text = 'A' "
                 "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // The move would give B order 0 and A order 1. Only A's update is refused, so B's old order
    // shows that the updates are undone together.
    EXPECT_FALSE(store->reorderNotes(shown, {0}, 2));
    EXPECT_EQ(orderOf(list), (QStringList{"A:0", "B:1"}));
    ASSERT_TRUE(sql.exec("DROP TRIGGER refuse"));

    // A well-formed id with no list behind it means there is no active list, and the reorder has
    // to stop although the notes it was given exist.
    defaults().setValue(NotesManager::activeListKey, idText(QUuid::createUuid()));
    EXPECT_FALSE(store->reorderNotes(shown, {0}, 2));
    EXPECT_EQ(orderOf(list), (QStringList{"A:0", "B:1"}));
}

TEST_F(NotesStore, ANewNoteNeedsItsListAndAFreshId) {
    make();
    const QUuid list = store->activeList()->id;
    clock.advance(1000);
    // The creation time and order set here are meant to be ignored: a new note gets the clock's
    // time and order 0.
    NoteItem note{.id = QUuid::createUuid(),
                  .listId = list,
                  .noteText = "hello",
                  .category = "General",
                  .createdAt = QDateTime::fromSecsSinceEpoch(5),
                  .sortOrder = 7};
    ASSERT_TRUE(store->insertNote(note));
    // The last part compares the two times inside the database and gives 1 when they are equal.
    EXPECT_EQ(sql.value("SELECT sort_order || '|' || uses || '|' || (created_at = updated_at) FROM notes"),
              "0|0|1");
    EXPECT_EQ(store->noteById(note.id)->createdAt, clock.now());
    EXPECT_FALSE(store->insertNote(note)); // id already stored

    NoteItem orphan = note;
    orphan.id = QUuid::createUuid();
    orphan.listId = QUuid::createUuid();
    ASSERT_TRUE(sql.exec("PRAGMA foreign_keys = OFF")); // refused without the database's help too
    // The store itself has to look for the list, since SQLite would accept the row while
    // enforcement is off.
    EXPECT_FALSE(store->insertNote(orphan));
    ASSERT_TRUE(sql.exec("PRAGMA foreign_keys = ON"));
    EXPECT_FALSE(store->noteById(orphan.id).has_value());
}

TEST_F(NotesStore, ANewNoteGoesToTheActiveListElseTheNewestElseANewMyNotes) {
    make();
    const QUuid myNotes = store->activeList()->id;
    // Work must be newer than "My Notes", so that the fallback to the newest list has one clear
    // answer.
    clock.advance(1000);
    const auto work = store->createList("Work");
    // Creating a list through the store does not make it active, so the new note still goes to "My
    // Notes".
    EXPECT_EQ(store->listForNewNote()->id, myNotes);

    defaults().setValue(NotesManager::activeListKey, idText(QUuid::createUuid())); // a deleted list
    // Unlike activeList(), this call does not stop at an id without a list: it takes the newest
    // list and stores its id as the active one.
    EXPECT_EQ(store->listForNewNote()->id, work->id);
    EXPECT_EQ(activeKey(), idText(work->id));

    // With both lists deleted there is nothing to fall back to, so the next call has to make a
    // list.
    ASSERT_TRUE(store->deleteList(work->id));
    ASSERT_TRUE(store->deleteList(myNotes));
    const auto made = store->listForNewNote();
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->name, "My Notes");
    EXPECT_EQ(activeKey(), idText(made->id));
}

} // namespace

// A refused change says which kind of failure it was, and the stored note stays as it was.
TEST_F(NotesStore, AFailedChangeNamesItsKindAndKeepsTheNote) {
    make();
    const QUuid list = store->activeList()->id;
    const NoteItem stored = *store->noteById(addNote(list, "kept"));
    // The variants each break one thing: gone has an id that is not stored, orphan also has a list
    // that does not exist, and edited is the stored note with another text.
    NoteItem gone = stored;
    gone.id = QUuid::createUuid();
    NoteItem orphan = gone;
    orphan.listId = QUuid::createUuid();
    NoteItem edited = stored;
    edited.noteText = "changed";
    const NotesList renamed{.id = list, .name = "Renamed"};
    // The condition looks at the old text, so every update of the stored note is refused,
    // whichever column it changes.
    ASSERT_TRUE(sql.exec("CREATE TRIGGER noEdit BEFORE UPDATE ON notes WHEN OLD.note_text = 'kept' "
                         "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // This one serves two cases: deleting the note, and deleting its list, which cannot go through
    // without deleting the note in it.
    ASSERT_TRUE(
        sql.exec("CREATE TRIGGER noDelete BEFORE DELETE ON notes BEGIN SELECT RAISE(ABORT, 'no'); END"));
    ASSERT_TRUE(
        sql.exec("CREATE TRIGGER noRename BEFORE UPDATE ON note_lists BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // The calls are wrapped in functions so that they run one by one in the loop, each followed by
    // the same checks. An absent note or list is "notFound"; a statement the database refuses is
    // named after the operation.
    const struct {
        const char* change;
        std::function<NotesManager::Result<void>()> run;
        QString expected;
    } cases[] = {
        {"a note into a list that is gone", [&] { return store->insertNote(orphan); }, "notFound"},
        {"a note under an id already stored", [&] { return store->insertNote(stored); }, "insertFailed"},
        {"an edit of a note that is gone", [&] { return store->updateNoteContent(gone); }, "notFound"},
        {"a bookmark of a note that is gone", [&] { return store->setBookmark(gone.id); }, "notFound"},
        {"a refused edit", [&] { return store->updateNoteContent(edited); }, "updateFailed"},
        {"a refused bookmark", [&] { return store->setBookmark(stored.id); }, "updateFailed"},
        {"a refused delete", [&] { return store->deleteNote(stored.id); }, "deleteFailed"},
        {"a refused list delete", [&] { return store->deleteList(list); }, "deleteFailed"},
        {"a refused rename", [&] { return store->renameList(renamed); }, "updateFailed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const NotesManager::Result<void> result = c.run();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().caseName(), c.expected);
        // Checked after every case, not once at the end, so a change that leaked through is
        // reported under the case that caused it.
        EXPECT_EQ(sql.rows("SELECT note_text || '|' || is_bookmarked FROM notes"), QStringList{"kept|0"});
        EXPECT_EQ(store->listById(list)->name, NotesManager::defaultListName);
    }
}
