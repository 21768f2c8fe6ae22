/*
 * Tests the import and export of notes as JSON, by writing rows with SQL, calling the store and
 * reading the tables back. An import replaces the notes as a whole or changes nothing, and most
 * tests here attack one side of that rule: malformed documents, inserts refused by a trigger, or a
 * second thread writing meanwhile. Documents are put together from element() and document(),
 * results are read through stored(), and the recorder shows whether a change was announced.
 */
#include "notes/NotesFixture.h"

#include "core/Notifications.h"
#include "support/Mutations.h"
#include "support/NotificationRecorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <thread>

namespace {

// The recorder is a member and so exists before SetUp makes the store. On the empty database that
// store creates "My Notes" and makes it active, which is where each test begins.
class NotesTransfer : public NotesFixture {
protected:
    NotificationRecorder posted;

    void SetUp() override { make(); }

    static QByteArray document(const QJsonArray& array) { return QJsonDocument(array).toJson(); }
    // A complete element with a new id. Fields in extra replace those of the same name, since
    // insert() overwrites an existing key; that is how a test gets a duplicate id or a null text.
    static QJsonObject element(const QString& text, const QJsonObject& extra = {}) {
        QJsonObject object{{"id", idText(QUuid::createUuid())},
                           {"voiceKey", "key " + text},
                           {"description", "title " + text},
                           {"noteText", text}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            object.insert(it.key(), it.value());
        return object;
    }
    // "list|text|category|bookmark" of every note.
    QStringList stored() {
        // Sorted by text and not by insertion, so a test that cares about the order of its rows
        // numbers its texts, as in "1 work".
        return sql.rows("SELECT l.name || '|' || n.note_text || '|' || n.category || '|' || n.is_bookmarked "
                        "FROM notes n JOIN note_lists l ON l.id = n.list_id ORDER BY n.note_text");
    }
};

TEST_F(NotesTransfer, AnyDocumentThatIsNotWholeNotesChangesNoStoredByte) {
    const QUuid list = store->activeList()->id;
    const QUuid kept = addNote(list, "kept");
    // Gives the tag table a row to lose, so that the comparison of all three tables means
    // something for it.
    ASSERT_TRUE(sql.exec(QString("INSERT INTO note_tags VALUES ('%1', 'T1')").arg(idText(kept))));
    const QStringList tables{"notes", "note_lists", "note_tags"};
    const QStringList before = sql.snapshot(tables);
    const QString duplicate = idText(QUuid::createUuid());
    const QByteArray valid = document({element("a"), element("b")});
    // Where a document has a bad second element, the first one is good, so an import that stored
    // elements as it went would show up in the snapshot.
    for (const QByteArray& bad : {
             QByteArray("not json"),
             QByteArray("{}"),
             QByteArray("[]"),
             valid.left(valid.size() / 2),
             document({element("a"), 5}),
             document({element("a"), element("b", {{"id", "nope"}})}),
             document({element("a"), element("b", {{"noteText", QJsonValue()}})}),
             document({element("a"), element("b", {{"voiceKey", 7}})}),
             document({element("a"), element("b", {{"isBookmarked", "yes"}})}),
             document({element("a"), element("b", {{"listName", QJsonArray{}}})}),
             document({element("a", {{"id", duplicate}}), element("b", {{"id", duplicate}})}),
         }) {
        EXPECT_FALSE(store->importJSON(bad)) << bad.constData();
        EXPECT_EQ(sql.snapshot(tables), before) << bad.constData();
    }
    EXPECT_EQ(posted.count(Notifications::promptUsed), 0);
}

TEST_F(NotesTransfer, MutatedDocumentsAreRefusedUntouchedOrAppliedWhole) {
    // An existing note lets the count tell a refused document from an applied one: 1 note before,
    // 3 after the valid document.
    addNote(store->activeList()->id, "kept");
    const QByteArray valid = document({element("a", {{"listName", "Work"}, {"isBookmarked", true}}),
                                       element("b", {{"category", "Idea"}}), element("c")});
    Mutations::expectRefusedOrWhole(sql, {"notes", "note_lists", "note_tags"}, "SELECT COUNT(*) FROM notes",
                                    valid,
                                    [&](const QByteArray& variant) { return store->importJSON(variant); });
}

TEST_F(NotesTransfer, ElementsFindTheirListsAndTheTagsOfReplacedNotesGo) {
    const QString lower = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const QUuid stays = QUuid::createUuid();
    const QUuid gone = addNote(store->activeList()->id, "gone");
    // One tag belongs to a note that the import replaces, the other to an id that the fourth
    // element brings in.
    ASSERT_TRUE(sql.exec(
        QString("INSERT INTO note_tags VALUES ('%1', 'T1'), ('%2', 'T1')").arg(idText(gone), idText(stays))));
    // The list is chosen by listName, else by the category, else it is "Imported Notes". Names are
    // compared with case, so "Work" and "work" become two lists, and the fifth element joins the
    // first one's list.
    const QJsonArray array{
        element("1 work", {{"listName", "Work"}, {"isBookmarked", true}, {"category", "Idea"}}),
        element("2 lower work", {{"listName", "work"}, {"isBookmarked", false}}),
        element("3 by category", {{"category", "Ideas"}}),
        element("4 nothing", {{"id", idText(stays)}}),
        element("7 lower id", {{"id", lower}, {"listName", "Work"}}),
    };
    ASSERT_TRUE(store->importJSON(document(array)));
    EXPECT_EQ(stored(),
              (QStringList{"Work|1 work|Idea|1", "work|2 lower work|General|0", "Ideas|3 by category|Ideas|0",
                           "Imported Notes|4 nothing|General|0", "Work|7 lower id|General|0"}));
    // The id was given in lower case and is stored in upper case like the others.
    EXPECT_EQ(sql.value(QString("SELECT COUNT(*) FROM notes WHERE id = '%1'").arg(lower.toUpper())), "1");
    EXPECT_EQ(sql.rows("SELECT note_id FROM note_tags"), QStringList{idText(stays)});
    // The old "My Notes" is gone; the list made last is the newest and active.
    EXPECT_EQ(namesOf(store->allLists()), (QStringList{"Imported Notes", "Ideas", "work", "Work"}));
    EXPECT_EQ(store->activeList()->name, "Imported Notes");
    // DISTINCT folds the five rows into one value when all of them start with order 0 and no uses.
    EXPECT_EQ(sql.value("SELECT DISTINCT sort_order || '|' || uses FROM notes"), "0|0");
    EXPECT_EQ(posted.count(Notifications::promptUsed), 1);
}

TEST_F(NotesTransfer, AnImportThatRestoresNothingKeepsTheOldNotes) {
    const QUuid list = store->activeList()->id;
    addNote(list, "kept");
    // Every element is refused by the table: nothing restored, everything rolled back.
    ASSERT_TRUE(sql.exec("CREATE TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.voice_key = 'refused' "
                         "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // The element names a list of its own, so by the time its note is refused there may be a new
    // list as well as deleted old notes to roll back.
    EXPECT_FALSE(store->importJSON(document({element("x", {{"voiceKey", "refused"}, {"listName", "New"}})})));
    EXPECT_EQ(stored(), QStringList{"My Notes|kept|General|0"});
    EXPECT_EQ(activeKey(), idText(list));
    EXPECT_EQ(posted.count(Notifications::promptUsed), 0);
}

TEST_F(NotesTransfer, AnotherThreadsRowNeverJoinsARolledBackImport) {
    ASSERT_TRUE(sql.exec("CREATE TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.voice_key = 'refused' "
                         "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    QJsonArray array;
    // 3000 elements, each naming another list, keep the import busy long enough for the other
    // thread to write during it.
    for (int i = 0; i < 3000; ++i)
        array.append(
            element(QString::number(i), {{"voiceKey", "refused"}, {"listName", QString::number(i)}}));
    const QByteArray refused = document(array);

    std::atomic<bool> importing = true;
    std::atomic<int> written = 0;
    std::thread other([&] {
        NotesManager& same = *store;
        // Goes on until the import has returned and counts only the lists reported as created, the
        // number the table must hold afterwards.
        while (importing.load()) {
            if (same.createList("Other"))
                ++written;
        }
    });
    EXPECT_FALSE(store->importJSON(refused));
    importing = false;
    other.join();
    // With no list written the comparison below would hold for 0 and 0 and prove nothing.
    ASSERT_GT(written.load(), 0);
    // A row that had slipped into the import's transaction would vanish with its rollback, and the
    // table would hold fewer rows than were reported.
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM note_lists WHERE name = 'Other'"),
              QString::number(written.load()));
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM note_lists WHERE name = 'My Notes'"), "1");
}

TEST_F(NotesTransfer, ARoundTripKeepsTheNotesAndRestartsTheirTimesAndOrder) {
    const QUuid home = store->activeList()->id;
    // Makes Work newer than "My Notes". Lists are exported newest first, so its note leads the
    // array.
    clock.advance(1000);
    const auto work = store->createList("Work");
    addNote(home, "home one", 1, 100, "Idea", true);
    addNote(home, "home two", 0, 100, "General");
    addNote(work->id, "work one", 0, 100, "Bug");
    const auto exported = store->exportJSON();
    ASSERT_TRUE(exported.has_value());
    const QJsonArray array = QJsonDocument::fromJson(*exported).array();
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array[0].toObject().value("listName").toString(), "Work");
    // Within "My Notes" the note with order 0 comes first, so the last element is "home one" with
    // order 1.
    EXPECT_EQ(array[2].toObject().value("sortOrder").toInt(), 1);
    EXPECT_EQ(array[2].toObject().keys().size(), 10);
    EXPECT_TRUE(exported->contains("\n    {")); // indented

    const QStringList before = stored();
    // The import must happen at another time than the export, or fresh times could not be told
    // from kept ones.
    clock.advance(5000);
    ASSERT_TRUE(store->importJSON(*exported));
    EXPECT_EQ(stored(), before);
    // All three notes carry the time of the import, to the millisecond, and order 0, even "home
    // one", which was exported with order 1.
    EXPECT_EQ(
        sql.value(QString("SELECT COUNT(*) FROM notes WHERE created_at = %1 AND updated_at = created_at "
                          "AND sort_order = 0")
                      .arg(NoteTime::seconds(clock.now()), 0, 'f', 3)),
        "3");
    EXPECT_EQ(store->activeList()->name, "My Notes"); // the list of the last exported note
}

TEST_F(NotesTransfer, ListsWithoutNotesExportAnEmptyArrayThatImportsAsNothing) {
    const auto exported = store->exportJSON();
    ASSERT_TRUE(exported.has_value());
    EXPECT_TRUE(QJsonDocument::fromJson(*exported).array().isEmpty());
    // An empty array restores nothing and so counts as a failed import; "My Notes" survives it.
    EXPECT_FALSE(store->importJSON(*exported));
    EXPECT_EQ(namesOf(store->allLists()), QStringList{"My Notes"});
}

} // namespace
