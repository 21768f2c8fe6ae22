/*
 * Tests the tag store against a real database file, with direct SQL on the same database to plant
 * rows, block statements and check what was written. It covers the default tags and the record of
 * those a user deleted, the two time limits, reached by moving the clock, the links between tags
 * and tasks, and rows that cannot be read. Triggers that abort a statement show that a refused
 * change leaves the tags and links as they were.
 */
#include "platform/UserDefaults.h"
#include "storage/SchemaSteps.h"
#include "support/Mutations.h"
#include "tags/TagFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

namespace {

using TagStore = TagFixture;

// The spelling the store writes; SQL compares text exactly, so a lookup in lower case would find
// nothing.
QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

TEST_F(TagStore, TablesExistFromTheStartAndDefaultsComeOnlyWhenAskedForInNameOrder) {
    EXPECT_EQ(sql.columns("tags"), (QStringList{"id", "name", "icon", "color", "created_at", "updated_at"}));
    EXPECT_EQ(sql.columns("note_tags"), (QStringList{"note_id", "tag_id"}));
    EXPECT_EQ(sql.columns("task_tags"), (QStringList{"task_id", "tag_id"}));
    EXPECT_TRUE(store->tags().isEmpty());

    QSignalSpy changed(store.get(), &TagsManager::tagsChanged);
    store->ensureDefaultTags();
    EXPECT_EQ(listed(), (QStringList{"Bug", "General", "Idea", "Prompt", "Research"}));
    // Five tags are created but listeners are told once.
    EXPECT_EQ(changed.count(), 1);
    // Created in the default order, with REAL times and canonical upper-case ids.
    EXPECT_EQ(sql.rows("SELECT name, typeof(created_at), typeof(updated_at), id = upper(id) FROM tags "
                       "ORDER BY rowid"),
              (QStringList{"General|real|real|1", "Idea|real|real|1", "Prompt|real|real|1", "Bug|real|real|1",
                           "Research|real|real|1"}));
    EXPECT_EQ(stored("Idea").createdAt, clock.now());
}

TEST_F(TagStore, EnsureDefaultTagsRestsFiveSecondsAndCountsARenamedDefaultByItsLowercasedName) {
    store->ensureDefaultTags();
    Tag idea = stored("Idea");
    // "Ideas" no longer counts as "idea", so that default is missing from here on and due for
    // creation again.
    idea.name = "Ideas";
    ASSERT_TRUE(store->updateTag(idea));
    // At 4999 ms after the first call the store still rests; the further 1 ms makes 5000, and the
    // missing default is created.
    clock.advance(4999);
    store->ensureDefaultTags();
    EXPECT_EQ(listed(), (QStringList{"Bug", "General", "Ideas", "Prompt", "Research"}));

    clock.advance(1);
    store->ensureDefaultTags();
    EXPECT_EQ(listed(), (QStringList{"Bug", "General", "Idea", "Ideas", "Prompt", "Research"}));

    // A change of letter case only still counts as the default.
    Tag bug = stored("Bug");
    bug.name = "bug";
    ASSERT_TRUE(store->updateTag(bug));
    clock.advance(5000);
    store->ensureDefaultTags();
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM tags WHERE lower(name) = 'bug'"), "1");
}

TEST_F(TagStore, OneBadElementOfTheDeletedDefaultsKeepsTheOthersDeletedAndGoesAside) {
    services_.defaults().setValue("deletedDefaultTags", QByteArray("[\"idea\",7,\"bug\"]"));
    // A manager built after the value was set; the fixture's store already existed by then.
    TagsManager reading(services_.database(), services_.defaults(), clock);
    EXPECT_EQ(reading.deletedDefaultTags(), (QSet<QString>{"idea", "bug"}));
    QStringList aside;
    services_.defaults().sync();
    for (const QString& key : QSettings(services_.defaults().filePath(), QSettings::IniFormat).allKeys())
        if (key.startsWith("deletedDefaultTags_unreadable_"))
            aside << services_.defaults().stringValue(key);
    // The whole original value is kept under its own key, with the bad 7 in it, while the set in
    // use holds the two readable names.
    EXPECT_EQ(aside, QStringList{"[\"idea\",7,\"bug\"]"});
    reading.ensureDefaultTags();
    EXPECT_EQ(namesOf(reading.tags()), (QStringList{"General", "Prompt", "Research"}));
}

TEST_F(TagStore, ADeletedDefaultStaysDeletedAlsoForANewStoreAndAUserTagOfADefaultNameCounts) {
    store->ensureDefaultTags();
    ASSERT_TRUE(store->deleteTag(stored("Idea")));
    // "BUG" and "Bug" live side by side as separate tags. Deleting both leaves a single "bug" in
    // the set, so the stored array has two elements, not three.
    ASSERT_TRUE(store->createTag(tag("BUG")));
    Tag userBug = stored("BUG");
    ASSERT_TRUE(store->deleteTag(stored("Bug")));
    ASSERT_TRUE(store->deleteTag(userBug));
    EXPECT_EQ(store->deletedDefaultTags(), (QSet<QString>{"idea", "bug"}));
    const auto storedNames = QJsonDocument::fromJson(services_.defaults().dataValue("deletedDefaultTags"));
    EXPECT_EQ(storedNames.array().size(), 2);

    clock.advance(5000);
    store->ensureDefaultTags();
    EXPECT_EQ(listed(), (QStringList{"General", "Prompt", "Research"}));

    // The next start: a new store over the same files.
    services_.defaults().sync();
    // The old store goes first, so that what the next one knows comes from the files.
    store.reset();
    UserDefaults reopened(UserDefaults::defaultFilePath());
    TagsManager next(services_.database(), reopened, clock);
    EXPECT_EQ(next.deletedDefaultTags(), (QSet<QString>{"idea", "bug"}));
    next.ensureDefaultTags();
    EXPECT_EQ(namesOf(next.tags()), (QStringList{"General", "Prompt", "Research"}));
}

TEST_F(TagStore, ListsInByteOrderKeepsAYoungListForThirtySecondsAndReloadsAfterEveryWrite) {
    ASSERT_TRUE(store->createTag(tag("alpha")));
    ASSERT_TRUE(store->createTag(tag("Zebra")));
    // Bytes decide the order: 'Z' is 0x5A and 'a' is 0x61, so upper-case ASCII letters come before
    // lower-case ones.
    EXPECT_EQ(listed(), (QStringList{"Zebra", "alpha"}));

    // A row written behind the store's back shows only once the list is 30 s old.
    ASSERT_TRUE(sql.exec("INSERT INTO tags VALUES ('" + idText(QUuid::createUuid()) +
                         "', 'Mango', 'tag', 'red', 0, 0)"));
    // The age counts from the reload after the last write: at 29999 ms the old list stays, at
    // 30000 ms the next call reads the table and finds Mango.
    clock.advance(29999);
    store->loadTagsIfNeeded();
    EXPECT_EQ(listed(), (QStringList{"Zebra", "alpha"}));
    clock.advance(1);
    store->loadTagsIfNeeded();
    EXPECT_EQ(listed(), (QStringList{"Mango", "Zebra", "alpha"}));

    // A duplicate id is refused and changes nothing; an unknown id updates nothing but completes.
    Tag copy = stored("Zebra");
    copy.name = "Other";
    EXPECT_FALSE(store->createTag(copy));
    EXPECT_EQ(listed(), (QStringList{"Mango", "Zebra", "alpha"}));
    // tag() makes a new id, so the update matches no row; that counts as success and inserts
    // nothing.
    EXPECT_TRUE(store->updateTag(tag("Ghost")));
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM tags"), "3");

    // An update keeps the id and creation time and stamps the store's own time.
    clock.advance(60000);
    Tag zebra = stored("Zebra");
    zebra.name = "zebra";
    zebra.color = "pink";
    ASSERT_TRUE(store->updateTag(zebra));
    const Tag updated = stored("zebra");
    EXPECT_EQ(updated.id, zebra.id);
    EXPECT_EQ(updated.color, "pink");
    EXPECT_EQ(updated.createdAt, zebra.createdAt);
    // The stamp comes from the store's clock, not from the older value the passed tag carried.
    EXPECT_EQ(updated.updatedAt, clock.now());
    EXPECT_EQ(listed(), (QStringList{"Mango", "alpha", "zebra"}));
}

TEST_F(TagStore, TaskLinksAreKeptOnceReadInNameOrderAndUnreadableRowsAreSkipped) {
    ASSERT_TRUE(store->createTag(tag("work")));
    ASSERT_TRUE(store->createTag(tag("Home")));
    const QUuid task = QUuid::createUuid();
    EXPECT_TRUE(store->addTagToTask(task, stored("work").id));
    // Adding a link twice succeeds but keeps one row, so three calls leave two links.
    EXPECT_TRUE(store->addTagToTask(task, stored("work").id));
    EXPECT_TRUE(store->addTagToTask(task, stored("Home").id));
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM task_tags"), "2");
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM task_tags WHERE task_id = '" + idText(task) + "'"), "2");
    EXPECT_EQ(namesOf(store->tagsForTask(task)), (QStringList{"Home", "work"}));

    // A row whose id is no UUID, or whose name is NULL, is left out of every read.
    ASSERT_TRUE(sql.exec("INSERT INTO tags VALUES ('not-a-uuid', 'Broken', 'tag', 'red', 0, 0)"));
    ASSERT_TRUE(sql.exec("INSERT INTO task_tags VALUES ('" + idText(task) + "', 'not-a-uuid')"));
    EXPECT_EQ(namesOf(store->loadTags()), (QStringList{"Home", "work"}));
    EXPECT_EQ(namesOf(store->tagsForTask(task)), (QStringList{"Home", "work"}));

    EXPECT_TRUE(store->removeTagsFromTask(task));
    EXPECT_TRUE(store->tagsForTask(task).isEmpty());
}

// Rows as another version or a damaged file may hold them: every column swapped for another type or
// bytes flipped. Reading leaves the row as it is, keeps every good tag and shows a row only whole.
TEST_F(TagStore, MutatedRowsNeverHideTheGoodTagsAndReadingChangesNoByte) {
    ASSERT_TRUE(store->createTag(tag("work")));
    ASSERT_TRUE(store->createTag(tag("Home")));
    // One table row as a JSON array in column order: id, name, icon, color and the two times.
    // Mutating this text gives wrong types as well as damaged values.
    const QByteArray valid =
        "[\"" + idText(QUuid::createUuid()).toUtf8() + "\",\"Mutant\",\"tag\",\"red\",1.7e9,1.7e9]";
    int inserted = 0;
    for (const QByteArray& variant : Mutations::of(valid, 600, 20261219)) {
        const QJsonArray row = QJsonDocument::fromJson(variant).array();
        // Text that no longer parses gives an empty array and is skipped here too; the insert
        // needs exactly six values.
        if (row.size() != 6)
            continue;
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(sql.handle(), "INSERT INTO tags VALUES (?, ?, ?, ?, ?, ?)", -1, &insert,
                                     nullptr),
                  SQLITE_OK);
        for (int i = 0; i < 6; ++i) {
            const QJsonValue value = row.at(i);
            // A value that is not a string is wrapped in an array because QJsonDocument holds an
            // array or object, not a bare value; the blob case below uses these bytes.
            const QByteArray text = value.isString()
                                        ? value.toString().toUtf8()
                                        : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
            // JSON types map to SQLite types, with arrays and objects as blobs, so wrong types
            // reach the table. Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the
            // bytes, which is needed because text dies at the end of each round, before the
            // statement runs.
            if (value.isNull())
                sqlite3_bind_null(insert, i + 1);
            else if (value.isDouble())
                sqlite3_bind_double(insert, i + 1, value.toDouble());
            else if (value.isBool())
                sqlite3_bind_int(insert, i + 1, value.toBool());
            else if (value.isString())
                sqlite3_bind_text(insert, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_blob(insert, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        const bool stored = sqlite3_step(insert) == SQLITE_DONE;
        // Finalised before the check, so a refused row does not leave the statement open.
        sqlite3_finalize(insert);
        if (!stored)
            continue; // the table itself refused it
        ++inserted;
        const QStringList before = sql.snapshot({"tags"});
        const QList<Tag> read = store->loadTags();
        ASSERT_EQ(sql.snapshot({"tags"}), before) << variant.constData();
        QStringList names = namesOf(read);
        ASSERT_TRUE(names.removeOne("Home") && names.removeOne("work")) << variant.constData();
        // What remains after taking out the good tags is the mutant, if it was readable; its name
        // must then be the one in the table, not a patched one.
        if (!names.isEmpty()) {
            ASSERT_EQ(names, sql.rows("SELECT name FROM tags WHERE name NOT IN ('Home', 'work')"))
                << variant.constData();
        }
        // Removes the mutant before the next round. For a NULL name, NOT IN gives NULL and not
        // true, so the typeof test is needed to catch it.
        ASSERT_TRUE(
            sql.exec("DELETE FROM tags WHERE name NOT IN ('Home', 'work') OR typeof(name) <> 'text'"));
    }
    // Guards against a loop that skipped nearly everything and so checked nothing.
    EXPECT_GT(inserted, 100);
}

TEST_F(TagStore, AFailedDeletionChangesNothingAndASucceededOneTakesTheLinksAlong) {
    store->ensureDefaultTags();
    const Tag idea = stored("Idea");
    const QString id = idText(idea.id);
    // A note link and a task link are in place, so a deletion that removed links before failing on
    // the tag, without restoring them, would show below as a count of 0.
    ASSERT_TRUE(
        sql.exec("INSERT INTO note_tags VALUES ('" + idText(QUuid::createUuid()) + "', '" + id + "')"));
    ASSERT_TRUE(store->addTagToTask(QUuid::createUuid(), idea.id));
    ASSERT_TRUE(sql.exec("CREATE TRIGGER keep BEFORE DELETE ON tags BEGIN SELECT RAISE(ABORT, 'kept'); END"));

    EXPECT_FALSE(store->deleteTag(idea));
    EXPECT_TRUE(store->deletedDefaultTags().isEmpty());
    // Were the name recorded despite the failure, the default would count as deleted while its row
    // still exists.
    EXPECT_FALSE(services_.defaults().contains("deletedDefaultTags"));
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM note_tags WHERE tag_id = '" + id + "'"), "1");
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM task_tags WHERE tag_id = '" + id + "'"), "1");
    EXPECT_TRUE(listed().contains("Idea"));

    ASSERT_TRUE(sql.exec("DROP TRIGGER keep"));
    EXPECT_TRUE(store->deleteTag(idea));
    EXPECT_FALSE(listed().contains("Idea"));
    EXPECT_EQ(store->deletedDefaultTags(), QSet<QString>{"idea"});
    // Two counts joined as text: "0" and "0" make "00".
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM note_tags") + sql.value("SELECT COUNT(*) FROM task_tags"),
              "00");
}

} // namespace

// A refused change says which kind of failure it was, and the stored tag and its link stay.
TEST_F(TagStore, AFailedChangeNamesItsKindAndKeepsTheTag) {
    const Tag work = tag("work");
    ASSERT_TRUE(store->createTag(work));
    const QUuid task = QUuid::createUuid();
    ASSERT_TRUE(store->addTagToTask(task, work.id));
    Tag renamed = work;
    renamed.name = "job";
    // The triggers are set after the tag and its link exist. From here on they abort edits and
    // deletes of tags and both changes of task links; inserting a tag has no trigger, so that case
    // fails on the duplicate id.
    ASSERT_TRUE(sql.exec("CREATE TRIGGER noEdit BEFORE UPDATE ON tags BEGIN SELECT RAISE(ABORT, 'no'); END"));
    ASSERT_TRUE(
        sql.exec("CREATE TRIGGER noDelete BEFORE DELETE ON tags BEGIN SELECT RAISE(ABORT, 'no'); END"));
    ASSERT_TRUE(
        sql.exec("CREATE TRIGGER noLink BEFORE INSERT ON task_tags BEGIN SELECT RAISE(ABORT, 'no'); END"));
    ASSERT_TRUE(
        sql.exec("CREATE TRIGGER noUnlink BEFORE DELETE ON task_tags BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const struct {
        const char* change;
        std::function<TagsManager::Result<void>()> run;
        QString expected;
    } cases[] = {
        {"a tag under an id already stored", [&] { return store->createTag(work); }, "insertFailed"},
        {"a refused edit", [&] { return store->updateTag(renamed); }, "updateFailed"},
        {"a refused delete", [&] { return store->deleteTag(work); }, "deleteFailed"},
        {"a refused link", [&] { return store->addTagToTask(QUuid::createUuid(), work.id); }, "insertFailed"},
        {"a refused unlink", [&] { return store->removeTagsFromTask(task); }, "deleteFailed"},
    };
    // The cases share one database and run in turn, which works because each refused change must
    // leave one tag named work and one link for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const TagsManager::Result<void> result = c.run();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().caseName(), c.expected);
        EXPECT_EQ(sql.rows("SELECT name FROM tags"), QStringList{"work"});
        EXPECT_EQ(sql.rows("SELECT COUNT(*) FROM task_tags"), QStringList{"1"});
    }
}
