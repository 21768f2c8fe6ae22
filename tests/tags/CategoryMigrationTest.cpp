/*
 * Checks how the tag store turns note categories and untagged tasks into tag links. The fixture
 * replaces the notes and tasks tables by minimal ones, its helpers insert rows and return their
 * ids, and the tests run the migration and read the links back through SQL or the store. Several
 * tests run it again: links already made must not double, while a task left without a usable tag
 * gets one anew.
 */
#include "tags/TagFixture.h"

namespace {

// SQLite compares text case-sensitively by default, so lookups have to use the upper-case spelling
// under which the store writes its links.
QString tagIdText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Small notes and tasks tables of the shape the migration reads.
class CategoryMigration : public TagFixture {
protected:
    void SetUp() override {
        // The real notes and tasks tables give way to the columns the migration reads.
        ASSERT_TRUE(sql.exec("DROP TABLE notes"));
        ASSERT_TRUE(sql.exec("DROP TABLE tasks"));
        ASSERT_TRUE(sql.exec("CREATE TABLE notes (id TEXT PRIMARY KEY, category TEXT NOT NULL DEFAULT "
                             "'General')"));
        ASSERT_TRUE(sql.exec("CREATE TABLE tasks (id TEXT PRIMARY KEY)"));
    }

    // lowerCaseId stores the id in the other spelling, so a test can see whether the link is still
    // written under the upper-case one. The category goes into the SQL unescaped and must not
    // contain a quote.
    QUuid note(const QString& category, bool lowerCaseId = false) {
        const QUuid id = QUuid::createUuid();
        const QString text = lowerCaseId ? tagIdText(id).toLower() : tagIdText(id);
        EXPECT_TRUE(sql.exec("INSERT INTO notes VALUES ('" + text + "', '" + category + "')"));
        return id;
    }

    // Inserts the id in lower case; the lookup through the store must still find the task's links.
    QUuid task() {
        const QUuid id = QUuid::createUuid();
        EXPECT_TRUE(sql.exec("INSERT INTO tasks VALUES ('" + tagIdText(id).toLower() + "')"));
        return id;
    }

    // The name of the tag each link of the note points to.
    QStringList noteLinks(const QUuid& id) {
        return sql.rows("SELECT t.name FROM note_tags n JOIN tags t ON t.id = n.tag_id WHERE n.note_id = '" +
                        tagIdText(id) + "' ORDER BY t.name");
    }

    QStringList taskLinks(const QUuid& id) { return namesOf(store->tagsForTask(id)); }
};

TEST_F(CategoryMigration, LinksNotesToTheTagTheirCategoryNamesWhateverTheCaseAndCreatesNothingElse) {
    const QUuid general = note("General", true);
    const QUuid loud = note("IDEA");
    const QUuid quiet = note("idea");
    const QUuid meeting = note("Meeting");
    // A row whose id is no UUID must be passed over although its category matches a tag; it would
    // otherwise make a fourth link.
    ASSERT_TRUE(sql.exec("INSERT INTO notes VALUES ('not-a-uuid', 'Idea')"));

    store->migrateCategoriesToTags();
    EXPECT_EQ(listed(), (QStringList{"Bug", "General", "Idea", "Prompt", "Research"}));
    EXPECT_EQ(noteLinks(general), QStringList{"General"}); // written under the upper-case id
    EXPECT_EQ(noteLinks(loud), QStringList{"Idea"});
    EXPECT_EQ(noteLinks(quiet), QStringList{"Idea"});
    EXPECT_TRUE(noteLinks(meeting).isEmpty());
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM note_tags"), "3");
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM task_tags"), "0"); // no tag named todo

    store->migrateCategoriesToTags();
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM note_tags"), "3");
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM tags"), "5");
}

TEST_F(CategoryMigration, OfTwoTagsDifferingInCaseTheFirstInByteOrderWinsAndDeletedDefaultsLinkNothing) {
    store->ensureDefaultTags();
    // Both "Idea" and "idea" match the category "iDeA". 'I' is 0x49 and 'i' is 0x69, so "Idea"
    // sorts first and is taken.
    ASSERT_TRUE(store->createTag(tag("idea")));
    ASSERT_TRUE(store->deleteTag(stored("Bug")));
    const QUuid idea = note("iDeA");
    const QUuid bug = note("Bug");

    store->migrateCategoriesToTags();
    EXPECT_EQ(noteLinks(idea), QStringList{"Idea"});
    EXPECT_TRUE(noteLinks(bug).isEmpty());
    EXPECT_FALSE(listed().contains("Bug"));
}

TEST_F(CategoryMigration, TasksWithoutATagGetTodoButATagChosenInItsPlaceStays) {
    ASSERT_TRUE(store->createTag(tag("Todo")));
    ASSERT_TRUE(store->createTag(tag("todo")));
    const QUuid fresh = task();
    const QUuid retagged = task();
    const QUuid emptied = task();
    ASSERT_TRUE(sql.exec("INSERT INTO tasks VALUES ('not-a-uuid')"));

    store->migrateCategoriesToTags();
    for (const QUuid& id : {fresh, retagged, emptied})
        EXPECT_EQ(taskLinks(id), QStringList{"Todo"});
    // Three links for four task rows: the row with the malformed id gets none.
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM task_tags"), "3");

    // The task editor replaces a tag by removing the task's links and adding the chosen one.
    ASSERT_TRUE(store->removeTagsFromTask(retagged));
    // The first migration created the default tags, so "Bug" can be looked up here.
    ASSERT_TRUE(store->addTagToTask(retagged, stored("Bug").id));
    ASSERT_TRUE(store->removeTagsFromTask(emptied));
    store->migrateCategoriesToTags();
    EXPECT_EQ(taskLinks(retagged), QStringList{"Bug"});
    EXPECT_EQ(taskLinks(emptied), QStringList{"Todo"});
    EXPECT_EQ(taskLinks(fresh), QStringList{"Todo"});

    // A link whose tag is gone counts as no tag.
    ASSERT_TRUE(store->deleteTag(stored("Bug")));
    // The link points to a random tag id that no row in tags has, so the task has a link row but
    // no tag.
    ASSERT_TRUE(sql.exec("INSERT INTO task_tags VALUES ('" + tagIdText(retagged) + "', '" +
                         tagIdText(QUuid::createUuid()) + "')"));
    store->migrateCategoriesToTags();
    EXPECT_EQ(taskLinks(retagged), QStringList{"Todo"});
}

TEST_F(TagFixture, MigrationBeforeTheNotesAndTasksTablesExistOnlyCreatesTheDefaults) {
    ASSERT_TRUE(sql.exec("DROP TABLE notes"));
    ASSERT_TRUE(sql.exec("DROP TABLE tasks"));
    store->migrateCategoriesToTags();
    EXPECT_EQ(listed(), (QStringList{"Bug", "General", "Idea", "Prompt", "Research"}));
    ASSERT_TRUE(store->createTag(tag("todo")));
    ASSERT_TRUE(sql.exec("CREATE TABLE tasks (id TEXT PRIMARY KEY)"));
    ASSERT_TRUE(sql.exec("INSERT INTO tasks VALUES ('" + tagIdText(QUuid::createUuid()) + "')"));
    store->migrateCategoriesToTags();
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM task_tags"), "1");
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM note_tags"), "0");
}

} // namespace
